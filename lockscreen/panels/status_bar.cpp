#include "lockscreen/panels/status_bar.h"

#include "graphics/owner_info.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/frame.h"

StatusBarState StatusBar;

namespace {
OwnerLine Owner;
}

// "Mode" 0 normal, 1 vibrate, anything else silent; a missing value counts as normal.
BYTE GetSoundProfile() {
  DWORD mode = 0;
  if (FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\ShellOverrides",
                              u"Mode", &mode)))
    StatusBar.SoundProfile = 2;
  else
    StatusBar.SoundProfile = mode == 0 ? 2 : mode == 1 ? 3 : 1;
  return StatusBar.SoundProfile;
}

bool BluetoothIconOn() { return StatusBar.BluetoothIcon != 0; }

// Stand-in: no bar drawn until the status bar is built.
void DrawTopBar(BYTE) {}

// Stand-in: keeps the level and the power source; nothing drawn until the status bar is built.
void UpdateBattery(BYTE percent, BYTE powerSource) {
  StatusBar.BatteryLevel = percent;
  StatusBar.BatteryOnAC = powerSource != 0;
}

// Stand-in: reads the sound profile only, until the status bar is built.
void UpdateStatusIcons() { GetSoundProfile(); }

// Stand-in: no operator line until the status bar is built.
void UpdateOperator() {}

// Stand-in: renders the owner line, which nothing draws until the status bar is built.
void UpdateOwnerInfo() {
  UpdateOwnerInfo(Display, Owner, Settings.ShowOwnerInfo != 0, Settings.TextHeight, Settings.ShadowShown != 0, 1);
}

// Stand-in: keeps the flag; no icon until the status bar is built.
void SetCallForwardIcon(bool shown) { StatusBar.CallForwardShown = shown; }
