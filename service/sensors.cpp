/*
 * Reads and switches the proximity sensor and the radios, and answers from Settings and Power
 * whether a feature is wanted on the current power source. Sensor calls try the registry value
 * PSensorStatus first and turn to the Samsung library only when it cannot be read; the handler
 * registered there posts WM_PROXIMITY to the window kept in Sensors. Radio work is bracketed:
 * LoadRadioLibrary fills the entry pointers in Sensors, the device list is walked and released,
 * and FreeRadioLibrary clears them, so GetRadioStates and SetRadioState work only between the two.
 */
#include "service/sensors.h"

#include "common/log.h"
#include "common/protocol.h"
#include "service/exceptions.h"
#include "service/power_thread.h"
#include "service/registry_values.h"
#include "service/settings.h"
#include "service/startup.h"
#include "service/telephony.h"
#include "service/timers.h"
#include "service/window_proc.h"

SensorState Sensors;

namespace {

constexpr const WCHAR* PhoneStateKey = u"System\\State\\Phone";
constexpr const WCHAR* HtcProximityKey = u"Software\\HTC\\Proximity";
constexpr DWORD RadioSettleMs = 1000;
constexpr DWORD SaveRadioState = 1;

// A number outside these four falls to the default branch of InCallLockWanted and means no lock,
// as Never does.
enum class InCallLockChoice : BYTE { Never = 0, Always = 1, WithBluetooth = 2, WithHeadset = 3 };

bool OnAC() { return Power.OnAC != 0; }

// Only exactly 1 counts as wanted. On AC with ac=0 and battery=1 the answer is false, because the
// battery value is not looked at.
bool Wanted(BYTE ac, BYTE battery, const WCHAR* format) {
  DebugLog(format, Power.OnAC.load(), ac, battery);
  return (OnAC() ? ac : battery) == 1;
}

// HKLM System\State\Phone PSensorStatus: present on the HTC phones (1 on, 0 off).
bool ReadHtcSensorStatus(DWORD* status) {
  return ReadDwordValue(HKEY_LOCAL_MACHINE, PhoneStateKey, u"PSensorStatus", status);
}

// Loads the library on first use, so a caller needs no setup; nullptr stands for a missing library
// as well as a missing entry.
template <typename Proc>
Proc SamsungEntry(const char* name) {
  if (!LoadSamsungSdk()) return nullptr;
  return ProcAs<Proc>(GetProcAddress(Sensors.SamsungLibrary, name));
}

// Looks the entry up by ordinal. Unlike SamsungEntry it does not load anything, so RadioLibrary
// must be set already.
template <typename Proc>
Proc RadioEntry(WORD ordinal) {
  return ProcAs<Proc>(GetProcAddress(Sensors.RadioLibrary, MAKEINTRESOURCE(ordinal)));
}

}  // namespace

bool ProximityUnlockCheckWanted() {
  return Wanted(Settings.ACProximityUnlockCheck, Settings.ProximityUnlockCheck,
                u"AC=%d APUC=%d PUC=%d");
}

bool ProximityUnlockWanted() {
  return Wanted(Settings.ACProximityUnlock, Settings.ProximityUnlock, u"AC=%d APU=%d PU=%d");
}

bool ProximityOffWanted() {
  return Wanted(Settings.ACProximityOff, Settings.ProximityOff, u"AC=%d APO=%d PO=%d");
}

// Tests both power sources, not just the current one, so plugging the phone in or out does not
// change the answer.
bool ProximityUnused() { return Settings.ProximityOff == 0 && Settings.ACProximityOff == 0; }

bool InCallLockWanted() {
  switch (InCallLockChoice(OnAC() ? Settings.ACInCallLock : Settings.InCallLock)) {
    case InCallLockChoice::Always:
      return true;
    case InCallLockChoice::WithBluetooth:
      return Service.BluetoothOn == 1;
    case InCallLockChoice::WithHeadset:
      return Service.HeadsetState != 0;
    default:
      return false;
  }
}

// The result says whether the sensor answered, and *near counts only when it is true: a false in
// *near can also mean that nothing was read.
bool GetProximity(bool* near) {
  *near = false;
  if (ProximityUnused() || Power.DisplayOff) return false;
  DWORD status = 0;
  // A readable status selects the registry path even when it is 0; only a failed read leads to the
  // library.
  if (!ReadHtcSensorStatus(&status)) {
    if (!SamsungSensorAvailable()) return false;
    bool answered = IsObjectNear(near);
    DebugLog(u"Proximity S%d(%d)", *near ? 1 : 0, answered ? 1 : 0);
    return answered;
  }
  DWORD detected = 0;
  bool read =
      ReadDwordValue(HKEY_LOCAL_MACHINE, HtcProximityKey, u"ProximityDetectStatus", &detected);
  *near = read && detected != 0;
  DebugLog(u"Proximity H%d(%d)", *near ? 1 : 0, read ? 1 : 0);
  return read;
}

void TurnOnProximity() {
  if (ProximityUnused() || Power.DisplayOff || IsInCall() || Service.PromptKind != 0 ||
      !ProximityOffWanted())
    return;
  DWORD status = 0;
  if (ReadHtcSensorStatus(&status)) {
    // Written only when the status is 0, so a sensor that is already on is left as it is.
    if (status == 0) WriteDwordValue(HKEY_LOCAL_MACHINE, PhoneStateKey, u"PSensorStatus", 1);
    DebugLog(u"TurnOnProximity H%d(%d)", status, 1);
    return;
  }
  bool available = SamsungSensorAvailable();
  bool registered = available && RegisterProximityHandler(Startup.ServiceWindow);
  DebugLog(u"TurnOnProximity S%d(%d)", available ? 1 : 0, registered ? 1 : 0);
}

void TurnOffProximity() {
  if (ProximityUnused()) return;
  // Stopped before the call check, so a pending unlock is cancelled even when the sensor itself
  // has to stay on.
  StopServiceTimer(ServiceTimer::ProximityUnlock);
  // During a call the sensor belongs to the phone program.
  if (IsInCall()) return;
  DWORD status = 0;
  if (ReadHtcSensorStatus(&status)) {
    if (status == 1) WriteDwordValue(HKEY_LOCAL_MACHINE, PhoneStateKey, u"PSensorStatus", 0);
    DebugLog(u"TurnOffProximity H%d(%d)", status, 0);
    return;
  }
  bool unregistered = UnregisterProximityHandler();
  DebugLog(u"TurnOffProximity S%d(%d)", SamsungSensorAvailable() ? 1 : 0, unregistered ? 1 : 0);
}

void ProximityUnlockLater() {
  if (!Service.Locked) return;
  DebugLog(u"WM_ProximityUnlockLater %d UR=%d", Service.ActiveReminders, 0);
  if (!ProximityUnlockWanted() || Service.ActiveReminders != 0) return;
  // With the check wanted, a single missed call, unread message or active task is enough to keep
  // the phone locked.
  if (ProximityUnlockCheckWanted() &&
      (Service.MissedCalls || Service.UnreadVoiceMails || Service.UnreadSMS || Service.UnreadMMS ||
       Service.UnreadEmails || Service.ActiveTasks || Service.MailStorageUnread ||
       Service.WindowsLiveUnread))
    return;
  // Only an answered reading of nothing near unlocks; a failed read returns and keeps the lock.
  // DisplayOff is tested again after the reading, for a display that went off meanwhile.
  bool near = true;
  if (!GetProximity(&near) || near || Power.DisplayOff) return;
  PostToLockScreen(WM_Unlock, Power.UnlockWithoutAction);
}

bool SamsungSensorAvailable() { return SamsungSensorProbe(); }

bool LoadSamsungSdk() {
  // A failed load leaves the handle null, so the next call tries again.
  if (!Sensors.SamsungLibrary) Sensors.SamsungLibrary = LoadLibrary(u"SamsungMobilesdk_2.dll");
  return Sensors.SamsungLibrary != nullptr;
}

void FreeSamsungSdk() {
  if (!Sensors.SamsungLibrary) return;
  // The handler must not run on the library's thread once the library is gone.
  if (Sensors.ProximityHandlerRegistered) UnregisterProximityHandler();
  FreeLibrary(Sensors.SamsungLibrary);
  Sensors.SamsungLibrary = nullptr;
}

bool RegisterProximityHandler(HWND window) {
  auto registered =
      SamsungEntry<SmiProximityRegisterProc>("SmiProximitySensorRegisterOnChangeHandler");
  if (!registered) return false;
  // Set before the registration, because the handler can run on the library's thread as soon as it
  // is registered and reads this window.
  Sensors.ProximityWindow = window;
  Sensors.ProximityHandlerRegistered = registered(ProximityChanged) == SMI_SUCCESS;
  return Sensors.ProximityHandlerRegistered;
}

bool UnregisterProximityHandler() {
  auto unregistered =
      SamsungEntry<SmiProximityUnregisterProc>("SmiProximitySensorUnregisterOnChangeHandler");
  if (!unregistered) return false;
  // Cleared whatever the library then answers; when the entry is not found the flag stays as it
  // was.
  Sensors.ProximityHandlerRegistered = false;
  return unregistered() == SMI_SUCCESS;
}

bool IsObjectNear(bool* near) {
  auto is_near = SamsungEntry<SmiProximityIsNearProc>("SmiProximitySensorIsObjectNear");
  BOOL answer = FALSE;
  if (!is_near || is_near(&answer) != SMI_SUCCESS) return false;
  *near = answer != FALSE;
  return true;
}

void ProximityChanged(BOOL near) {
  // Posting does not wait for the window, so the library's thread is not held up. Without a window
  // the change is dropped.
  if (HWND window = Sensors.ProximityWindow) PostMessage(window, WM_PROXIMITY, near ? 1 : 0, 0);
}

// All or nothing: if one of the four entries is missing, the library is freed and the pointers are
// cleared. The functions below rely on this when they test GetDevices alone and then call
// ChangeState or FreeDevices. The refresh entry is required but not kept.
bool LoadRadioLibrary() {
  if (!Sensors.RadioLibrary) Sensors.RadioLibrary = LoadLibrary(u"ossvcs.dll");
  if (!Sensors.RadioLibrary) return false;
  Sensors.GetDevices = RadioEntry<RadioGetDevicesProc>(RADIO_ORDINAL_GET_DEVICES);
  Sensors.ChangeState = RadioEntry<RadioChangeStateProc>(RADIO_ORDINAL_CHANGE_STATE);
  Sensors.FreeDevices = RadioEntry<RadioFreeDevicesProc>(RADIO_ORDINAL_FREE_DEVICES);
  bool refresh = RadioEntry<RadioRefreshProc>(RADIO_ORDINAL_REFRESH) != nullptr;
  if (Sensors.GetDevices && Sensors.ChangeState && Sensors.FreeDevices && refresh) return true;
  FreeRadioLibrary();
  return false;
}

void FreeRadioLibrary() {
  if (Sensors.RadioLibrary) FreeLibrary(Sensors.RadioLibrary);
  Sensors.RadioLibrary = nullptr;
  Sensors.GetDevices = nullptr;
  Sensors.ChangeState = nullptr;
  Sensors.FreeDevices = nullptr;
}

// The output of a type that is not listed is not touched, so the caller has to preset it. With two
// devices of one type, the last one listed wins.
bool GetRadioStates(DWORD* wifi, DWORD* phone, DWORD* bluetooth) {
  RDD* devices = nullptr;
  if (!Sensors.GetDevices || FAILED(Sensors.GetDevices(&devices, 0))) return false;
  for (RDD* device = devices; device; device = device->pNext) {
    if (device->DeviceType == RadioWifi)
      *wifi = device->dwState;
    else if (device->DeviceType == RadioPhone)
      *phone = device->dwState;
    else if (device->DeviceType == RadioBluetooth)
      *bluetooth = device->dwState;
  }
  Sensors.FreeDevices(devices);
  return true;
}

// A failed change does not stop the walk, so the remaining devices of the type are still switched.
// The result is also 0 when no device has the type.
int SetRadioState(DWORD type, DWORD state) {
  RDD* devices = nullptr;
  if (!Sensors.GetDevices || FAILED(Sensors.GetDevices(&devices, 0))) return -1;
  int result = 0;
  for (RDD* device = devices; device; device = device->pNext) {
    if (DWORD(device->DeviceType) != type) continue;
    if (FAILED(Sensors.ChangeState(device, state, SaveRadioState))) result = -2;
  }
  Sensors.FreeDevices(devices);
  return result;
}

void ToggleRadio(DWORD type) {
  if (!LoadRadioLibrary()) return;
  // Slot 0 is unused, and the zeros make a radio that is not listed read as off.
  DWORD states[4] = {};  // by type
  if (GetRadioStates(&states[RadioWifi], &states[RadioPhone], &states[RadioBluetooth]) &&
      type < 4) {
    // A state of 0 asks for 1, and another state asks for 0. The wait that follows blocks the
    // caller while the library is still loaded.
    SetRadioState(type, states[type] ? 0 : 1);
    Sleep(RadioSettleMs);
  }
  FreeRadioLibrary();
}

// Reads no state first, so Bluetooth that is already off is asked to go off again.
void BluetoothOff() {
  if (!LoadRadioLibrary()) return;
  SetRadioState(RadioBluetooth, 0);
  Sleep(RadioSettleMs);
  FreeRadioLibrary();
}
