// The status bar at the top of the lock screen: battery, signal, operator, sound profile,
// connection and headset icons, the owner line. Until the panel is built it keeps the values the
// lock screen receives and draws nothing of its own.
#pragma once

#include "lockscreen/program/globals.h"

extern BYTE SoundProfile;      // 1 silent, 2 normal, 3 vibrate
extern BYTE BatteryLevel;      // percent
extern BYTE BluetoothIcon, WifiIcon, ConnectionsIcon, HeadsetIcon;
extern BYTE CellSystemConnected;
extern BYTE CallForwardShown;  // gfx\diverted.png is loaded

// 1 silent, 2 normal, 3 vibrate; also kept in SoundProfile.
BYTE GetSoundProfile();
bool BluetoothIconOn();
void DrawTopBar(BYTE opacity);
void UpdateBattery(BYTE percent, BYTE powerSource);
void UpdateStatusIcons();
void UpdateOperator();
void UpdateOwnerInfo();
void SetCallForwardIcon(bool shown);
