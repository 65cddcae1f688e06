/*
 * Copies upcoming appointments and open tasks from Pocket Outlook into numbered registry subkeys
 * for the lock screen. PoomLogon must succeed first, because the reads go through the shared
 * PoomApp object and fail while it is null. ReadAppointments runs on a worker that sleeps until
 * PulseAppointmentThread sets its event, and the worker then posts to the lock screen; ReadTasks
 * runs on its caller's thread. Both get a restricted, sorted collection from RestrictedItems and
 * write it through the same small registry helpers. The worker must have ended before PoomLogoff,
 * since it uses PoomApp without a lock.
 */
#include "service/appointments.h"

#include <cmath>

#include "common/log.h"
#include "common/protocol.h"
#include "service/settings.h"
#include "service/window_proc.h"

AppointmentState Appointments;

namespace {

constexpr const WCHAR* AppointmentsKey = u"Software\\Tolvane\\Varnel\\Appointments";
constexpr const WCHAR* TasksKey = u"Software\\Tolvane\\Varnel\\Tasks";
constexpr DWORD StopWaitMs = 500;

// The Pocket Outlook objects of one read, released when it ends.
template <class T>
struct Held {
  T* object = nullptr;
  ~Held() {
    if (object) object->Release();
  }
  // Hands out the bare address without releasing what is already held, so a Held may be filled
  // only once. The loops below declare theirs inside the body, so every turn starts with null and
  // ends with a release.
  T** out() { return &object; }
  T* operator->() const { return object; }
};

// Owns a string returned by a property getter. A null BSTR counts as an empty string, so get()
// turns it into u"" and WriteText can measure it.
struct Text {
  BSTR text = nullptr;
  ~Text() { SysFreeString(text); }
  const WCHAR* get() const { return text ? text : u""; }
};

// Local midnight as a DATE, where 1.0 is one day: the zeroed clock fields leave a whole number,
// and adding n to it gives the midnight n days later.
DATE Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  now.wHour = now.wMinute = now.wSecond = now.wMilliseconds = 0;
  DATE midnight = 0;
  SystemTimeToVariantTime(&now, &midnight);
  return midnight;
}

// As Today, but the time of day stays as the fraction: 18:00 ends in .75.
DATE Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  DATE date = 0;
  SystemTimeToVariantTime(&now, &date);
  return date;
}

// A local DATE as the FILETIME the cache keeps (no time-zone conversion).
FILETIME FileTimeOf(DATE date) {
  SYSTEMTIME t{};
  FILETIME f{};
  // When the DATE cannot be converted, the zeroed FILETIME is returned.
  if (VariantTimeToSystemTime(date, &t)) SystemTimeToFileTime(&t, &f);
  return f;
}

// The size is in bytes and includes the terminator: "Home" is stored as (4 + 1) * 2 = 10 bytes.
LONG WriteText(HKEY key, const WCHAR* name, const WCHAR* text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       DWORD((wcslen(text) + 1) * sizeof(WCHAR)));
}

LONG WriteTime(HKEY key, const WCHAR* name, DATE date) {
  FILETIME f = FileTimeOf(date);
  return RegSetValueEx(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&f), sizeof(f));
}

// Keeps only the low byte of the flag. VARIANT_TRUE is -1, so a set flag is stored as 0xFF, not 1;
// readers should test for nonzero.
LONG WriteFlag(HKEY key, const WCHAR* name, VARIANT_BOOL flag) {
  BYTE low = BYTE(flag);
  return RegSetValueEx(key, name, 0, REG_BINARY, &low, 1);
}

LONG WriteDword(HKEY key, const WCHAR* name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value));
}

// Opens or creates `root\index`, along with a root that was just deleted. The caller closes the
// key; null means it could not be made.
HKEY CreateSubkey(const WCHAR* root, int index) {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\%d", root, index);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// The folder's items restricted by the text; false when Pocket Outlook refused any step.
bool RestrictedItems(int folder_id, const WCHAR* sort, bool sort_first, const WCHAR* restriction,
                     Held<IPOutlookItemCollection>* restricted) {
  // Both are released on return; only the restricted collection outlives the call, owned by the
  // caller's Held.
  Held<IFolder> folder;
  Held<IPOutlookItemCollection> items;
  if (!Appointments.PoomApp ||
      FAILED(Appointments.PoomApp->GetDefaultFolder(folder_id, folder.out())) ||
      FAILED(folder->get_Items(items.out())))
    return false;
  BSTR sort_text = SysAllocString(sort);
  BSTR restriction_text = SysAllocString(restriction);
  // The chain stops at the first refusal, and collecting the outcome in `done` lets both strings
  // be freed on every path. Appointments are sorted before recurrences are expanded and the
  // restriction applied; tasks have only their restricted result sorted. VARIANT_FALSE means
  // ascending, which WalkAppointments depends on.
  bool done = (!sort_first || SUCCEEDED(items->Sort(sort_text, VARIANT_FALSE))) &&
              SUCCEEDED(items->put_IncludeRecurrences(VARIANT_TRUE)) &&
              SUCCEEDED(items->Restrict(restriction_text, restricted->out())) &&
              (sort_first || SUCCEEDED((*restricted)->Sort(sort_text, VARIANT_FALSE)));
  SysFreeString(sort_text);
  SysFreeString(restriction_text);
  return done;
}

// One appointment into subkey `index`; false when a property could not be read.
bool CacheAppointment(IAppointment* a, int index, DATE start, DATE end, VARIANT_BOOL all_day) {
  // All properties are read before the subkey is created, so a failed getter leaves no half-filled
  // entry behind.
  VARIANT_BOOL recurring = 0, reminder = 0;
  Text location, subject, body;
  if (FAILED(a->get_IsRecurring(&recurring)) || FAILED(a->get_Location(&location.text)) ||
      FAILED(a->get_Subject(&subject.text)) || FAILED(a->get_Body(&body.text)) ||
      FAILED(a->get_ReminderSet(&reminder)))
    return false;
  HKEY key = CreateSubkey(AppointmentsKey, index);
  if (!key) return false;
  WriteText(key, u"Subject", subject.get());
  WriteText(key, u"Location", location.get());
  WriteTime(key, u"StartTime", start);
  WriteTime(key, u"EndTime", end);
  WriteFlag(key, u"AllDayEvent", all_day);
  WriteText(key, u"Body", body.get());
  WriteFlag(key, u"Reminder", reminder);
  // Only recurring appointments get this value, so a reader must accept its absence.
  if (recurring) WriteDword(key, u"OccurredTimes", DWORD(ReadMsgOccurrences(a, start)));
  RegCloseKey(key);
  return true;
}

// The walk over the restricted appointments, in start order; the number cached.
int WalkAppointments(IPOutlookItemCollection* items, int max_count, DATE start_point, DATE horizon,
                     bool show_all_day, bool show_today_past) {
  int count = 0;
  if (FAILED(items->get_Count(&count))) return 0;
  int cached = 0;
  DATE now = Now();
  // Pocket Outlook counts items from 1, while subkeys are numbered by `cached` from 0, so skipped
  // items leave no gaps. A failed getter ends the walk but keeps what was already cached.
  for (int i = 1; i <= count && cached < max_count && !Appointments.StopRead; ++i) {
    Held<IDispatch> item;
    Held<IAppointment> a;
    DATE start = 0, end = 0;
    VARIANT_BOOL all_day = 0;
    if (FAILED(items->Item(i, item.out())) ||
        FAILED(item->QueryInterface(IID_IAppointment, reinterpret_cast<void**>(a.out()))) ||
        FAILED(a->get_Start(&start)))
      break;
    // The items come in start order, so the first one past the horizon ends the walk. With
    // midnight at 45000 and days at 1 the horizon is 45001: a start of exactly 45001.0 is still
    // taken, 45001.5 is not.
    if (start > horizon) break;
    if (FAILED(a->get_End(&end)) || FAILED(a->get_AllDayEvent(&all_day))) break;
    // This must skip rather than stop: a later item, or a long one that began earlier, may still
    // be running. An appointment that ended at 9:00 is dropped at 10:00 when start_point is now,
    // but kept when it is midnight.
    if (end < start_point) continue;
    // With start_point at midnight, an all-day item ending at exactly 45000.0 passes the test
    // above; comparing its end with the current time drops it here.
    if (all_day && (!show_all_day || (show_today_past && end < now))) continue;
    if (!CacheAppointment(a.object, cached, start, end, all_day)) break;
    ++cached;
  }
  return cached;
}

DWORD AppointmentThreadBody(LPVOID) {
  // The stop event comes first because the wait reports the lowest signalled index: when both are
  // set, stopping wins. Any result other than the refresh event ends the loop.
  HANDLE waits[2] = {Appointments.StopEvent, Appointments.AppointmentEvent};
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    DebugLog(u"Start Get Apt");
    // The settings are read anew for each pass, so a change takes effect at the next request.
    ReadAppointments(Settings.ShowAppointment, Settings.AppointmentDays, Settings.ShowAllDay == 1,
                     Settings.ShowTodayPast == 1);
    DebugLog(u"End Get Apt");
    PostToLockScreen(WM_UPDATEAPPOINTMENT, 0);
  }
  return 0;
}

}  // namespace

HRESULT PoomLogon(HWND window) {
  if (Appointments.PoomApp) return S_OK;
  // Each successful call needs one CoUninitialize, made either on the failure path below or in
  // PoomLogoff. The worker makes no COM initialisation of its own and relies on this multithreaded
  // apartment.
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
  // Stored only after the logon succeeded, so a non-null PoomApp means a logged-on one.
  Appointments.PoomApp = app;
  return S_OK;
}

// The object is released before COM is closed. Call it on the thread that called PoomLogon, as COM
// initialisation is counted per thread.
void PoomLogoff() {
  if (!Appointments.PoomApp) return;
  Appointments.PoomApp->Logoff();
  Appointments.PoomApp->Release();
  Appointments.PoomApp = nullptr;
  CoUninitialize();
}

// The refresh event exists before the worker, and a request is set rather than pulsed: one that
// comes while the worker is between two reads is not lost.
void StartAppointmentThread() {
  Appointments.StopRead = false;
  Appointments.AppointmentEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  Appointments.StopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  Appointments.AppointmentThread =
      CreateThread(nullptr, 0, AppointmentThreadBody, nullptr, 0, nullptr);
}

void StopAppointmentThread() {
  // Both signals are needed: StopRead ends a walk in progress, while StopEvent ends the wait
  // between reads.
  RequestAppointmentStop();
  if (Appointments.StopEvent) SetEvent(Appointments.StopEvent);
  if (Appointments.AppointmentThread &&
      WaitForSingleObject(Appointments.AppointmentThread, StopWaitMs) != WAIT_OBJECT_0)
    TerminateThread(Appointments.AppointmentThread, 0);
  for (HANDLE* handle :
       {&Appointments.AppointmentThread, &Appointments.AppointmentEvent, &Appointments.StopEvent}) {
    // Cleared handles make a second stop harmless and turn a later PulseAppointmentThread into a
    // no-op.
    if (*handle) CloseHandle(*handle);
    *handle = nullptr;
  }
}

bool AppointmentReadInProgress() { return Appointments.Reading; }
void RequestAppointmentStop() { Appointments.StopRead = true; }

// The auto-reset event holds a single signal, so several requests made during one read lead to
// just one more read.
void PulseAppointmentThread() {
  if (Appointments.AppointmentEvent) SetEvent(Appointments.AppointmentEvent);
}

HRESULT SubscribeFolder(DWORD folder_id) {
  if (!Appointments.PoomApp) return E_FAIL;
  Held<IFolder> folder;
  Held<IItem> item;
  HRESULT result = Appointments.PoomApp->GetDefaultFolder(int(folder_id), folder.out());
  // The notification property is set through the folder's IItem interface, not through IFolder.
  if (SUCCEEDED(result))
    result = folder->QueryInterface(IID_IItem, reinterpret_cast<void**>(item.out()));
  if (FAILED(result)) return result;
  CEPROPVAL notify{};
  notify.propid = PIMPR_FOLDERNOTIFICATIONS;
  notify.val.ulVal = PIMFOLDERNOTIFICATION_REMOTE;
  return item->SetProps(0, 1, &notify);
}

bool ReadAppointments(int max_count, int days, bool show_all_day, bool show_today_past) {
  Appointments.StopRead = false;
  // AppointmentReadInProgress reports this flag, so no return may be added before it is cleared
  // below.
  Appointments.Reading = true;
  DATE midnight = Today();
  DATE start_point = show_today_past ? midnight : Now();
  // Counted from midnight even when start_point is now, so the last day shown does not depend on
  // the hour.
  DATE horizon = midnight + days;
  WCHAR restriction[64];
  _snwprintf(restriction, 64, u"[End] > <%g ", midnight - 1);
  Held<IPOutlookItemCollection> items;
  bool read = RestrictedItems(olFolderCalendar, u"[Start]", true, restriction, &items);
  if (read) {
    // Deleted only once the new collection is in hand; a refusal before this point leaves the old
    // entries.
    RegDeleteKey(HKEY_CURRENT_USER, AppointmentsKey);
    WalkAppointments(items.object, max_count, start_point, horizon, show_all_day, show_today_past);
  }
  Appointments.Reading = false;
  return read;
}

bool ReadTasks(int max_count, int mode) {
  WCHAR restriction[64];
  if (mode == 2)
    _snwprintf(restriction, 64, u"[Complete] = FALSE AND [DueDate] = <%g", Today());
  else
    wcscpy(restriction, u"[Complete] = FALSE");
  Held<IPOutlookItemCollection> items;
  int count = 0;
  if (!RestrictedItems(olFolderTasks, u"[DueDate]", false, restriction, &items) ||
      FAILED(items->get_Count(&count)))
    return false;
  RegDeleteKey(HKEY_CURRENT_USER, TasksKey);
  int written = 0;
  for (int i = 1; i <= count && written < max_count; ++i) {
    Held<IDispatch> item;
    Held<ITask> task;
    DATE due = 0;
    LONG importance = 0;
    Text subject;
    if (FAILED(items->Item(i, item.out())) ||
        FAILED(item->QueryInterface(IID_ITask, reinterpret_cast<void**>(task.out()))) ||
        FAILED(task->get_DueDate(&due)) || FAILED(task->get_Subject(&subject.text)) ||
        FAILED(task->get_Importance(&importance)))
      return false;  // TaskCount stays unwritten
    // Task subkeys start at 1. Every turn either writes its task or returns, so the numbers run
    // without gaps up to `written`.
    HKEY key = CreateSubkey(TasksKey, i);
    if (!key) return false;
    WriteText(key, u"Subject", subject.get());
    WriteTime(key, u"DueDate", due);
    WriteDword(key, u"Importance", DWORD(importance));
    RegCloseKey(key);
    ++written;
  }
  // The count is written last, after all the subkeys it covers are complete.
  HKEY tasks = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, TasksKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &tasks,
                     nullptr) == ERROR_SUCCESS) {
    WriteDword(tasks, u"TaskCount", DWORD(written));
    RegCloseKey(tasks);
  }
  return true;
}

void RewriteTaskCache() { ReadTasks(MaxCachedTasks, Settings.ShowTask); }

// `start` must be the start of this occurrence, because only the years are subtracted: a series
// begun in 2001 gives 9 for its 2010 occurrence. Its first year gives 0, the same answer as a
// failure or another kind of appointment.
LONG ReadMsgOccurrences(IAppointment* appointment, DATE start) {
  Held<IRecurrencePattern> pattern;
  VARIANT_BOOL all_day = 0;
  LONG type = 0;
  DATE first = 0;
  if (FAILED(appointment->get_AllDayEvent(&all_day)) || !all_day ||
      FAILED(appointment->GetRecurrencePattern(pattern.out())) ||
      FAILED(pattern->get_RecurrenceType(&type)) || type != olRecursYearly ||
      FAILED(pattern->get_PatternStartDate(&first)))
    return 0;
  SYSTEMTIME now{}, began{};
  VariantTimeToSystemTime(start, &now);
  VariantTimeToSystemTime(first, &began);
  return LONG(now.wYear) - LONG(began.wYear);
}
