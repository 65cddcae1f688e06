/*
 * Looks for a G-sensor and a navigation wheel, starts what it finds and stops it again.
 * DetectHtcDevices must run first, since OpenHtcDevices acts on the presence flags it sets. The
 * result of each start is kept in Htc, and CloseHtcDevices stops just what those flags say was
 * started, so a second close does nothing.
 */
#include "browser/htc.h"

#include "browser/picture_view.h"
#include "browser/program.h"
#include "common/log.h"
#include "common/protocol.h"
#include "platform/platform.h"

HtcState Htc;

namespace {

constexpr LPCWSTR kGSensorKey = u"Software\\HTC\\HTCSensor\\GSensor";
constexpr LPCWSTR kGSensorValue = u"EventChanged";
constexpr DWORD kWheelMode = 4;

typedef int (*NavOpenProc)(HWND, int);
typedef int (*NavSetModeProc)(HWND, DWORD);
typedef int (*NavCloseProc)(DWORD);

// Sets the sensor service's named event when that service made it; the browser never owns it.
bool SignalSensorService(LPCWSTR name) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name);
  // CreateEventW opens an event that already has this name and reports that through the last
  // error, so it must be read before another call can change it.
  const bool existed = event && GetLastError() == ERROR_ALREADY_EXISTS;
  if (existed) SetEvent(event);
  if (event) CloseHandle(event);
  return existed;
}

bool StartGSensor() {
  if (!SignalSensorService(u"HTC_GSENSOR_SERVICESTART")) return false;
  // The watch is set before the first read, so a change between the two still reaches the window
  // as WM_GSensorChanged.
  RegistryNotifyWindow(HKEY_LOCAL_MACHINE, kGSensorKey, kGSensorValue, Program.Window,
                       WM_GSensorChanged, 0, nullptr, &Htc.GSensorNotify);
  DWORD value = 0;
  if (SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, kGSensorKey, kGSensorValue, &value)))
    OnGSensor(value);
  return true;
}

bool StopGSensor() {
  if (Htc.GSensorNotify) RegistryCloseNotification(Htc.GSensorNotify);
  Htc.GSensorNotify = nullptr;
  return SignalSensorService(u"HTC_GSENSOR_SERVICESTOP");
}

bool OpenWheel() {
  auto open = ProcAs<NavOpenProc>(GetProcAddress(Htc.Api, "HTCNavOpen"));
  auto mode = ProcAs<NavSetModeProc>(GetProcAddress(Htc.Api, "HTCNavSetMode"));
  auto close = ProcAs<NavCloseProc>(GetProcAddress(Htc.Api, "HTCNavClose"));
  // All three entry points are needed before anything is opened; a library without HTCNavClose
  // would leave a wheel that CloseHtcDevices could not close.
  if (!open || !mode || !close) return false;
  open(Program.Window, 1);
  mode(Program.Window, kWheelMode);
  return true;
}

}  // namespace

void DetectHtcDevices() {
  DWORD value = 0;
  Htc.GSensorPresent =
      SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, kGSensorKey, kGSensorValue, &value));
  Htc.Api = LoadLibrary(u"HTCAPI.dll");
  Htc.WheelPresent = Htc.Api != nullptr;
}

void OpenHtcDevices() {
  if (Htc.GSensorPresent) {
    Htc.GSensorStarted = StartGSensor();
    DebugLog(u"Init GSensor %d", int(Htc.GSensorStarted));
  }
  if (Htc.WheelPresent) {
    Htc.WheelOpened = OpenWheel();
    DebugLog(u"Init SensorGesture %d", int(Htc.WheelOpened));
  }
}

void CloseHtcDevices() {
  if (Htc.GSensorStarted) {
    DebugLog(u"Close GSensor %d", int(StopGSensor()));
    Htc.GSensorStarted = false;
  }
  if (Htc.WheelOpened) {
    auto close = ProcAs<NavCloseProc>(GetProcAddress(Htc.Api, "HTCNavClose"));
    DebugLog(u"Close SensorGesture %d", close ? close(kWheelMode) : 0);
    Htc.WheelOpened = false;
  }
}
