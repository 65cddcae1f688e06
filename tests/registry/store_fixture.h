// A registry store in a temporary folder, with every change it tells of collected.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "phone/phoned/registry_store.h"
#include "platform/registry/registry.h"

// The 4 bytes are in the machine's own order. The store refuses a REG_DWORD of another length.
inline regstore::Value Dword(uint32_t v) {
  regstore::Value out{REG_DWORD, std::vector<uint8_t>(4)};
  std::memcpy(out.data.data(), &v, 4);
  return out;
}

inline regstore::Value Text(const std::u16string& s) {  // with its terminating zero
  // The vector starts out as zeros and the copy leaves the last two bytes alone: u"ab" gives 6
  // bytes, of which 4 are text.
  regstore::Value out{REG_SZ, std::vector<uint8_t>((s.size() + 1) * 2)};
  std::memcpy(out.data.data(), s.data(), s.size() * 2);
  return out;
}

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char templ[] = "/tmp/varnel-reg-XXXXXX";
    folder = ::mkdtemp(templ);
    file = folder + "/registry.db";
    std::string error;
    ASSERT_TRUE(regstore::Open(file, &error)) << error;
    changes.clear();
    regstore::SetObserver([](const regstore::Change& c) { changes.push_back(c); });
  }
  void TearDown() override {
    // The observer goes first and the store is closed before its folder is removed.
    regstore::SetObserver(nullptr);
    regstore::Close();
    std::filesystem::remove_all(folder);
  }
  // A key under HKCU, made when missing.
  uint64_t Key(const std::u16string& path) {
    uint64_t key = 0;
    bool created = false;
    EXPECT_EQ(regstore::OpenKey(regstore::kCurrentUser, path, true, &key, &created), 0u);
    return key;
  }

  std::string folder, file;
  // Static because the observer captures nothing; SetUp therefore has to empty it for each test.
  static inline std::vector<regstore::Change> changes;
};
