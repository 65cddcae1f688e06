/*
 * Keeps a registry in two SQLite tables, keys linked to their parents and values linked to their
 * keys. Open must succeed first: it makes a new file if there is none, checks it and leaves one
 * shared connection for the statements. Callers turn a path into a key id with OpenKey and pass
 * that id to the value and enumeration calls, which check again that the key still exists. Writes
 * read the old state first, so that the observer can be given both sides of the change once it is
 * stored.
 */
#include "phone/phoned/registry_store.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "phone/phoned/sql.h"
#include "platform/base/strings.h"
#include "platform/registry/registry.h"

namespace regstore {
namespace {

// MakeNew borrows this for the unfinished file, so that Statement and Exec work on it too, and
// sets it back to null before Open connects to the finished one.
sqlite3* g_db = nullptr;
Observer g_observer = nullptr;
// Entries stay right because no call renames or moves a key; DeleteKey and Close empty the map. A
// call that renamed keys would have to do the same.
std::map<uint64_t, std::u16string> g_paths;  // display paths of keys looked up, by id

// SQLite holds foreign_keys per connection, so it is set at each Open. DeleteKey relies on it:
// without it the subkeys and values of a deleted key would stay behind as orphans.
constexpr const char* kSettings = R"(
  PRAGMA journal_mode = WAL;
  PRAGMA synchronous = NORMAL;
  PRAGMA foreign_keys = ON;
)";

// AUTOINCREMENT never gives out an id twice, so an id held for a deleted key cannot come to mean a
// newer key. Ids also grow with each insert, which gives the enumerations their order. Folded
// names are blobs and so compare byte by byte.
constexpr const char* kSchema = R"(
  CREATE TABLE keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
    name BLOB NOT NULL,
    folded BLOB NOT NULL);
  CREATE UNIQUE INDEX keys_by_name ON keys(parent, folded);
  CREATE TABLE vals(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
    name BLOB NOT NULL,
    folded BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL);
  CREATE UNIQUE INDEX vals_by_name ON vals(key, folded);
)";

struct Statement : sql::Statement {
  explicit Statement(const char* query) : sql::Statement(g_db, query) {}
};

// A lookup that found its row (ERROR_SUCCESS), found none (`missing`), or could not read the
// database (ERROR_CANTREAD): a damaged page is never taken for a missing key or value.
uint32_t Found(Statement& s, uint32_t missing) {
  if (s.Row()) return ERROR_SUCCESS;
  return s.failed() ? ERROR_CANTREAD : missing;
}

bool Exec(const char* sql) {
  return g_db && sqlite3_exec(g_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A new registry is made whole beside its place and then moved there: a registry.db that exists
// was always a complete registry, so an empty or damaged one is never mistaken for a new one.
bool MakeNew(const std::string& file, std::string* error) {
  std::string temp = file + ".new";
  // A run that ended halfway may have left this file, and its tables would make the schema fail.
  std::remove(temp.c_str());
  bool made = sqlite3_open(temp.c_str(), &g_db) == SQLITE_OK && Exec(kSchema);
  for (auto [id, name] : {std::pair{kCurrentUser, u"HKCU"}, std::pair{kLocalMachine, u"HKLM"}}) {
    Statement s("INSERT INTO keys(id, parent, name, folded) VALUES(?1, NULL, ?2, ?3)");
    made = made && s.Int(1, int64_t(id)).Text(2, name).Text(3, Fold(name)).Run();
  }
  // The message belongs to the connection, so it is copied before the close.
  if (!made) *error = g_db ? sqlite3_errmsg(g_db) : "out of memory";
  sqlite3_close(g_db);
  g_db = nullptr;
  if (made && std::rename(temp.c_str(), file.c_str()) != 0) {
    *error = std::strerror(errno);
    made = false;
  }
  if (!made) std::remove(temp.c_str());
  return made;
}

// The open database passes SQLite's quick check and is a registry: both tables and both hives.
bool Sound(std::string* error) {
  Statement check("PRAGMA quick_check");
  std::vector<std::string> problems;
  // A sound database answers with the single row "ok"; otherwise the rows describe problems, and
  // the first is reported.
  while (check.Row()) {
    std::vector<uint8_t> text = check.ColumnBlob(0);
    problems.emplace_back(text.begin(), text.end());
  }
  if (check.failed() || problems.size() != 1 || problems[0] != "ok") {
    std::string why = check.failed()     ? sqlite3_errmsg(g_db)
                      : problems.empty() ? "no answer"
                                         : problems[0];
    *error = "it is damaged (" + why + ")";
    return false;
  }
  Statement hives(
      "SELECT count(*) FROM sqlite_schema s, keys k WHERE s.name IN ('keys', 'vals') AND s.type = "
      "'table' "
      "AND k.id IN (1, 2) AND k.parent IS NULL");
  // The join pairs each table with each hive, so 2 tables and 2 hives give 4 rows; with one hive
  // gone it gives 2. If the keys table is missing the query itself fails, with the same result.
  if (!hives.Row() || hives.ColumnInt(0) != 4) {
    *error = "it holds no registry (empty, or another kind of database)";
    return false;
  }
  return true;
}

// An empty name passes, so a value may have one; SplitPath refuses it for keys.
bool ValidName(const std::u16string& name) {
  return name.size() <= kRegMaxNameChars && name.find(u'\0') == std::u16string::npos;
}

// Splits a key path; false for an empty component or a bad name. An empty path has no parts.
bool SplitPath(const std::u16string& path, std::vector<std::u16string>* parts) {
  parts->clear();
  if (path.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t end = path.find(u'\\', start);
    std::u16string part = path.substr(start, end == std::u16string::npos ? end : end - start);
    if (part.empty() || !ValidName(part)) return false;
    parts->push_back(part);
    if (end == std::u16string::npos) return true;
    start = end + 1;
  }
}

// *child is written only on success. The path loops rely on this when they pass the same variable
// as parent and result: after a miss it still holds the parent.
uint32_t FindChild(uint64_t parent, const std::u16string& name, uint64_t* child) {
  Statement s("SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
  s.Int(1, int64_t(parent)).Text(2, Fold(name));
  uint32_t error = Found(s, ERROR_FILE_NOT_FOUND);
  if (!error) *child = uint64_t(s.ColumnInt(0));
  return error;
}

bool AddChild(uint64_t parent, const std::u16string& name, uint64_t* child) {
  Statement s("INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)");
  if (!s.Int(1, int64_t(parent)).Text(2, name).Text(3, Fold(name)).Run()) return false;
  *child = uint64_t(sqlite3_last_insert_rowid(g_db));
  return true;
}

// The value's state in *state; ERROR_CANTREAD when it cannot be read.
uint32_t ReadState(uint64_t key, const std::u16string& folded, State* state) {
  Statement s("SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
  s.Int(1, int64_t(key)).Text(2, folded);
  uint32_t error = Found(s, ERROR_FILE_NOT_FOUND);
  if (error == ERROR_CANTREAD) return error;
  *state = error ? State() : State(Value{uint32_t(s.ColumnInt(0)), s.ColumnBlob(1)});
  return ERROR_SUCCESS;
}

void Tell(const std::u16string& key_path, const std::u16string& folded, State before, State after) {
  // Writing the value that is already there is stored but not announced.
  if (g_observer && before != after)
    g_observer(Change{Fold(key_path), folded, std::move(before), std::move(after)});
}

// DWORD data must be exactly 4 bytes and the other accepted types have only an upper limit. The
// bytes of strings are not examined, so a missing terminating zero is stored as given.
bool ValidValue(const Value& v) {
  switch (v.type) {
    case REG_NONE:
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_BINARY:
    case REG_MULTI_SZ:
      return v.data.size() <= kRegMaxValueBytes;
    case REG_DWORD:
      return v.data.size() == 4;
    default:
      return false;
  }
}

// An empty path resolves to the parent itself. *key stays untouched on failure.
uint32_t ResolveKey(uint64_t parent, const std::u16string& path, uint64_t* key) {
  std::vector<std::u16string> parts;
  if (!SplitPath(path, &parts)) return ERROR_INVALID_PARAMETER;
  if (uint32_t error = CheckKey(parent)) return error;
  uint64_t at = parent;
  for (const auto& part : parts)
    if (uint32_t error = FindChild(at, part, &at)) return error;
  *key = at;
  return ERROR_SUCCESS;
}

}  // namespace

std::u16string Fold(const std::u16string& name) {
  std::u16string out = name;
  // The result is stored in the folded columns, so a different folding rule would stop finding
  // names in registries already on disk.
  for (char16_t& c : out) c = towlower(c);
  return out;
}

bool Open(const std::string& file, std::string* error) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    // Only a file that is truly absent leads to a new registry; another failure, such as a denied
    // directory, is reported.
    if (errno != ENOENT) {
      *error = std::strerror(errno);
      return false;
    }
    if (!MakeNew(file, error)) return false;
  }
  // Without SQLITE_OPEN_CREATE, a file that vanished since the check above is an error and not a
  // new empty database.
  if (sqlite3_open_v2(file.c_str(), &g_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    *error = g_db ? sqlite3_errmsg(g_db) : "out of memory";
    // SQLite usually hands back a connection even when opening fails, and it must still be closed.
    Close();
    return false;
  }
  if (!Sound(error) || !Exec(kSettings)) {
    // Sound gives its own reason, so the text is still empty only when the settings failed.
    if (error->empty()) *error = sqlite3_errmsg(g_db);
    Close();
    return false;
  }
  return true;
}

void Close() {
  if (g_db) sqlite3_close(g_db);
  g_db = nullptr;
  g_paths.clear();
}

void SetObserver(Observer observer) { g_observer = observer; }

uint32_t CheckKey(uint64_t key) {
  Statement s("SELECT 1 FROM keys WHERE id = ?1");
  s.Int(1, int64_t(key));
  return Found(s, ERROR_KEY_DELETED);
}

std::u16string KeyPath(uint64_t key) {
  auto cached = g_paths.find(key);
  if (cached != g_paths.end()) return cached->second;
  std::u16string path;
  // Climbs from the key to its hive, putting each name in front: "Phone", "State\Phone" and so on
  // up to "HKLM\System\State\Phone". A hive's parent is NULL, which reads as 0 and ends the loop.
  // A broken climb returns before anything is cached.
  for (uint64_t at = key; at != 0;) {
    Statement s("SELECT parent, name FROM keys WHERE id = ?1");
    if (!s.Int(1, int64_t(at)).Row()) return {};
    path = path.empty() ? s.ColumnText(1) : s.ColumnText(1) + u"\\" + path;
    at = uint64_t(s.ColumnInt(0));
  }
  g_paths[key] = path;
  return path;
}

uint32_t OpenKey(uint64_t parent, const std::u16string& path, bool create, uint64_t* key,
                 bool* created) {
  *created = false;
  if (!create) return ResolveKey(parent, path, key);
  std::vector<std::u16string> parts;
  if (!SplitPath(path, &parts)) return ERROR_INVALID_PARAMETER;
  if (uint32_t error = CheckKey(parent)) return error;
  // The whole path is made or nothing of it.
  if (!Exec("BEGIN")) return ERROR_CANTWRITE;
  uint64_t at = parent;
  for (const auto& part : parts) {
    uint32_t error = FindChild(at, part, &at);
    if (!error) continue;
    // From the first missing part on, each new key becomes the parent of the next. *created is
    // true when at least one part was made, even if the earlier ones existed.
    if (error == ERROR_FILE_NOT_FOUND && AddChild(at, part, &at)) {
      *created = true;
      continue;
    }
    Exec("ROLLBACK");
    *created = false;
    return error == ERROR_FILE_NOT_FOUND ? ERROR_CANTWRITE : error;
  }
  if (!Exec("COMMIT")) {
    // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
    Exec("ROLLBACK");
    *created = false;
    return ERROR_CANTWRITE;
  }
  *key = at;
  return ERROR_SUCCESS;
}

uint32_t QueryValue(uint64_t key, const std::u16string& name, Value* value) {
  if (!ValidName(name)) return ERROR_INVALID_PARAMETER;
  if (uint32_t error = CheckKey(key)) return error;
  State state;
  if (uint32_t error = ReadState(key, Fold(name), &state)) return error;
  if (!state) return ERROR_FILE_NOT_FOUND;
  *value = std::move(*state);
  return ERROR_SUCCESS;
}

uint32_t SetValue(uint64_t key, const std::u16string& name, const Value& value) {
  if (!ValidName(name) || !ValidValue(value)) return ERROR_INVALID_PARAMETER;
  if (uint32_t error = CheckKey(key)) return error;
  std::u16string folded = Fold(name);
  State before;
  // This must come before the write, which replaces the row in place.
  if (uint32_t error = ReadState(key, folded, &before)) return error;
  // A value keeps the name it was first written with, and its place in the enumeration.
  Statement s(
      "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  s.Int(1, int64_t(key)).Text(2, name).Text(3, folded).Int(4, value.type);
  if (!s.Blob(5, value.data.data(), value.data.size()).Run()) return ERROR_CANTWRITE;
  Tell(KeyPath(key), folded, std::move(before), value);
  return ERROR_SUCCESS;
}

uint32_t DeleteValue(uint64_t key, const std::u16string& name) {
  if (!ValidName(name)) return ERROR_INVALID_PARAMETER;
  if (uint32_t error = CheckKey(key)) return error;
  std::u16string folded = Fold(name);
  State before;
  if (uint32_t error = ReadState(key, folded, &before)) return error;
  if (!before) return ERROR_FILE_NOT_FOUND;
  // The row goes with its id, so a value written again under this name comes last in the
  // enumeration.
  Statement s("DELETE FROM vals WHERE key = ?1 AND folded = ?2");
  if (!s.Int(1, int64_t(key)).Text(2, folded).Run()) return ERROR_CANTWRITE;
  Tell(KeyPath(key), folded, std::move(before), std::nullopt);
  return ERROR_SUCCESS;
}

uint32_t DeleteKey(uint64_t parent, const std::u16string& path) {
  if (path.empty()) return ERROR_INVALID_PARAMETER;  // never a hive, never the handle's own key
  uint64_t key = 0;
  uint32_t error = ResolveKey(parent, path, &key);
  if (error) return error;
  struct Gone {
    std::u16string key_path, folded;
    Value value;
  };
  // The values of the whole subtree and their paths are gathered before the delete, because
  // afterwards neither the rows nor the parents that KeyPath climbs exist.
  std::vector<Gone> gone;
  Statement values(
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN tree ON "
      "k.parent = tree.id) "
      "SELECT v.key, v.folded, v.type, v.data FROM vals v JOIN tree ON v.key = tree.id");
  values.Int(1, int64_t(key));
  while (values.Row())
    gone.push_back({KeyPath(uint64_t(values.ColumnInt(0))), values.ColumnText(1),
                    Value{uint32_t(values.ColumnInt(2)), values.ColumnBlob(3)}});
  if (values.failed()) return ERROR_CANTREAD;
  Statement s("DELETE FROM keys WHERE id = ?1");  // subkeys and values go with it
  if (!s.Int(1, int64_t(key)).Run()) return ERROR_CANTWRITE;
  // The cache may hold paths of subkeys that went too, and their ids were not collected, so all of
  // it is dropped.
  g_paths.clear();
  // Only values are announced: a subkey that held none disappears without a notice.
  for (auto& g : gone) Tell(g.key_path, g.folded, std::move(g.value), std::nullopt);
  return ERROR_SUCCESS;
}

uint32_t EnumKey(uint64_t key, uint32_t index, std::u16string* name) {
  if (uint32_t error = CheckKey(key)) return error;
  // The index counts the keys that exist now, in the order they were made. After A, B, C, deleting
  // A moves B to index 0, so a caller that deletes while counting up skips keys.
  Statement s("SELECT name FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  s.Int(1, int64_t(key)).Int(2, index);
  uint32_t error = Found(s, ERROR_NO_MORE_ITEMS);
  if (!error) *name = s.ColumnText(0);
  return error;
}

uint32_t EnumValue(uint64_t key, uint32_t index, std::u16string* name, Value* value) {
  if (uint32_t error = CheckKey(key)) return error;
  Statement s("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  s.Int(1, int64_t(key)).Int(2, index);
  // An index past the last value gives ERROR_NO_MORE_ITEMS, which is how a caller counting up from
  // 0 learns to stop; the outputs are then left alone.
  uint32_t error = Found(s, ERROR_NO_MORE_ITEMS);
  if (error) return error;
  *name = s.ColumnText(0);
  *value = Value{uint32_t(s.ColumnInt(1)), s.ColumnBlob(2)};
  return ERROR_SUCCESS;
}

}  // namespace regstore
