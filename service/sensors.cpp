#include "service/sensors.h"

#include "service/power_thread.h"
#include "service/settings.h"

void ProximitySensor(bool) {}
bool ProximitySwitchingOn() { return (Power.OnAC ? Settings.ACProximityOff : Settings.ProximityOff) != 0; }
bool InCallLockWanted() { return (Power.OnAC ? Settings.ACInCallLock : Settings.InCallLock) != 0; }
void ToggleBluetooth() {}
void ToggleWifi() {}
void BluetoothOff() {}
void FreeSamsungSensor() {}
