// The proximity sensor, the in-call lock choice and the radio toggles. Until the sensors are
// driven, there is no sensor and the radios are left as they are.
#pragma once

#include "platform/platform.h"

void ProximitySensor(bool on);
// Proximity switching is configured for the current power source.
bool ProximitySwitchingOn();
// The in-call lock is wanted for the current power source.
bool InCallLockWanted();
void ToggleBluetooth();
void ToggleWifi();
void BluetoothOff();
void FreeSamsungSensor();
