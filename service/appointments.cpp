#include "service/appointments.h"

#include "common/log.h"

AppointmentState Appointments;

namespace {

// Stand-in: the worker waits and reads nothing until the appointment cache is built.
DWORD AppointmentThreadBody(LPVOID) {
  while (WaitForSingleObject(Appointments.AppointmentEvent, INFINITE) == WAIT_OBJECT_0) {
    if (Appointments.StopRequested) break;
  }
  return 0;
}

}  // namespace

HRESULT PoomLogon(HWND window) {
  if (Appointments.PoomApp) return S_OK;
  HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(result)) return result;
  IPOutlookApp2* app = nullptr;
  result = CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp2,
                            reinterpret_cast<LPVOID*>(&app));
  if (SUCCEEDED(result)) result = app->Logon(LONG(WindowNumber(window)));
  if (FAILED(result)) {
    if (app) app->Release();
    CoUninitialize();
    return result;
  }
  Appointments.PoomApp = app;
  return S_OK;
}

void PoomLogoff() {
  if (!Appointments.PoomApp) return;
  Appointments.PoomApp->Logoff();
  Appointments.PoomApp->Release();
  Appointments.PoomApp = nullptr;
  CoUninitialize();
}

void StartAppointmentThread() {
  Appointments.StopRequested = false;
  Appointments.AppointmentEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  Appointments.AppointmentThread = CreateThread(nullptr, 0, AppointmentThreadBody, nullptr, 0, nullptr);
}

void StopAppointmentThread() {
  RequestAppointmentStop();
  if (Appointments.AppointmentEvent) SetEvent(Appointments.AppointmentEvent);
  if (Appointments.AppointmentThread && WaitForSingleObject(Appointments.AppointmentThread, 500) != WAIT_OBJECT_0)
    TerminateThread(Appointments.AppointmentThread, 0);
  if (Appointments.AppointmentThread) CloseHandle(Appointments.AppointmentThread);
  if (Appointments.AppointmentEvent) CloseHandle(Appointments.AppointmentEvent);
  Appointments.AppointmentThread = Appointments.AppointmentEvent = nullptr;
}

// Stand-in: no read ever runs until the appointment cache is built.
bool AppointmentReadInProgress() { return false; }
void RequestAppointmentStop() { Appointments.StopRequested = true; }
void PulseAppointmentThread() {
  if (Appointments.AppointmentEvent) PulseEvent(Appointments.AppointmentEvent);
}
// Stand-in: no folder notifications until the appointment cache is built.
void SubscribeFolder(DWORD) {}

// Stand-in: no task cache until the appointment cache is built.
void RewriteTaskCache() {}
