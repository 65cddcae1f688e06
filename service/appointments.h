// The appointment and task cache: the next appointments and the open tasks, read through Pocket
// Outlook and written under the settings key (`Appointments\0..`, `Tasks\1..` and `TaskCount`)
// for the lock screen. Appointments are read again on a worker whenever the calendar changes;
// tasks with the unread counters, on the UI thread. The Pocket Outlook application object is
// shared with the caller-name lookup.
#pragma once

#include "platform/platform.h"
#include "service/shared_value.h"

constexpr int MaxCachedTasks = 5;

struct AppointmentState {
  HANDLE AppointmentEvent = nullptr;  // auto-reset: a read is wanted
  HANDLE StopEvent = nullptr;         // manual reset: the worker ends
  HANDLE AppointmentThread = nullptr;
  Shared<bool> StopRead;  // asked by the UI thread, read by the worker between appointments
  Shared<bool> Reading;   // a read is running
  IPOutlookApp2* PoomApp = nullptr;  // logged on with the service window
};
extern AppointmentState Appointments;

// Logs on to Pocket Outlook with the window (its folder notifications come there) when no
// application object exists yet; 0 or the failure.
HRESULT PoomLogon(HWND window);
void PoomLogoff();

void StartAppointmentThread();
// Ends the worker (a read in progress stops after its current appointment), waits 500 ms and
// closes the handles.
void StopAppointmentThread();
bool AppointmentReadInProgress();
void RequestAppointmentStop();
// A read is wanted: the worker reads once more, even when it is reading now.
void PulseAppointmentThread();

// Subscribes the service window to the remote changes of the calendar (9) or the tasks (13).
HRESULT SubscribeFolder(DWORD folder);

// The cache's rebuilds; false when Pocket Outlook refused the read (the cache stays as it was).
// `max_count` appointments from today's midnight (or now) to `days` days after it.
bool ReadAppointments(int max_count, int days, bool show_all_day, bool show_today_past);
// Mode 2: the open tasks due today; else every open task. At most `max_count`, by due date.
bool ReadTasks(int max_count, int mode);
void RewriteTaskCache();  // ReadTasks(5, ShowTask)

// An all-day appointment of a yearly series: how many years since the series began (an
// anniversary's count); 0 for every other appointment.
LONG ReadMsgOccurrences(IAppointment* appointment, DATE start);
