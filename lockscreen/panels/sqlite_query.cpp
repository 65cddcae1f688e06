/*
 * Runs one SQL query at a time on an SQLite connection and hands out the result as texts. Init
 * must come first, because the plain members have no initial values; then Open, Run and Cell, with
 * Close at the end. Run copies the names and rows into one flat table, so its statement is already
 * finalized when Cell reads them.
 */
#include "lockscreen/panels/sqlite_query.h"

#include <sqlite3.h>

#include "common/log.h"

namespace {

void CopyText(LPWSTR out, const void* text) {
  out[0] = 0;
  if (text) wcsncat(out, static_cast<const WCHAR*>(text), kSqliteTextChars - 1);
}

// A cell or a column name; NULL is the empty text.
const char16_t* Text(const void* text) { return text ? static_cast<const char16_t*>(text) : u""; }

// The query as the log shows it: its text, then the values bound to it.
void LogQuery(LPCWSTR query, std::initializer_list<LPCWSTR> values) {
  WCHAR bound[kSqliteTextChars] = {};
  for (LPCWSTR value : values) {
    if (bound[0]) wcsncat(bound, u", ", kSqliteTextChars - 1 - wcslen(bound));
    wcsncat(bound, value, kSqliteTextChars - 1 - wcslen(bound));
  }
  DebugLog(u"%s [%s]", query, bound);
}

}  // namespace

void SqliteQuery::Init() {
  Database = nullptr;
  Table.clear();
  Error[0] = CellText[0] = 0;
  RowCount = ColumnCount = 0;
}

bool SqliteQuery::Open(LPCWSTR path) {
  if (sqlite3_open16(path, &Database) == SQLITE_OK) return true;
  // The message belongs to the connection: copied before it closes.
  CopyText(Error, Database ? sqlite3_errmsg16(Database) : u"out of memory");
  // A failed open can still leave a connection handle that has to be closed; closing null does
  // nothing.
  sqlite3_close(Database);
  Database = nullptr;
  return false;
}

int SqliteQuery::Run(LPCWSTR query, std::initializer_list<LPCWSTR> values) {
  Table.clear();
  RowCount = ColumnCount = 0;
  LogQuery(query, values);
  sqlite3_stmt* statement = nullptr;
  int result =
      Database ? sqlite3_prepare16_v2(Database, query, -1, &statement, nullptr) : SQLITE_MISUSE;
  int parameter = 1;
  for (LPCWSTR value : values) {
    // The first failed binding skips the later ones and the stepping, and its code becomes the
    // result of Run.
    if (result == SQLITE_OK)
      result = sqlite3_bind_text16(statement, parameter++, value, -1, SQLITE_TRANSIENT);
  }
  if (result == SQLITE_OK) {
    ColumnCount = sqlite3_column_count(statement);
    for (int c = 0; c < ColumnCount; ++c)
      Table.emplace_back(Text(sqlite3_column_name16(statement, c)));
    while (RowCount < kSqliteMaxRows && (result = sqlite3_step(statement)) == SQLITE_ROW) {
      for (int c = 0; c < ColumnCount; ++c)
        Table.emplace_back(Text(sqlite3_column_text16(statement, c)));
      ++RowCount;
    }
    // SQLITE_ROW here means the loop stopped at the row limit; the rows collected so far count as
    // success.
    if (result == SQLITE_DONE || result == SQLITE_ROW) result = SQLITE_OK;
  }
  Error[0] = 0;
  if (result != SQLITE_OK) {
    CopyText(Error, Database ? sqlite3_errmsg16(Database) : u"no database");
    RowCount = 0;
  }
  sqlite3_finalize(statement);
  return result;
}

LPCWSTR SqliteQuery::Cell(int column, int row) {
  CellText[0] = 0;
  if (column < 0 || column >= ColumnCount || row < 0 || row > RowCount) return CellText;
  // Row 0 holds the names, so RowCount itself is a valid row. With 3 columns, column 1 of row 2 is
  // entry 2 * 3 + 1 = 7. The next call overwrites the returned text.
  const std::u16string& text = Table[size_t(row) * size_t(ColumnCount) + size_t(column)];
  wcsncat(CellText, text.c_str(), kSqliteTextChars - 1);
  return CellText;
}

bool SqliteQuery::Close() {
  Table.clear();
  const bool closed = sqlite3_close(Database) == SQLITE_OK;
  Database = nullptr;
  return closed;
}
