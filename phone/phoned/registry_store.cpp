#include "phone/phoned/registry_store.h"

#include <sqlite3.h>

#include <cstring>
#include <map>

#include "phone/phoned/sql.h"
#include "platform/base/strings.h"
#include "platform/registry/registry.h"

namespace regstore {
namespace {

sqlite3* g_db = nullptr;
Observer g_observer = nullptr;
std::map<uint64_t, std::u16string> g_paths;  // display paths of keys looked up, by id

constexpr const char* kSchema = R"(
  PRAGMA journal_mode = WAL;
  PRAGMA synchronous = NORMAL;
  PRAGMA foreign_keys = ON;
  CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
    name BLOB NOT NULL,
    folded BLOB NOT NULL);
  CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(parent, folded);
  CREATE TABLE IF NOT EXISTS vals(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
    name BLOB NOT NULL,
    folded BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL);
  CREATE UNIQUE INDEX IF NOT EXISTS vals_by_name ON vals(key, folded);
)";

struct Statement : sql::Statement {
  explicit Statement(const char* query) : sql::Statement(g_db, query) {}
};

bool Exec(const char* sql) { return g_db && sqlite3_exec(g_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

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

bool FindChild(uint64_t parent, const std::u16string& name, uint64_t* child) {
  Statement s("SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
  s.Int(1, int64_t(parent)).Text(2, Fold(name));
  if (!s.Row()) return false;
  *child = uint64_t(s.ColumnInt(0));
  return true;
}

bool AddChild(uint64_t parent, const std::u16string& name, uint64_t* child) {
  Statement s("INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)");
  if (!s.Int(1, int64_t(parent)).Text(2, name).Text(3, Fold(name)).Run()) return false;
  *child = uint64_t(sqlite3_last_insert_rowid(g_db));
  return true;
}

State ReadState(uint64_t key, const std::u16string& folded) {
  Statement s("SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
  s.Int(1, int64_t(key)).Text(2, folded);
  if (!s.Row()) return std::nullopt;
  return Value{uint32_t(s.ColumnInt(0)), s.ColumnBlob(1)};
}

void Tell(const std::u16string& key_path, const std::u16string& folded, State before, State after) {
  if (g_observer && before != after) g_observer(Change{Fold(key_path), folded, std::move(before), std::move(after)});
}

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

uint32_t ResolveKey(uint64_t parent, const std::u16string& path, uint64_t* key) {
  std::vector<std::u16string> parts;
  if (!SplitPath(path, &parts)) return ERROR_INVALID_PARAMETER;
  if (!KeyExists(parent)) return ERROR_KEY_DELETED;
  uint64_t at = parent;
  for (const auto& part : parts)
    if (!FindChild(at, part, &at)) return ERROR_FILE_NOT_FOUND;
  *key = at;
  return ERROR_SUCCESS;
}

}  // namespace

std::u16string Fold(const std::u16string& name) {
  std::u16string out = name;
  for (char16_t& c : out) c = towlower(c);
  return out;
}

bool Open(const std::string& file, std::string* error) {
  if (sqlite3_open(file.c_str(), &g_db) != SQLITE_OK || !Exec(kSchema)) {
    *error = g_db ? sqlite3_errmsg(g_db) : "out of memory";
    Close();
    return false;
  }
  for (auto [id, name] : {std::pair{kCurrentUser, u"HKCU"}, std::pair{kLocalMachine, u"HKLM"}}) {
    Statement s("INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES(?1, NULL, ?2, ?3)");
    s.Int(1, int64_t(id)).Text(2, name).Text(3, Fold(name)).Run();
  }
  return true;
}

void Close() {
  if (g_db) sqlite3_close(g_db);
  g_db = nullptr;
  g_paths.clear();
}

void SetObserver(Observer observer) { g_observer = observer; }

bool KeyExists(uint64_t key) {
  Statement s("SELECT 1 FROM keys WHERE id = ?1");
  return s.Int(1, int64_t(key)).Row();
}

std::u16string KeyPath(uint64_t key) {
  auto cached = g_paths.find(key);
  if (cached != g_paths.end()) return cached->second;
  std::u16string path;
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
  if (!KeyExists(parent)) return ERROR_KEY_DELETED;
  // The whole path is made or nothing of it.
  if (!Exec("BEGIN")) return ERROR_CANTWRITE;
  uint64_t at = parent;
  for (const auto& part : parts) {
    if (FindChild(at, part, &at)) continue;
    if (!AddChild(at, part, &at)) {
      Exec("ROLLBACK");
      return ERROR_CANTWRITE;
    }
    *created = true;
  }
  if (!Exec("COMMIT")) {
    Exec("ROLLBACK");
    *created = false;
    return ERROR_CANTWRITE;
  }
  *key = at;
  return ERROR_SUCCESS;
}

uint32_t QueryValue(uint64_t key, const std::u16string& name, Value* value) {
  if (!ValidName(name)) return ERROR_INVALID_PARAMETER;
  if (!KeyExists(key)) return ERROR_KEY_DELETED;
  State state = ReadState(key, Fold(name));
  if (!state) return ERROR_FILE_NOT_FOUND;
  *value = std::move(*state);
  return ERROR_SUCCESS;
}

uint32_t SetValue(uint64_t key, const std::u16string& name, const Value& value) {
  if (!ValidName(name) || !ValidValue(value)) return ERROR_INVALID_PARAMETER;
  if (!KeyExists(key)) return ERROR_KEY_DELETED;
  std::u16string folded = Fold(name);
  State before = ReadState(key, folded);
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
  if (!KeyExists(key)) return ERROR_KEY_DELETED;
  std::u16string folded = Fold(name);
  State before = ReadState(key, folded);
  if (!before) return ERROR_FILE_NOT_FOUND;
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
  std::vector<Gone> gone;
  Statement values(
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN tree ON k.parent = tree.id) "
      "SELECT v.key, v.folded, v.type, v.data FROM vals v JOIN tree ON v.key = tree.id");
  values.Int(1, int64_t(key));
  while (values.Row())
    gone.push_back({KeyPath(uint64_t(values.ColumnInt(0))), values.ColumnText(1),
                    Value{uint32_t(values.ColumnInt(2)), values.ColumnBlob(3)}});
  Statement s("DELETE FROM keys WHERE id = ?1");  // subkeys and values go with it
  if (!s.Int(1, int64_t(key)).Run()) return ERROR_CANTWRITE;
  g_paths.clear();
  for (auto& g : gone) Tell(g.key_path, g.folded, std::move(g.value), std::nullopt);
  return ERROR_SUCCESS;
}

uint32_t EnumKey(uint64_t key, uint32_t index, std::u16string* name) {
  if (!KeyExists(key)) return ERROR_KEY_DELETED;
  Statement s("SELECT name FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  if (!s.Int(1, int64_t(key)).Int(2, index).Row()) return ERROR_NO_MORE_ITEMS;
  *name = s.ColumnText(0);
  return ERROR_SUCCESS;
}

uint32_t EnumValue(uint64_t key, uint32_t index, std::u16string* name, Value* value) {
  if (!KeyExists(key)) return ERROR_KEY_DELETED;
  Statement s("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  if (!s.Int(1, int64_t(key)).Int(2, index).Row()) return ERROR_NO_MORE_ITEMS;
  *name = s.ColumnText(0);
  *value = Value{uint32_t(s.ColumnInt(1)), s.ColumnBlob(2)};
  return ERROR_SUCCESS;
}

}  // namespace regstore
