// Until the status bar is built: the sound profile from the shell's value; no bar is drawn.
#include "lockscreen/panels/status_bar.h"

#include "graphics/owner_info.h"

BYTE SoundProfile = 2;
BYTE BatteryLevel = 0;
BYTE BluetoothIcon = 0, WifiIcon = 0, ConnectionsIcon = 0, HeadsetIcon = 0;
BYTE CellSystemConnected = 0;
BYTE CallForwardShown = 0;

namespace {
OwnerLine Owner;
}

// "Mode" 0 normal, 1 vibrate, anything else silent; a missing value counts as normal.
BYTE GetSoundProfile() {
  DWORD mode = 0;
  if (FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\ShellOverrides",
                              u"Mode", &mode)))
    SoundProfile = 2;
  else
    SoundProfile = mode == 0 ? 2 : mode == 1 ? 3 : 1;
  return SoundProfile;
}

bool BluetoothIconOn() { return BluetoothIcon != 0; }

void DrawTopBar(BYTE) {}

void UpdateBattery(BYTE percent, BYTE powerSource) {
  BatteryLevel = percent;
  BatteryOnAC = powerSource != 0;
}

void UpdateStatusIcons() { GetSoundProfile(); }
void UpdateOperator() {}

void UpdateOwnerInfo() {
  UpdateOwnerInfo(Display, Owner, ShowOwnerInfo != 0, TextHeight, ShadowShown != 0, 1);
}

void SetCallForwardIcon(bool shown) { CallForwardShown = shown; }
