// Damage done to a registry file from outside phoned, as a crash, a full disk or a careless user
// would: for the tests of what the registry does with it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>

namespace registry_damage {

inline std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Moves everything from the WAL into the database file, from a connection of its own.
inline void Checkpoint(const std::string& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

// The page that holds the rows of table `table`, overwritten with noise.
inline void SpoilTablePage(const std::string& file, const char* table) {
  Checkpoint(file);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  std::string sql = std::string("SELECT rootpage FROM sqlite_schema WHERE name = '") + table + "'";
  ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  size_t page = size_t(sqlite3_column_int(s, 0));
  sqlite3_finalize(s);
  sqlite3_close(db);
  std::string bytes = ReadAll(file);
  const size_t page_size = 4096;
  ASSERT_GE(bytes.size(), page * page_size);
  for (size_t i = 0; i < page_size; ++i) bytes[(page - 1) * page_size + i] = char(0xA5 ^ i);
  WriteAll(file, bytes);
}

// Another connection's write: a connection that has the registry open reads its file again.
inline void TouchFromOutside(const std::string& file) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(other, "UPDATE keys SET name = name WHERE id = 1", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(other);
}

}  // namespace registry_damage
