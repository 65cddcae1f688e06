#include "service/sensors.h"

#include "service/globals.h"
#include "service/settings.h"

void ProximitySensor(bool) {}
bool ProximitySwitchingOn() { return (OnAC ? Settings.ACProximityOff : Settings.ProximityOff) != 0; }
bool InCallLockWanted() { return (OnAC ? Settings.ACInCallLock : Settings.InCallLock) != 0; }
void ToggleBluetooth() {}
void ToggleWifi() {}
void BluetoothOff() {}
void FreeSamsungSensor() {}
