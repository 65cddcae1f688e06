/*
 * Keeps contacts, calls and SIM entries in three SQLite tables reached through one shared
 * connection. Open has to succeed before the other functions are used, since it sets that
 * connection, creates missing tables and seeds the contact numbering. Queries then run as
 * short-lived statements, with parameters bound from 1 and columns read from 0. No transaction
 * spans two statements, so AddCall's insert and trim take effect separately.
 */
#include "phone/phoned/pim_store.h"

#include <sqlite3.h>

#include "phone/phoned/sql.h"

namespace pim {
namespace {

sqlite3* g_db = nullptr;

constexpr const char* kSchema = R"(
  PRAGMA journal_mode = WAL;
  PRAGMA synchronous = NORMAL;
  CREATE TABLE IF NOT EXISTS contacts(
    oid INTEGER PRIMARY KEY AUTOINCREMENT,
    file_as BLOB NOT NULL,
    mobile BLOB NOT NULL,
    email BLOB NOT NULL,
    picture BLOB NOT NULL);
  CREATE TABLE IF NOT EXISTS call_log(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    start INTEGER NOT NULL,
    finish INTEGER NOT NULL,
    flags INTEGER NOT NULL,
    number BLOB NOT NULL,
    name BLOB NOT NULL,
    number_tag BLOB NOT NULL);
  CREATE TABLE IF NOT EXISTS sim(
    entry INTEGER PRIMARY KEY,
    number BLOB NOT NULL,
    name BLOB NOT NULL);
)";

struct Statement : sql::Statement {
  explicit Statement(const char* query) : sql::Statement(g_db, query) {}
};

// The oids of contacts start above the ids of other items a program might guess.
constexpr int64_t kFirstOid = 0x00100001;

// Both contact SELECTs must list their columns in this order. Column 4 is length(picture), so a
// lookup reports the size without fetching the image.
Contact ContactOf(Statement& s) {
  return Contact{uint32_t(s.ColumnInt(0)), s.ColumnText(1), s.ColumnText(2), s.ColumnText(3),
                 uint32_t(s.ColumnInt(4))};
}

}  // namespace

bool Open(const std::string& path) {
  if (sqlite3_open(path.c_str(), &g_db) != SQLITE_OK) return false;
  if (sqlite3_exec(g_db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  // AUTOINCREMENT continues from the seq stored in sqlite_sequence. Seeding 0x00100000 gives the
  // first contact 0x00100001; NOT EXISTS keeps a later Open from resetting the counter and adding
  // a second row.
  Statement seed(
      "INSERT OR IGNORE INTO sqlite_sequence(name, seq) "
      "SELECT 'contacts', ? WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence "
      "WHERE name = 'contacts')");
  return seed.Int(1, kFirstOid - 1).Run();
}

// The oid field of the argument is ignored, as SQLite assigns one. A return of 0 means the insert
// failed and can't clash with a seeded oid.
uint32_t AddContact(const Contact& c, const std::vector<uint8_t>& picture) {
  Statement s("INSERT INTO contacts(file_as, mobile, email, picture) VALUES (?, ?, ?, ?)");
  s.Text(1, c.file_as).Text(2, c.mobile).Text(3, c.email).Blob(4, picture.data(), picture.size());
  if (!s.Run()) return 0;
  return uint32_t(sqlite3_last_insert_rowid(g_db));
}

std::vector<Contact> Contacts() {
  std::vector<Contact> out;
  Statement s("SELECT oid, file_as, mobile, email, length(picture) FROM contacts ORDER BY oid");
  while (s.Row()) out.push_back(ContactOf(s));
  return out;
}

std::optional<Contact> FindContact(uint32_t oid) {
  Statement s("SELECT oid, file_as, mobile, email, length(picture) FROM contacts WHERE oid = ?");
  if (!s.Int(1, oid).Row()) return std::nullopt;
  return ContactOf(s);
}

// An unknown oid and an empty stored picture both give an empty vector.
std::vector<uint8_t> ContactPicture(uint32_t oid) {
  Statement s("SELECT picture FROM contacts WHERE oid = ?");
  return s.Int(1, oid).Row() ? s.ColumnBlob(0) : std::vector<uint8_t>();
}

void AddCall(const CallRecord& c) {
  Statement s(
      "INSERT INTO call_log(start, finish, flags, number, name, number_tag) "
      "VALUES (?, ?, ?, ?, ?, ?)");
  s.Int(1, int64_t(c.start)).Int(2, int64_t(c.end)).Int(3, c.flags);
  s.Text(4, c.number).Text(5, c.name).Text(6, c.number_tag).Run();
  // Keeps the highest ids, so age means order of insertion, not start time: with 200 rows stored,
  // call 201 pushes out the lowest id.
  Statement trim(
      "DELETE FROM call_log WHERE id NOT IN "
      "(SELECT id FROM call_log ORDER BY id DESC LIMIT ?)");
  trim.Int(1, int64_t(kCallLogEntries)).Run();
}

std::vector<CallRecord> CallLog() {
  std::vector<CallRecord> out;
  Statement s(
      "SELECT start, finish, flags, number, name, number_tag FROM call_log "
      "ORDER BY id DESC");
  while (s.Row())
    out.push_back(CallRecord{uint64_t(s.ColumnInt(0)), uint64_t(s.ColumnInt(1)),
                             uint32_t(s.ColumnInt(2)), s.ColumnText(3), s.ColumnText(4),
                             s.ColumnText(5)});
  return out;
}

bool StoreSimEntry(uint32_t index, const std::u16string& number, const std::u16string& name) {
  if (index < 1 || index > kSimEntries) return false;
  // REPLACE overwrites an occupied entry, number and name together.
  Statement s("INSERT OR REPLACE INTO sim(entry, number, name) VALUES (?, ?, ?)");
  return s.Int(1, index).Text(2, number).Text(3, name).Run();
}

std::optional<SimEntry> FindSimEntry(uint32_t index) {
  Statement s("SELECT number, name FROM sim WHERE entry = ?");
  if (!s.Int(1, index).Row()) return std::nullopt;
  return SimEntry{s.ColumnText(0), s.ColumnText(1)};
}

uint32_t SimEntriesUsed() {
  Statement s("SELECT count(*) FROM sim");
  return s.Row() ? uint32_t(s.ColumnInt(0)) : 0;
}

// Takes the lowest gap: with 1, 2 and 4 stored it returns 3. Each probe is a separate query, up to
// kSimEntries of them.
uint32_t FirstFreeSimEntry() {
  for (uint32_t i = 1; i <= kSimEntries; ++i)
    if (!FindSimEntry(i)) return i;
  return 0;
}

}  // namespace pim
