/*
 * Opens one SQLite connection on the first call to Db() and hands the same one to later callers,
 * Schema among them, until the halt handler closes it.
 */
#include "phone/phoned/data_db.h"

#include <cstdio>

#include "phone/phoned/device.h"
#include "phone/phoned/server.h"

namespace datadb {
namespace {

constexpr const char* kFile = "data.db";
constexpr const char* kSettings = R"(
  PRAGMA journal_mode = WAL;
  PRAGMA synchronous = NORMAL;
)";

sqlite3* g_db = nullptr;
// Set before the attempt, so a failed open is not retried and later calls get null.
bool g_tried = false;

void Close() {
  sqlite3_close(g_db);
  g_db = nullptr;
}

}  // namespace

sqlite3* Db() {
  if (g_tried) return g_db;
  g_tried = true;
  std::string path = device::Path(kFile);
  if (sqlite3_open(path.c_str(), &g_db) != SQLITE_OK ||
      sqlite3_exec(g_db, kSettings, nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "phoned: cannot open %s: %s\n", path.c_str(),
                 g_db ? sqlite3_errmsg(g_db) : "out of memory");
    // SQLite can leave a handle even when opening fails, and it must still be closed; the message
    // above reads it first.
    Close();
    return nullptr;
  }
  server::OnHalt(Close);
  return g_db;
}

bool Schema(const char* family, const char* sql) {
  sqlite3* db = Db();
  if (!db) return false;
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  std::fprintf(stderr, "phoned: the %s tables of %s: %s\n", family, kFile, sqlite3_errmsg(db));
  return false;
}

}  // namespace datadb
