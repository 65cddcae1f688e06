// The appointments panel under the clock: up to ShowAppointment entries of the service's
// appointment cache, each a subject line and a time line worded by when the appointment is (today,
// tomorrow or later, ended or not). A vertical swipe collapses the list to its first entry and
// expands it again.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

constexpr int kAppointmentEntries = 6;

// When an entry is, as its texts are worded.
struct AppointmentFlags {
  BYTE Today, Tomorrow, Ended, AllDay, Recurring;
};

struct AppointmentEntry {
  Surface Subject, TimeLine;
  AppointmentFlags Flags;
};

struct AppointmentPanel {
  AppointmentEntry Entries[kAppointmentEntries];
  int Shown = kAppointmentEntries;  // entries shown (ShowAppointment, or 1 collapsed)
  BYTE Fade;                        // 0..32, +8 a frame
  WCHAR CalendarParameters[20];     // "calendar -dYYYYMMDD" of the last appointment opened
};
extern AppointmentPanel Appointments;

// The variant times (days) that an entry is classified against.
struct AppointmentDays {
  double Now, Today, Tomorrow, DayAfter;
};

// The entries shown that have a subject.
int AppointmentsShown();
// The entry under y, -1 none.
int HitTestAppointment(int y);
void ToggleAppointmentView();
void DrawAppointments(BYTE opacity);
// Rebuilds every shown entry from the cache.
void GetAP();

// ---- The entry's texts (the prompt renders them in its own width).
// The time line of cache entry n and its flags; false when the entry has no times. `promptMode`
// words it for the appointment prompt (no date before a time three days ahead; the calendar
// parameters kept).
bool FormatAppointmentTime(int n, const AppointmentDays& days, bool promptMode,
                           AppointmentFlags& flags, LPWSTR text, int chars);
// The subject line of cache entry n ("Tomorrow: " before it, " (n)" after a recurrence); false
// without a subject.
bool FormatAppointmentSubject(int n, bool tomorrow, AppointmentFlags& flags, LPWSTR text,
                              int chars);
// The prompt's extras of cache entry n: its body, its reminder flag and its start (a variant
// time, 0 when it has none).
void ReadAppointmentPromptValues(int n, LPWSTR body, int chars, BYTE& reminder, double& start);
// A date in AppointmentDateFormat, or the user's short date when that is empty.
void FormatAppointmentDate(const SYSTEMTIME& date, LPWSTR out);
// The width the entries' texts are broken to.
int GetAppointmentWidth();
// Now, today, tomorrow and the day after at 00:00 of the device's local time.
AppointmentDays AppointmentDaysNow();
