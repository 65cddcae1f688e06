#include "service/sensors.h"

#include "service/power_thread.h"
#include "service/settings.h"

// Stand-in: no sensor until the proximity sensor is driven.
void ProximitySensor(bool) {}
bool ProximitySwitchingOn() { return (Power.OnAC ? Settings.ACProximityOff : Settings.ProximityOff) != 0; }
bool InCallLockWanted() { return (Power.OnAC ? Settings.ACInCallLock : Settings.InCallLock) != 0; }

// Stand-in: the radios are left as they are until they are driven.
void ToggleBluetooth() {}

// Stand-in: the radios are left as they are until they are driven.
void ToggleWifi() {}

// Stand-in: the radios are left as they are until they are driven.
void BluetoothOff() {}

// Stand-in: no sensor library until the proximity sensor is driven.
void FreeSamsungSensor() {}
