// The phone's own data that outlives a boot, in data.db of the device folder (SQLite, WAL, owned
// by phoned): the message stores, the calendar and tasks, and the user notification database.
// Each family keeps its own tables in it. Loop thread only.
#pragma once

#include <sqlite3.h>

#include "phone/phoned/sql.h"

namespace datadb {

// The database, opened at first use; null when it cannot be opened (the families then refuse
// their requests, as a store that fails to open would).
sqlite3* Db();
// Runs a family's schema; false (and a line in phoned.log) when it fails.
bool Schema(const char* family, const char* sql);

struct Statement : sql::Statement {
  explicit Statement(const char* query) : sql::Statement(Db(), query) {}
};

}  // namespace datadb
