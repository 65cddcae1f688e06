// One prepared SQLite statement of phoned's stores; parameters are bound, never spliced into the
// SQL. Texts are the device's UTF-16, stored as blobs.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sql {

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Int(int index, int64_t v) {
    sqlite3_bind_int64(stmt_, index, v);
    return *this;
  }
  Statement& Blob(int index, const void* data, size_t size) {
    static const uint8_t kEmpty = 0;  // a null pointer would bind NULL, not an empty blob
    sqlite3_bind_blob(stmt_, index, size ? data : &kEmpty, int(size), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Text(int index, const std::u16string& s) {
    return Blob(index, s.data(), s.size() * 2);
  }
  // The next row; false at the end and on an error, which failed() then tells apart.
  bool Row() {
    int rc = stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR;
    failed_ = rc != SQLITE_ROW && rc != SQLITE_DONE;
    return rc == SQLITE_ROW;
  }
  bool Run() {
    Row();
    return !failed_;
  }
  bool failed() const { return failed_; }
  int64_t ColumnInt(int column) { return sqlite3_column_int64(stmt_, column); }
  std::vector<uint8_t> ColumnBlob(int column) {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
  }
  std::u16string ColumnText(int column) {
    std::vector<uint8_t> b = ColumnBlob(column);
    std::u16string s(b.size() / 2, u'\0');
    if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool failed_ = false;
};

}  // namespace sql
