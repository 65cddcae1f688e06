// The calendar family: Pocket Outlook's appointments and tasks (the requests of its items
// collections), folder notifications to the windows that subscribed, and what the device's
// calendar keeps for others to watch: HKCU System\State\Tasks "Active" and "Due Today",
// System\State\Appointments "Current" (appointments under way) and its HomeScreen "Subject" (the
// next of today's), renewed at each change and each minute. Also the reminders the shell shows,
// under System\State\Shell\Reminders.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "phone/phoned/calendar_store.h"
#include "phone/phoned/device_time.h"
#include "phone/phoned/notification_classes.h"
#include "phone/phoned/registry.h"
#include "phone/phoned/registry_store.h"
#include "phone/phoned/server.h"
#include "phone/phoned/shell.h"
#include "phone/phoned/trace.h"
#include "phone/phoned/window_post.h"
#include "platform/kernel/device_clock.h"
#include "platform/outlook/recurrence.h"
#include "platform/shell/shell.h"

namespace families {
namespace {

constexpr const char16_t* kTasksKey = u"System\\State\\Tasks";
constexpr const char16_t* kAppointmentsKey = u"System\\State\\Appointments";
constexpr const char16_t* kHomeScreenKey = u"System\\State\\Appointments\\HomeScreen";
constexpr const char16_t* kRemindersKey = u"System\\State\\Shell\\Reminders";
constexpr uint64_t kRenewMs = 60000;
constexpr size_t kMaxTextChars = 4096;
constexpr uint32_t kMaxReminders = 100;

// ---- folder notifications

struct Subscription {
  // Kept so that a client's subscriptions can be dropped when it disconnects.
  uint32_t pid;
  uint32_t hwnd;
  uint32_t folder;
};
// Holds at most one entry for each process, window and folder, since OnSubscribe removes the old
// one before adding.
std::vector<Subscription> g_subscriptions;

void Notify(uint32_t folder, UINT message, uint32_t oid) {
  for (const Subscription& s : g_subscriptions)
    if (s.folder == folder) windows::PostFromDevice(s.hwnd, message, oid, folder);
}

ipc::OutlookSubscribe::Reply OnSubscribe(server::Client& from,
                                         const ipc::OutlookSubscribe::Args& in) {
  if (in.folder != olFolderCalendar && in.folder != olFolderTasks)
    return {.error = ERROR_INVALID_PARAMETER};
  // Removing first keeps a repeated request from doubling the messages. It also makes a request
  // without the REMOTE flag an unsubscribe, as nothing is then added back.
  std::erase_if(g_subscriptions, [&](const Subscription& s) {
    return s.pid == from.process_id && s.hwnd == in.hwnd && s.folder == in.folder;
  });
  if (in.flags & PIMFOLDERNOTIFICATION_REMOTE)
    g_subscriptions.push_back({from.process_id, in.hwnd, in.folder});
  return {};
}

// ---- what the device keeps for others

struct Derived {
  uint32_t active_tasks = 0;
  uint32_t due_today = 0;
  uint32_t current_appointments = 0;
  std::u16string next_subject;
  // Covers each field, so a new one takes part in WriteDerived's comparison by itself, but its
  // registry write must be added there by hand.
  bool operator==(const Derived&) const = default;
};
// Empty until the first write, so the first comparison always differs and the registry is filled
// at start.
std::optional<Derived> g_written;

Derived Compute() {
  Derived d;
  // The time is read once, so all the counts describe the same moment.
  uint64_t now = devtime::NowLocal();
  uint64_t midnight = devtime::Midnight(now);
  for (const ipc::Task& t : calstore::Tasks()) {
    if (t.complete) continue;
    ++d.active_tasks;
    // Only a due time of exactly today's midnight counts. An overdue task, or one due at another
    // hour, adds to the active count alone.
    if (t.due == midnight) ++d.due_today;
  }
  std::optional<outlook::Occurrence> next;
  for (const ipc::Appointment& a : calstore::Appointments()) {
    outlook::Series series{a.start, a.end, a.recurring, a.recurrence, a.until};
    // The span asked for runs from now to the coming midnight, so an occurrence that began earlier
    // is taken as under way without looking at its end here. At 10:00, occurrences starting at
    // 9:30, 11:00 and 14:00 give a count of 1 and the subject of the one at 11:00.
    for (const outlook::Occurrence& o :
         outlook::Occurrences(series, now, midnight + devtime::kTicksPerDay)) {
      if (o.start <= now) ++d.current_appointments;
      // The strict comparison keeps the first found when two start together, which is the lower
      // oid, as the store lists by oid.
      if (o.start > now && (!next || o.start < next->start)) {
        next = o;
        d.next_subject = a.subject;
      }
    }
  }
  return d;
}

void WriteDerived() {
  Derived d = Compute();
  // Most minutes change nothing, and leaving early then spares those who watch these values a
  // needless write.
  if (g_written == d) return;
  registry::SetDword(regstore::kCurrentUser, kTasksKey, u"Active", d.active_tasks);
  registry::SetDword(regstore::kCurrentUser, kTasksKey, u"Due Today", d.due_today);
  registry::SetDword(regstore::kCurrentUser, kAppointmentsKey, u"Current", d.current_appointments);
  registry::SetString(regstore::kCurrentUser, kHomeScreenKey, u"Subject", d.next_subject);
  g_written = d;
}

void Renew() {
  WriteDerived();
  // Each run books the next, so a single call starts an endless chain. A second call from
  // elsewhere would start another beside it; the handlers therefore call WriteDerived instead.
  server::At(device_clock::NowMs() + kRenewMs, Renew);
}

// ---- the programs' requests

bool g_store_open = false;

ipc::OutlookAppointments::Reply OnAppointments(server::Client&,
                                               const ipc::OutlookAppointments::Args&) {
  // An error rather than an empty list lets the program tell a store that did not open from a
  // calendar with no items.
  if (!g_store_open) return {.error = ERROR_NOT_READY};
  return {.appointments = calstore::Appointments()};
}

ipc::OutlookTasks::Reply OnTasks(server::Client&, const ipc::OutlookTasks::Args&) {
  if (!g_store_open) return {.error = ERROR_NOT_READY};
  return {.tasks = calstore::Tasks()};
}

// ---- the user (the phone command)

bool Bounded(const std::u16string& text) { return text.size() <= kMaxTextChars; }

uint32_t CheckAppointment(const ipc::Appointment& a) {
  // An appointment may end at the moment it starts. The pattern is checked only for a recurring
  // one, and an `until` of 0 means no last day and skips its check; any other must not lie before
  // the start.
  if (!Bounded(a.subject) || !Bounded(a.location) || !Bounded(a.body) || a.end < a.start ||
      (a.recurring && !outlook::KnownPattern(a.recurrence)) || (a.until && a.until < a.start))
    return ERROR_INVALID_PARAMETER;
  return 0;
}

ipc::AppointmentAdd::Reply OnAppointmentAdd(server::Client&, const ipc::AppointmentAdd::Args& in) {
  if (uint32_t error = CheckAppointment(in.appointment)) return {.error = error};
  uint32_t oid = calstore::AddAppointment(in.appointment);
  // Oid 0 is the store's sign that nothing was added.
  if (!oid) return {.error = ERROR_NOT_READY};
  trace::Write("outlook", trace::Json()
                              .Str("op", "add")
                              .Num("folder", olFolderCalendar)
                              .Num("oid", oid)
                              .Str("start", devtime::Iso(in.appointment.start))
                              .Str("end", devtime::Iso(in.appointment.end))
                              .Bool("recurring", in.appointment.recurring));
  // The registry is renewed before the windows are told, so a program that reads these values on
  // receiving the message finds the new ones. OnTaskAdd and OnChange keep the same order.
  WriteDerived();
  Notify(olFolderCalendar, outlook::kItemCreatedRemote, oid);
  return {.oid = oid};
}

ipc::TaskAdd::Reply OnTaskAdd(server::Client&, const ipc::TaskAdd::Args& in) {
  if (!Bounded(in.task.subject) || in.task.importance > olImportanceHigh)
    return {.error = ERROR_INVALID_PARAMETER};
  uint32_t oid = calstore::AddTask(in.task);
  if (!oid) return {.error = ERROR_NOT_READY};
  trace::Write("outlook", trace::Json()
                              .Str("op", "add")
                              .Num("folder", olFolderTasks)
                              .Num("oid", oid)
                              .Str("due", devtime::Iso(in.task.due)));
  WriteDerived();
  Notify(olFolderTasks, outlook::kItemCreatedRemote, oid);
  return {.oid = oid};
}

ipc::OutlookChange::Reply OnChange(server::Client&, const ipc::OutlookChange::Args& in) {
  bool done = false;
  // An appointment can only be removed, not completed. That request, an unknown folder and an oid
  // that matches nothing all leave `done` false and are answered with ERROR_NOT_FOUND.
  if (in.folder == olFolderCalendar && in.remove)
    done = calstore::RemoveAppointment(in.oid);
  else if (in.folder == olFolderTasks)
    done = in.remove ? calstore::RemoveTask(in.oid) : calstore::CompleteTask(in.oid);
  if (!done) return {.error = ERROR_NOT_FOUND};
  trace::Write("outlook", trace::Json()
                              .Str("op", in.remove ? "delete" : "complete")
                              .Num("folder", in.folder)
                              .Num("oid", in.oid));
  WriteDerived();
  Notify(in.folder, in.remove ? outlook::kItemDeletedRemote : outlook::kItemChangedRemote, in.oid);
  return {};
}

// ---- the shell's reminders: a subkey each, and "Active" naming the one shown

std::vector<std::u16string> ReminderNames() {
  std::vector<std::u16string> names;
  uint64_t key = 0;
  bool created = false;
  // The key is opened without creating it; a nonzero result, such as for a missing key, gives an
  // empty list.
  if (regstore::OpenKey(regstore::kCurrentUser, kRemindersKey, false, &key, &created)) return names;
  std::u16string name;
  for (uint32_t i = 0; regstore::EnumKey(key, i, &name) == ERROR_SUCCESS; ++i)
    names.push_back(name);
  return names;
}

std::u16string FreeReminderName(const std::vector<std::u16string>& taken) {
  // Takes the lowest free number: with Reminder1 and Reminder3 taken the answer is Reminder2. The
  // loop ends because the list is finite.
  for (uint32_t n = 1;; ++n) {
    std::string digits = std::to_string(n);
    std::u16string name = u"Reminder" + std::u16string(digits.begin(), digits.end());
    if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
  }
}

// The number of a reminder the shell named ("Reminder7"), which its notification carries; 0 for
// another name.
uint32_t ReminderNumber(const std::u16string& name) {
  constexpr std::u16string_view kPrefix = u"Reminder";
  // A name shorter than the prefix fails the comparison. At most six digits may follow, so the
  // number stays below 1000000 and cannot overflow; the bare prefix gives 0.
  if (name.compare(0, kPrefix.size(), kPrefix) != 0 || name.size() > kPrefix.size() + 6) return 0;
  uint32_t number = 0;
  for (size_t i = kPrefix.size(); i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return 0;
    number = number * 10 + uint32_t(name[i] - u'0');
  }
  return number;
}

ipc::ReminderAdd::Reply OnReminderAdd(server::Client&, const ipc::ReminderAdd::Args& in) {
  if (!Bounded(in.time) || !Bounded(in.location) || !Bounded(in.description))
    return {.error = ERROR_INVALID_PARAMETER};
  // Read before anything is written, as writing the values below makes the new subkey.
  std::vector<std::u16string> taken = ReminderNames();
  if (taken.size() >= kMaxReminders) return {.error = ERROR_NOT_ENOUGH_MEMORY};
  std::u16string name = FreeReminderName(taken);
  std::u16string key = std::u16string(kRemindersKey) + u"\\" + name;
  registry::SetString(regstore::kCurrentUser, key, u"Time", in.time);
  registry::SetString(regstore::kCurrentUser, key, u"Location", in.location);
  registry::SetString(regstore::kCurrentUser, key, u"Description", in.description);
  // Set last, so whoever follows "Active" to the subkey finds its values already there.
  registry::SetString(regstore::kCurrentUser, kRemindersKey, u"Active", name);
  trace::Write("reminder", trace::Json().Str("op", "add").WStr("name", name));
  // The reminder stays in the registry even when its class shows no bubble.
  if (noteclass::Options(noteclass::Class::Reminder) & noteclass::kBubble) {
    shell::Notification note;
    note.class_id = noteclass::Id(noteclass::Class::Reminder);
    // The id is worked out from the name, which lets Dismiss find the same notification later
    // without keeping a table.
    note.id = ReminderNumber(name);
    note.priority = SHNP_INFORM;
    note.title = u"Reminder";
    note.html = in.location;
    shell::AddNotification(note);
  }
  return {.name = name};
}

void Dismiss(const std::u16string& name) {
  registry::DeleteKey(regstore::kCurrentUser, std::u16string(kRemindersKey) + u"\\" + name);
  shell::RemoveNotification(noteclass::Id(noteclass::Class::Reminder), ReminderNumber(name));
  trace::Write("reminder", trace::Json().Str("op", "dismiss").WStr("name", name));
}

ipc::ReminderDismiss::Reply OnReminderDismiss(server::Client&,
                                              const ipc::ReminderDismiss::Args& in) {
  std::vector<std::u16string> names = ReminderNames();
  // An empty name stands for all reminders and is accepted even when there are none.
  if (!in.name.empty() && std::find(names.begin(), names.end(), in.name) == names.end())
    return {.error = ERROR_NOT_FOUND};
  // Dismiss deletes subkeys, so the loop goes over names copied beforehand; deleting during the
  // enumeration would shift its indexes.
  for (const std::u16string& name : names)
    if (in.name.empty() || name == in.name) Dismiss(name);
  // Listed afresh so that "Active" can name only a reminder that remains, the last one listed, or
  // be empty when none does.
  names = ReminderNames();
  registry::SetString(regstore::kCurrentUser, kRemindersKey, u"Active",
                      names.empty() ? u"" : names.back());
  return {};
}

// Makes the key at start, so it exists before the first reminder; the two results are not needed.
void MakeRemindersKey() {
  uint64_t key = 0;
  bool created = false;
  regstore::OpenKey(regstore::kCurrentUser, kRemindersKey, true, &key, &created);
}

}  // namespace

void InitCalendar() {
  // Opened before Renew, which reads the items. A failure does not stop the rest: the handlers are
  // still registered, and reminders work without the store because they live in the registry.
  g_store_open = calstore::Open();
  MakeRemindersKey();
  server::Handle<ipc::OutlookAppointments>(OnAppointments);
  server::Handle<ipc::OutlookTasks>(OnTasks);
  server::Handle<ipc::OutlookSubscribe>(OnSubscribe);
  server::Handle<ipc::AppointmentAdd>(OnAppointmentAdd);
  server::Handle<ipc::TaskAdd>(OnTaskAdd);
  server::Handle<ipc::OutlookChange>(OnChange);
  server::Handle<ipc::ReminderAdd>(OnReminderAdd);
  server::Handle<ipc::ReminderDismiss>(OnReminderDismiss);
  server::OnDisconnect([](server::Client& c) {
    std::erase_if(g_subscriptions, [&](const Subscription& s) { return s.pid == c.process_id; });
  });
  // Writes the first values at once and starts the renewal each minute.
  Renew();
}

}  // namespace families
