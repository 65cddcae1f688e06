/*
 * Keeps message stores and their messages in SQLite tables, reached through datadb statements.
 * Open comes first: it creates the tables and sets the flag without which the other calls return
 * an empty result, 0 or false. Queries turn rows into structs through two shared converters, which
 * read columns by position.
 */
#include "phone/phoned/message_store.h"

#include "phone/phoned/data_db.h"
#include "platform/messaging/mapi.h"

namespace msgstore {
namespace {

// AUTOINCREMENT never hands out a deleted row's id again, so an old id cannot come to mean another
// message. Ids start at 1, which leaves 0 free to mean failure.
constexpr const char* kSchema = R"(
  CREATE TABLE IF NOT EXISTS message_stores(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name BLOB NOT NULL UNIQUE,
    kind INTEGER NOT NULL);
  CREATE TABLE IF NOT EXISTS messages(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    store INTEGER NOT NULL REFERENCES message_stores(id),
    sender_name BLOB NOT NULL,
    sender_address BLOB NOT NULL,
    subject BLOB NOT NULL,
    delivered INTEGER NOT NULL,
    flags INTEGER NOT NULL);
  CREATE INDEX IF NOT EXISTS messages_by_store ON messages(store);
)";

// MessageOf reads these columns by position, so change both together. The trailing space lets
// callers append their WHERE.
constexpr const char* kMessageColumns =
    "SELECT id, store, sender_name, sender_address, subject, delivered, flags FROM messages ";

bool g_open = false;

// Result columns count from 0, while bound parameters count from 1.
Store StoreOf(datadb::Statement& s) {
  return Store{uint32_t(s.ColumnInt(0)), s.ColumnText(1), ipc::MessageKind(s.ColumnInt(2))};
}

Message MessageOf(datadb::Statement& s) {
  return Message{uint32_t(s.ColumnInt(0)), uint32_t(s.ColumnInt(1)), s.ColumnText(2),
                 s.ColumnText(3),          s.ColumnText(4),          uint64_t(s.ColumnInt(5)),
                 uint32_t(s.ColumnInt(6))};
}

}  // namespace

bool Open() {
  g_open = datadb::Schema("message", kSchema);
  return g_open;
}

std::vector<Store> Stores() {
  std::vector<Store> out;
  datadb::Statement s("SELECT id, name, kind FROM message_stores ORDER BY id");
  while (g_open && s.Row()) out.push_back(StoreOf(s));
  return out;
}

std::optional<Store> FindStore(uint32_t id) {
  datadb::Statement s("SELECT id, name, kind FROM message_stores WHERE id = ?");
  if (!g_open || !s.Int(1, id).Row()) return std::nullopt;
  return StoreOf(s);
}

// A store that already exists keeps its kind, even when the caller passes a different one.
uint32_t StoreNamed(const std::u16string& name, ipc::MessageKind kind) {
  if (!g_open) return 0;
  datadb::Statement find("SELECT id FROM message_stores WHERE name = ?");
  if (find.Text(1, name).Row()) return uint32_t(find.ColumnInt(0));
  datadb::Statement add("INSERT INTO message_stores(name, kind) VALUES (?, ?)");
  if (!add.Text(1, name).Int(2, int64_t(kind)).Run()) return 0;
  return uint32_t(sqlite3_last_insert_rowid(datadb::Db()));
}

// The id in the passed message is ignored; the database assigns one.
uint32_t Add(const Message& m) {
  datadb::Statement s(
      "INSERT INTO messages(store, sender_name, sender_address, subject, delivered, flags) "
      "VALUES (?, ?, ?, ?, ?, ?)");
  s.Int(1, m.store).Text(2, m.sender_name).Text(3, m.sender_address).Text(4, m.subject);
  s.Int(5, int64_t(m.delivered)).Int(6, m.flags);
  if (!g_open || !s.Run()) return 0;
  // The last row id belongs to the connection, so read it before anything else inserts there.
  return uint32_t(sqlite3_last_insert_rowid(datadb::Db()));
}

std::vector<Message> InStore(uint32_t store) {
  std::vector<Message> out;
  datadb::Statement s((std::string(kMessageColumns) + "WHERE store = ? ORDER BY id").c_str());
  s.Int(1, store);
  while (g_open && s.Row()) out.push_back(MessageOf(s));
  return out;
}

std::optional<Message> Find(uint32_t id) {
  datadb::Statement s((std::string(kMessageColumns) + "WHERE id = ?").c_str());
  if (!g_open || !s.Int(1, id).Row()) return std::nullopt;
  return MessageOf(s);
}

bool SetFlags(uint32_t id, uint32_t flags) {
  datadb::Statement s("UPDATE messages SET flags = ? WHERE id = ?");
  // An UPDATE that matches no row still succeeds; the change count is what exposes an unknown id.
  // The new flags replace the old ones whole, so callers must include the bits they want kept.
  return g_open && s.Int(1, flags).Int(2, id).Run() && sqlite3_changes(datadb::Db()) == 1;
}

uint32_t UnreadCount(ipc::MessageKind kind, const std::u16string& except) {
  datadb::Statement s(
      "SELECT count(*) FROM messages JOIN message_stores ON messages.store = message_stores.id "
      "WHERE kind = ?1 AND (flags & ?2) = 0 AND (length(?3) = 0 OR name <> ?3)");
  // The third value is bound once but used twice in the query, hence the numbered parameters.
  s.Int(1, int64_t(kind)).Int(2, MSGFLAG_READ).Text(3, except);
  return g_open && s.Row() ? uint32_t(s.ColumnInt(0)) : 0;
}

std::vector<Message> Unread(ipc::MessageKind kind) {
  std::vector<Message> out;
  datadb::Statement s(
      (std::string(kMessageColumns) +
       "WHERE (flags & ?) = 0 AND (? OR store IN (SELECT id FROM message_stores WHERE kind = ?)) "
       "ORDER BY id")
          .c_str());
  // For All the second parameter is 1, which makes the OR true for every store whatever the third
  // holds. For Sms it is 0, and the subquery on kind decides.
  s.Int(1, MSGFLAG_READ).Int(2, kind == ipc::MessageKind::All).Int(3, int64_t(kind));
  while (g_open && s.Row()) out.push_back(MessageOf(s));
  return out;
}

}  // namespace msgstore
