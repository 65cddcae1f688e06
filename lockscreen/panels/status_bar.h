// The status bar at the top of the lock screen: battery, signal, operator, sound profile,
// connection and headset icons, the owner line. Until the panel is built it keeps the values the
// lock screen receives and draws nothing of its own.
#pragma once

#include "platform/platform.h"

struct StatusBarState {
  BYTE SoundProfile = 2;  // 1 silent, 2 normal, 3 vibrate
  BYTE BatteryLevel;      // percent
  BYTE BatteryOnAC;       // the power source of the last battery message
  BYTE BluetoothIcon, WifiIcon, ConnectionsIcon, HeadsetIcon;
  BYTE CellSystemConnected;
  BYTE CallForwardShown;  // gfx\diverted.png is loaded
};
extern StatusBarState StatusBar;


// 1 silent, 2 normal, 3 vibrate; also kept in SoundProfile.
BYTE GetSoundProfile();
bool BluetoothIconOn();
void DrawTopBar(BYTE opacity);
void UpdateBattery(BYTE percent, BYTE powerSource);
void UpdateStatusIcons();
void UpdateOperator();
void UpdateOwnerInfo();
void SetCallForwardIcon(bool shown);
