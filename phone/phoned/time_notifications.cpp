// The user notification database: time notifications, kept in the phone's database so that they
// outlive a boot. At its start in local time a notification sets the named event its application
// names ("\\.\Notifications\NamedEvents\NAME"), or starts the program at that device path with its
// arguments; then it leaves the database. One that came due while the device was off fires at
// boot. Handles are numbers well above a program's kernel handles.
#include <string>
#include <vector>

#include "phone/phoned/data_db.h"
#include "phone/phoned/device_time.h"
#include "phone/phoned/named.h"
#include "phone/phoned/process.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/kernel/device_clock.h"
#include "platform/notify/notify.h"

namespace families {
namespace {

// AUTOINCREMENT makes SQLite remember the highest handle given out in its sqlite_sequence table,
// so a handle does not come back after its row is deleted. A program that still holds an old
// handle therefore cannot reach a newer notification with it.
constexpr const char* kSchema = R"(
  CREATE TABLE IF NOT EXISTS time_notifications(
    handle INTEGER PRIMARY KEY AUTOINCREMENT,
    type INTEGER NOT NULL,
    application BLOB NOT NULL,
    arguments BLOB NOT NULL,
    start INTEGER NOT NULL,
    finish INTEGER NOT NULL,
    owner INTEGER NOT NULL);
)";
constexpr int64_t kFirstHandle = 0x4E000001;
constexpr size_t kMaxApplicationChars = 260 + 32;  // a path, or the prefix and an event name
constexpr size_t kMaxArgumentChars = 1024;
constexpr uint64_t kCheckMs = 1000;  // also notices a change of the wall clock
constexpr std::u16string_view kNamedEventPrefix = NOTIFICATION_NAMED_EVENT_PREFIX;

bool g_open = false;
uint64_t g_exact_generation = 0;  // an exact check armed for an older schedule does nothing

// Reads by position: columns count from 0 and must stay in the order in which kColumns selects
// them.
ipc::TimeNotification NoteOf(datadb::Statement& s) {
  return ipc::TimeNotification{
      uint32_t(s.ColumnInt(0)), uint32_t(s.ColumnInt(1)), s.ColumnText(2),         s.ColumnText(3),
      uint64_t(s.ColumnInt(4)), uint64_t(s.ColumnInt(5)), uint32_t(s.ColumnInt(6))};
}

constexpr const char* kColumns =
    "SELECT handle, type, application, arguments, start, finish, owner FROM time_notifications ";

// Runs kColumns with the given tail; bound is for the tail's placeholder, if it has one. The rows
// are copied out before returning, so FireDue can delete from the table while it walks the result.
// With the database not open the list is empty.
std::vector<ipc::TimeNotification> Notes(const char* where_order, int64_t bound = 0) {
  std::vector<ipc::TimeNotification> out;
  datadb::Statement s((std::string(kColumns) + where_order).c_str());
  s.Int(1, bound);
  while (g_open && s.Row()) out.push_back(NoteOf(s));
  return out;
}

// True just when one row went away. FireDue relies on that: a handle that is already gone deletes
// nothing, gives false and does not fire.
bool Remove(uint32_t handle) {
  datadb::Statement s("DELETE FROM time_notifications WHERE handle = ?");
  return g_open && s.Int(1, handle).Run() && sqlite3_changes(datadb::Db()) == 1;
}

// The text after the event prefix is the event's name; any other application is started as a
// program. A failed start is traced and reported but not tried again, since FireDue has already
// removed the row.
void Fire(const ipc::TimeNotification& note) {
  trace::Json line;
  line.Str("op", "fire").Num("handle", note.handle).WStr("application", note.application);
  std::u16string_view app = note.application;
  if (app.substr(0, kNamedEventPrefix.size()) == kNamedEventPrefix) {
    line.Bool("set", named::SetEvent(std::u16string(app.substr(kNamedEventPrefix.size()))));
  } else {
    uint32_t pid = 0;
    uint32_t error = StartProgram(note.application, note.arguments, 1, 0, &pid);
    if (error) {
      line.Num("failed", error);
      std::fprintf(stderr, "phoned: time notification %u: cannot start %s (error %u)\n",
                   note.handle, trace::Utf8(note.application).c_str(), error);
    }
  }
  trace::Write("timenote", line);
}

void ArmExactCheck();

// Every notification that is due, earliest first; each leaves the database before it acts.
void FireDue() {
  for (const ipc::TimeNotification& note :
       Notes("WHERE start <= ? ORDER BY start, handle", int64_t(devtime::NowLocal()))) {
    if (Remove(note.handle)) Fire(note);
  }
  ArmExactCheck();
}

// Schedules FireDue for the earliest start. Raising the generation turns a check armed before into
// one that returns at once, so nothing has to be cancelled. An empty table arms nothing.
void ArmExactCheck() {
  uint64_t generation = ++g_exact_generation;
  std::vector<ipc::TimeNotification> next = Notes("ORDER BY start LIMIT 1");
  if (next.empty()) return;
  uint64_t now = devtime::NowLocal();
  // The division rounds down, so 1 ms is added to avoid waking before the start: 2.5 ms away gives
  // 2 + 1 = 3 ms. A start already reached gives 0, which also keeps the unsigned subtraction from
  // wrapping.
  uint64_t wait_ms = next[0].start > now ? (next[0].start - now) / devtime::kTicksPerMs + 1 : 0;
  server::At(device_clock::NowMs() + wait_ms, [generation] {
    if (generation == g_exact_generation) FireDue();
  });
}

// Puts itself back on the loop after each run. An exact check's wait is fixed when it is armed, so
// this poll is what catches a wall clock that was set forward in between.
void Poll() {
  FireDue();
  server::At(device_clock::NowMs() + kCheckMs, Poll);
}

// Lengths count UTF-16 units, and a length equal to its limit passes. An embedded zero is refused
// because zero-terminated readers would see a shorter string.
uint32_t Check(const ipc::TimeNotification& note) {
  if (note.type != CNT_TIME || note.application.empty() ||
      note.application.size() > kMaxApplicationChars || note.arguments.size() > kMaxArgumentChars ||
      note.application.find(u'\0') != std::u16string::npos ||
      note.arguments.find(u'\0') != std::u16string::npos)
    return ERROR_INVALID_PARAMETER;
  return 0;
}

void TraceSet(const char* op, const ipc::TimeNotification& note) {
  trace::Write("timenote", trace::Json()
                               .Str("op", op)
                               .Num("handle", note.handle)
                               .WStr("application", note.application)
                               .Str("start", devtime::Iso(note.start))
                               .Num("owner", note.owner));
}

// A handle of 0 inserts a new notification; another value replaces that row, which keeps its
// handle.
ipc::TimeNoteSet::Reply OnSet(server::Client& from, const ipc::TimeNoteSet::Args& in) {
  if (!g_open) return {.error = ERROR_NOT_READY};
  if (uint32_t error = Check(in.note)) return {.error = error};
  ipc::TimeNotification note = in.note;
  // The owner comes from the connection, whatever the request says; a tool's notification gets 0.
  note.owner = from.is_tool ? 0 : from.process_id;
  if (in.handle) {
    datadb::Statement s(
        "UPDATE time_notifications SET type = ?, application = ?, arguments = ?, start = ?, "
        "finish = ?, owner = ? WHERE handle = ?");
    s.Int(1, note.type).Text(2, note.application).Text(3, note.arguments);
    s.Int(4, int64_t(note.start)).Int(5, int64_t(note.end)).Int(6, note.owner).Int(7, in.handle);
    // An UPDATE that matches no row still succeeds in SQLite, so the count of changed rows is what
    // reveals an unknown handle.
    if (!s.Run() || sqlite3_changes(datadb::Db()) != 1) return {.error = ERROR_INVALID_HANDLE};
    note.handle = in.handle;
  } else {
    datadb::Statement s(
        "INSERT INTO time_notifications(type, application, arguments, start, finish, owner) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    s.Int(1, note.type).Text(2, note.application).Text(3, note.arguments);
    s.Int(4, int64_t(note.start)).Int(5, int64_t(note.end)).Int(6, note.owner);
    if (!s.Run()) return {.error = ERROR_GEN_FAILURE};
    // An INTEGER PRIMARY KEY is the rowid itself, so the last rowid is the new handle.
    note.handle = uint32_t(sqlite3_last_insert_rowid(datadb::Db()));
  }
  TraceSet(in.handle ? "replace" : "set", note);
  // The earliest start may have changed in either direction, so the exact check is armed anew.
  ArmExactCheck();
  return {.handle = note.handle};
}

// The armed check is left alone: if it was for this notification, it finds nothing due and arms
// for the next one.
ipc::TimeNoteClear::Reply OnClear(server::Client&, const ipc::TimeNoteClear::Args& in) {
  if (!Remove(in.handle)) return {.error = ERROR_NOT_FOUND};
  trace::Write("timenote", trace::Json().Str("op", "clear").Num("handle", in.handle));
  return {};
}

ipc::TimeNoteHandles::Reply OnHandles(server::Client&, const ipc::TimeNoteHandles::Args&) {
  if (!g_open) return {.error = ERROR_NOT_READY};
  ipc::TimeNoteHandles::Reply reply;
  for (const ipc::TimeNotification& note : Notes("ORDER BY handle"))
    reply.handles.push_back(note.handle);
  return reply;
}

ipc::TimeNoteGet::Reply OnGet(server::Client&, const ipc::TimeNoteGet::Args& in) {
  std::vector<ipc::TimeNotification> found = Notes("WHERE handle = ?", in.handle);
  if (found.empty()) return {.error = ERROR_NOT_FOUND};
  return {.note = found[0]};
}

ipc::TimeNoteList::Reply OnList(server::Client&, const ipc::TimeNoteList::Args&) {
  std::string json = "[";
  for (const ipc::TimeNotification& note : Notes("ORDER BY start, handle")) {
    trace::Json j;
    j.Str("type", "time").Num("handle", note.handle).WStr("application", note.application);
    j.WStr("arguments", note.arguments).Str("start", devtime::Iso(note.start));
    j.Num("owner", note.owner);
    if (json.size() > 1) json += ',';
    json += '{';
    json += j.members();
    json += '}';
  }
  return {.json = json + "]"};
}

}  // namespace

void InitTimeNotifications() {
  g_open = datadb::Schema("notification", kSchema);
  if (g_open) {
    // Makes the first handle 0x4E000001, since SQLite gives out the stored number plus one.
    // sqlite_sequence has no unique key, so NOT EXISTS, rather than OR IGNORE, keeps a later boot
    // from adding a second row.
    datadb::Statement seed(
        "INSERT OR IGNORE INTO sqlite_sequence(name, seq) SELECT 'time_notifications', ? "
        "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'time_notifications')");
    seed.Int(1, kFirstHandle - 1).Run();
  }
  server::Handle<ipc::TimeNoteSet>(OnSet);
  server::Handle<ipc::TimeNoteClear>(OnClear);
  server::Handle<ipc::TimeNoteHandles>(OnHandles);
  server::Handle<ipc::TimeNoteGet>(OnGet);
  server::Handle<ipc::TimeNoteList>(OnList);
  server::At(0, Poll);
}

}  // namespace families
