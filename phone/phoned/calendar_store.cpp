/*
 * Keeps appointments and tasks in two SQLite tables and turns their rows into the ipc structs and
 * back. Open must succeed first: until then the lists come back empty, and adding, removing or
 * completing reports failure without running its statement. An add returns the new row's oid or 0,
 * while removing and completing tell whether a row was touched. Telling subscribers and renewing
 * derived values is left to the caller.
 */
#include "phone/phoned/calendar_store.h"

#include "phone/phoned/data_db.h"

namespace calstore {
namespace {

// AUTOINCREMENT keeps the oid of a deleted row from being given out again, and it also makes
// SQLite create the sqlite_sequence table that the seeding below writes to.
constexpr const char* kSchema = R"(
  CREATE TABLE IF NOT EXISTS appointments(
    oid INTEGER PRIMARY KEY AUTOINCREMENT,
    subject BLOB NOT NULL,
    location BLOB NOT NULL,
    body BLOB NOT NULL,
    start INTEGER NOT NULL,
    finish INTEGER NOT NULL,
    all_day INTEGER NOT NULL,
    reminder_set INTEGER NOT NULL,
    recurring INTEGER NOT NULL,
    recurrence INTEGER NOT NULL,
    until INTEGER NOT NULL);
  CREATE TABLE IF NOT EXISTS tasks(
    oid INTEGER PRIMARY KEY AUTOINCREMENT,
    subject BLOB NOT NULL,
    due INTEGER NOT NULL,
    importance INTEGER NOT NULL,
    complete INTEGER NOT NULL);
)";

// Item oids of each folder start apart from the other folders' (and the contacts').
constexpr int64_t kFirstAppointmentOid = 0x00200001;
// The two starts are 0x100000 apart, which leaves room for 1048576 appointment oids before the
// ranges would meet.
constexpr int64_t kFirstTaskOid = 0x00300001;

bool g_open = false;

// The first oid of a table: `seed` is its sequence's row, made only once.
void Seed(const char* seed, int64_t first) { datadb::Statement(seed).Int(1, first - 1).Run(); }

// The sequence holds the last oid used, so Seed binds one less than the first wanted: 0x00200000
// makes the first appointment 0x00200001. On later starts the row exists and the count goes on
// from where it was.
constexpr const char* kSeedAppointments =
    "INSERT INTO sqlite_sequence(name, seq) SELECT 'appointments', ? "
    "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'appointments')";
constexpr const char* kSeedTasks =
    "INSERT INTO sqlite_sequence(name, seq) SELECT 'tasks', ? "
    "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'tasks')";

// SQLite keeps the last row id for the connection, so this must directly follow the insert. The
// seeded oids start far above 0, which leaves 0 free to mean failure.
uint32_t Inserted(bool ran) { return ran ? uint32_t(sqlite3_last_insert_rowid(datadb::Db())) : 0; }

// The statement's first parameter must be the oid. As the primary key it matches one row or none,
// so a missing item gives false.
bool Changed(datadb::Statement& s, uint32_t oid) {
  return g_open && s.Int(1, oid).Run() && sqlite3_changes(datadb::Db()) == 1;
}

}  // namespace

bool Open() {
  g_open = datadb::Schema("calendar", kSchema);
  if (!g_open) return false;
  // Seeding comes after the schema, which brings sqlite_sequence into being, and before any insert
  // can take a low oid.
  Seed(kSeedAppointments, kFirstAppointmentOid);
  Seed(kSeedTasks, kFirstTaskOid);
  return true;
}

std::vector<ipc::Appointment> Appointments() {
  std::vector<ipc::Appointment> out;
  datadb::Statement s(
      "SELECT oid, subject, location, body, start, finish, all_day, reminder_set, recurring, "
      "recurrence, until FROM appointments ORDER BY oid");
  // The column numbers follow the SELECT and the braces follow the struct's field order, so all
  // three must change together.
  while (g_open && s.Row())
    out.push_back({uint32_t(s.ColumnInt(0)), s.ColumnText(1), s.ColumnText(2), s.ColumnText(3),
                   uint64_t(s.ColumnInt(4)), uint64_t(s.ColumnInt(5)), s.ColumnInt(6) != 0,
                   s.ColumnInt(7) != 0, s.ColumnInt(8) != 0, uint32_t(s.ColumnInt(9)),
                   uint64_t(s.ColumnInt(10))});
  return out;
}

std::vector<ipc::Task> Tasks() {
  std::vector<ipc::Task> out;
  datadb::Statement s("SELECT oid, subject, due, importance, complete FROM tasks ORDER BY oid");
  while (g_open && s.Row())
    out.push_back({uint32_t(s.ColumnInt(0)), s.ColumnText(1), uint64_t(s.ColumnInt(2)),
                   uint32_t(s.ColumnInt(3)), s.ColumnInt(4) != 0});
  return out;
}

uint32_t AddAppointment(const ipc::Appointment& a) {
  datadb::Statement s(
      "INSERT INTO appointments(subject, location, body, start, finish, all_day, reminder_set, "
      "recurring, recurrence, until) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  s.Text(1, a.subject).Text(2, a.location).Text(3, a.body).Int(4, int64_t(a.start));
  s.Int(5, int64_t(a.end)).Int(6, a.all_day).Int(7, a.reminder_set).Int(8, a.recurring);
  s.Int(9, a.recurrence).Int(10, int64_t(a.until));
  return Inserted(g_open && s.Run());
}

uint32_t AddTask(const ipc::Task& t) {
  datadb::Statement s("INSERT INTO tasks(subject, due, importance, complete) VALUES (?, ?, ?, ?)");
  s.Text(1, t.subject).Int(2, int64_t(t.due)).Int(3, t.importance).Int(4, t.complete);
  return Inserted(g_open && s.Run());
}

bool RemoveAppointment(uint32_t oid) {
  datadb::Statement s("DELETE FROM appointments WHERE oid = ?");
  return Changed(s, oid);
}

bool RemoveTask(uint32_t oid) {
  datadb::Statement s("DELETE FROM tasks WHERE oid = ?");
  return Changed(s, oid);
}

bool CompleteTask(uint32_t oid) {
  // SQLite counts a matched row even when its value stays the same, so completing a finished task
  // again still succeeds.
  datadb::Statement s("UPDATE tasks SET complete = 1 WHERE oid = ?");
  return Changed(s, oid);
}

}  // namespace calstore
