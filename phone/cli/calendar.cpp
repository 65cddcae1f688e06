// phone appt add|del, phone task add|done|del, phone reminder add|dismiss: the user of the
// phone's calendar, and the reminders its shell shows. Times are the device's local time:
// YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS.
#include <cstdio>
#include <cstdlib>

#include "phone/cli/cli.h"
#include "platform/base/utf.h"
#include "platform/kernel/time.h"
#include "platform/outlook/folders.h"

namespace cli {
namespace {

// Turns command arguments into calendar, task and reminder requests and prints the id or name that
// comes back. Appt and Task take the operation word off the front and pass the rest to an add
// function or to Change; Reminder handles both its operations itself. Appointment and due times go
// through LocalTicks and then, where whole days are meant, through Midnight, so arithmetic on them
// is in 100 ns ticks. Options are taken out of the arguments before the positional ones are
// counted, so an unknown option left behind ends in the usage message.
constexpr uint64_t kTicksPerDay = 864000000000ull;

// Local FILETIME ticks of a time; false for one that is not a time.
bool LocalTicks(const std::string& text, uint64_t* ticks) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // The widths are maxima and the result is the number of fields read. The final %c catches text
  // after the seconds: it makes the count 7, which is refused below.
  int n = std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%c", &year, &month, &day, &hour,
                      &minute, &second, &tail);
  // Three fields alone would also match 2009-5-1 or a date followed by other text; the length of
  // 10 admits only the full YYYY-MM-DD form.
  bool date_only = n == 3 && text.size() == 10;
  if (!(date_only || n == 5 || n == 6)) return false;
  SYSTEMTIME t{WORD(year), WORD(month), 0, WORD(day), WORD(hour), WORD(minute), WORD(second), 0};
  FILETIME f{};
  // Refuses dates that pass the pattern but don't exist, such as 2009-02-30. The day of week left
  // at 0 above is ignored by this conversion.
  if (!SystemTimeToFileTime(&t, &f)) return false;
  *ticks = uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime;
  return true;
}

// Works by remainder because FILETIME counts from a midnight, 1 January 1601, and these ticks are
// already local time.
uint64_t Midnight(uint64_t ticks) { return ticks - ticks % kTicksPerDay; }

// Base 0 lets an id be typed in decimal or as 0x hex, so 0x10 is 16. Zero and values over 32 bits
// are refused, and *oid is written only on success.
bool Oid(const std::string& text, uint32_t* oid) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v == 0 || v > 0xFFFFFFFFul) return false;
  *oid = uint32_t(v);
  return true;
}

int PrintOid(uint32_t oid) {
  std::printf("{\"oid\":%u}\n", oid);
  return 0;
}

bool Recurrence(const std::string& text, uint32_t* type) {
  if (text == "daily")
    *type = olRecursDaily;
  else if (text == "weekly")
    *type = olRecursWeekly;
  else if (text == "yearly")
    *type = olRecursYearly;
  else
    return false;
  return true;
}

int AddAppointment(Args args) {
  constexpr const char* kUsage =
      "usage: phone appt add START END SUBJECT [--allday] [--location L] [--body B] [--reminder] "
      "[--recur daily|weekly|yearly [--until DATE]]";
  ipc::Appointment a;
  std::string location, body, recur, until;
  a.all_day = TakeFlag(args, "--allday");
  a.reminder_set = TakeFlag(args, "--reminder");
  TakeOption(args, "--location", &location);
  TakeOption(args, "--body", &body);
  a.recurring = TakeOption(args, "--recur", &recur);
  bool has_until = TakeOption(args, "--until", &until);
  // The order matters: each time is parsed into the request as it is checked, and --until is
  // accepted only together with --recur.
  if (args.size() != 3 || !LocalTicks(args[0], &a.start) || !LocalTicks(args[1], &a.end) ||
      (a.recurring && !Recurrence(recur, &a.recurrence)) || (has_until && !a.recurring) ||
      (has_until && !LocalTicks(until, &a.until)))
    return Fail(kUsage);
  if (a.all_day) {  // whole days, the last one included
    a.start = Midnight(a.start);
    // The stored end is exclusive: START 2009-05-01 and END 2009-05-02 run from midnight on the
    // 1st to midnight on the 3rd.
    a.end = Midnight(a.end) + kTicksPerDay;
  }
  // Moves the limit to the last tick of the named day, so that whole day still lies within it.
  // Zero means no limit was given and stays zero.
  if (a.until) a.until = Midnight(a.until) + kTicksPerDay - 1;
  // Compared after the all-day widening, so two times within one day pass in either order with
  // --allday. An equal start and end is accepted.
  if (a.end < a.start) return Fail("appt add: the end is before the start");
  a.subject = utf::ToUtf16(args[2]);
  a.location = utf::ToUtf16(location);
  a.body = utf::ToUtf16(body);
  ipc::AppointmentAdd::Reply reply;
  if (int rc = Ask<ipc::AppointmentAdd>({a}, &reply)) return rc;
  return PrintOid(reply.oid);
}

int AddTask(Args args) {
  ipc::Task t;
  std::string due;
  t.importance = TakeFlag(args, "--important") ? olImportanceHigh : olImportanceNormal;
  bool has_due = TakeOption(args, "--due", &due);
  // Stands unless --due is given, since LocalTicks writes only when it succeeds.
  t.due = outlook::kNoDueDate;
  if (args.size() != 1 || (has_due && !LocalTicks(due, &t.due)))
    return Fail("usage: phone task add SUBJECT [--due DATE] [--important]");
  // A due date has no time of day. The no-date value passes through here too, so it must be a
  // whole number of days to come out unchanged.
  t.due = Midnight(t.due);
  t.subject = utf::ToUtf16(args[0]);
  ipc::TaskAdd::Reply reply;
  if (int rc = Ask<ipc::TaskAdd>({t}, &reply)) return rc;
  return PrintOid(reply.oid);
}

// Shared by del and done: remove true deletes the item, false marks a task as done. The folder
// tells which kind of item the oid belongs to.
int Change(uint32_t folder, const std::string& oid_text, bool remove, const char* usage) {
  uint32_t oid = 0;
  if (!Oid(oid_text, &oid)) return Fail(usage);
  return Ask<ipc::OutlookChange>({folder, oid, remove});
}

}  // namespace

int Appt(Args args) {
  constexpr const char* kUsage = "usage: phone appt add ... | appt del OID";
  if (args.empty()) return Fail(kUsage);
  // Copied, not referenced, because the erase below shifts the next argument into args[0].
  std::string op = args[0];
  args.erase(args.begin());
  if (op == "add") return AddAppointment(args);
  if (op == "del" && args.size() == 1) return Change(olFolderCalendar, args[0], true, kUsage);
  return Fail(kUsage);
}

int Task(Args args) {
  constexpr const char* kUsage = "usage: phone task add ... | task done OID | task del OID";
  if (args.empty()) return Fail(kUsage);
  std::string op = args[0];
  args.erase(args.begin());
  if (op == "add") return AddTask(args);
  if ((op == "done" || op == "del") && args.size() == 1)
    return Change(olFolderTasks, args[0], op == "del", kUsage);
  return Fail(kUsage);
}

int Reminder(Args args) {
  constexpr const char* kUsage =
      "usage: phone reminder add DESCRIPTION [--time T] [--location L] | reminder dismiss [NAME]";
  std::string time, location;
  TakeOption(args, "--time", &time);
  TakeOption(args, "--location", &location);
  // The time is sent as typed; unlike the appointment times it isn't parsed here.
  if (args.size() == 2 && args[0] == "add") {
    ipc::ReminderAdd::Reply reply;
    if (int rc = Ask<ipc::ReminderAdd>(
            {utf::ToUtf16(time), utf::ToUtf16(location), utf::ToUtf16(args[1])}, &reply))
      return rc;
    std::printf("{\"name\":\"%s\"}\n", utf::ToUtf8(reply.name).c_str());
    return 0;
  }
  // Dismiss takes no options, so a time or location given with it leads to the usage message.
  if ((args.size() == 1 || args.size() == 2) && args[0] == "dismiss" && time.empty() &&
      location.empty())
    return Ask<ipc::ReminderDismiss>({args.size() == 2 ? utf::ToUtf16(args[1]) : u""});
  return Fail(kUsage);
}

}  // namespace cli
