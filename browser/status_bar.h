// The status bar at the top: operator, signal, clock, battery and the device's icons, kept from
// the service's status messages (and the registry at start).
#pragma once

#include "graphics/surface.h"
#include "platform/base/types.h"

// Icon frames of stsystem.png.
enum StatusIcon : BYTE {
  ICON_NONE = 0,
  ICON_SILENT = 1,
  ICON_NORMAL = 2,
  ICON_VIBRATE = 3,
  ICON_BLUETOOTH = 4,
  ICON_WIFI = 5,
  ICON_HEADSET = 6,
  ICON_CONNECTION = 7,
  ICON_BT_HEADSET = 8,
  ICON_BT_HANDSFREE = 9,
};

// The icon slots, drawn right to left.
enum StatusSlot : BYTE { SLOT_PROFILE, SLOT_BLUETOOTH, SLOT_WIFI, SLOT_HEADSET, SLOT_CONNECTION };

struct StatusState {
  BYTE BatteryPercent = 0;
  bool OnPower = false;
  BYTE SignalBars = 0;
  Surface Operator;
  int OperatorX = 0;
  BYTE CellularKind = 0;  // 0..7
  BYTE Icons[5] = {};
  WCHAR ClockText[20] = {};
  Surface Clock;
  BYTE FadeCounter = 0;  // 0 shown .. 15 gone
};

extern StatusState Status;

// ((raw + 5) & 0xFF) / 20.
BYTE SignalBarsOf(DWORD raw);
// The operator text as shown: cut to its first 10 (7 beside a connection icon) characters and
// "..." when it is longer than 12 (9).
void FitOperatorName(LPCWSTR name, bool besideIcon, LPWSTR out, int chars);
// The icon of the headset slot for the combined headset flags.
BYTE HeadsetIconOf(DWORD flags);
// The cellular kind 1..7 of the highest set bit of the mask, 0 without one.
BYTE CellularKindOf(DWORD mask);

// Asks the service for the battery and its broadcasts; without it the battery from the registry.
void RegisterWithService();
void UpdateClock();
void UpdateOperator();
void UpdateProfile();
void UpdateDeviceStates();
void SetBattery(BYTE percent, bool power);
// Drawn while StatusBarShown, fading out over three frames after.
void DrawTopBar(bool shown);
