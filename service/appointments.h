// The appointment and task cache and its worker thread. Until Pocket Outlook is read, the worker
// waits for its event and reads nothing.
#pragma once

#include "platform/platform.h"
#include "service/shared_value.h"

struct AppointmentState {
  HANDLE AppointmentEvent = nullptr;  // auto-reset: a read is wanted, or the thread must end
  HANDLE AppointmentThread = nullptr;
  Shared<bool> StopRequested;  // asked by the UI thread, read by the worker
  IPOutlookApp2* PoomApp = nullptr;  // logged on with the service window
};
extern AppointmentState Appointments;

// Logs on to Pocket Outlook with the window (its folder notifications come there) when no
// application object exists yet; 0 or the failure.
HRESULT PoomLogon(HWND window);
void PoomLogoff();
void StartAppointmentThread();
// Asks a read in progress to stop, wakes the worker, waits 500 ms and closes both handles.
void StopAppointmentThread();
bool AppointmentReadInProgress();
void RequestAppointmentStop();
void PulseAppointmentThread();
void SubscribeFolder(DWORD folder);  // 9 calendar, 13 tasks
void RewriteTaskCache();
