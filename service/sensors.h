// The proximity sensor (HTC through a registry value, Samsung through the maker's library), the
// choices that depend on the power source, and the Bluetooth and Wi-Fi toggles through the radio
// library. Missing libraries, entries or values make a call answer false, without a message.
#pragma once

#include "platform/platform.h"
#include "service/shared_value.h"

// The libraries loaded by name, and the window the Samsung handler posts to (it runs on the
// library's thread).
struct SensorState {
  HMODULE SamsungLibrary = nullptr;  // kept once used, freed at exit
  Shared<HWND> ProximityWindow;
  bool ProximityHandlerRegistered = false;
  HMODULE RadioLibrary = nullptr;  // loaded for one toggle
  RadioGetDevicesProc GetDevices = nullptr;
  RadioChangeStateProc ChangeState = nullptr;
  RadioFreeDevicesProc FreeDevices = nullptr;
};
extern SensorState Sensors;

// The setting of the current power source (AC or battery) is 1.
bool ProximityUnlockCheckWanted();
bool ProximityUnlockWanted();
bool ProximityOffWanted();
// Both ProximityOff and ACProximityOff are 0: the sensor is never used.
bool ProximityUnused();
// InCallLock / ACInCallLock: 1 always, 2 while Bluetooth is on, 3 while a headset is connected.
bool InCallLockWanted();

// Whether something is near; false when the sensor cannot be read (or is not used, or the
// display is off).
bool GetProximity(bool* near);
void TurnOnProximity();
void TurnOffProximity();
// Timer 1054: taken away from whatever covered it, the phone unlocks (through the lock screen).
void ProximityUnlockLater();

bool SamsungSensorAvailable();
bool LoadSamsungSdk();
void FreeSamsungSdk();
bool RegisterProximityHandler(HWND window);
bool UnregisterProximityHandler();
bool IsObjectNear(bool* near);
// The Samsung library's change handler: WM_PROXIMITY to the remembered window.
void ProximityChanged(BOOL near);

// Radio types: 1 Wi-Fi, 2 the phone, 3 Bluetooth.
constexpr DWORD RadioWifi = 1, RadioPhone = 2, RadioBluetooth = 3;
bool LoadRadioLibrary();
void FreeRadioLibrary();
// The states (0 off, 1 on) of the listed devices of each type; false when the list cannot be read.
bool GetRadioStates(DWORD* wifi, DWORD* phone, DWORD* bluetooth);
// Every device of the type: -1 when the list cannot be read, -2 when a change failed, else 0.
int SetRadioState(DWORD type, DWORD state);
// The type's radio switched to the opposite of its state ("-bt", "-wifi").
void ToggleRadio(DWORD type);
void BluetoothOff();
