// The weather's SQLite query object: one database, and the result of one query as a table of
// texts in sqlite3_get_table's layout (row 0 the column names, then the result rows). Made for one
// weather update and closed at its end.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"

struct sqlite3;

constexpr int kSqliteTextChars = 260;
// A query collects at most this many rows; other programs' tables are not ours to trust.
constexpr int kSqliteMaxRows = 256;

struct SqliteQuery {
  sqlite3* Database;
  std::vector<std::u16string> Table;
  WCHAR Error[kSqliteTextChars];
  WCHAR CellText[kSqliteTextChars];
  int RowCount, ColumnCount;

  void Init();
  // Opens the database of a device path; on failure keeps the error text and closes.
  bool Open(LPCWSTR path);
  // Runs `query` with `values` bound to its parameters in order and collects every result row
  // (SQLITE_OK, or the error with its text kept).
  int Run(LPCWSTR query, std::initializer_list<LPCWSTR> values);
  // The text of `column` in `row` (0 the column names), cut to 259 characters; empty outside
  // the table.
  LPCWSTR Cell(int column, int row);
  LPCWSTR ErrorText() const { return Error; }
  // Frees the result table, then the database; true when it closed.
  bool Close();
};
