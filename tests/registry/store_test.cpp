// The registry's store on its own: keys, values, names without case, limits, persistence.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "phone/phoned/registry_store.h"
#include "platform/registry/registry.h"
#include "tests/registry/registry_damage.h"
#include "tests/registry/store_fixture.h"

namespace {

using regstore::kCurrentUser;
using regstore::kLocalMachine;
using regstore::Value;

TEST_F(StoreFixture, CreateReportsNewOrExistingAndNamesIgnoreCase) {
  uint64_t key = 0, again = 0;
  bool created = false;
  ASSERT_EQ(regstore::OpenKey(kCurrentUser, u"Software\\Tolvane\\Varnel", true, &key, &created),
            0u);
  EXPECT_TRUE(created);
  // `created` is still true from the first call, so the check below also shows that OpenKey writes
  // false for an existing key.
  ASSERT_EQ(regstore::OpenKey(kCurrentUser, u"SOFTWARE\\tolvane\\VARNEL", true, &again, &created),
            0u);
  EXPECT_FALSE(created);
  EXPECT_EQ(again, key);
  EXPECT_EQ(regstore::KeyPath(key), u"HKCU\\Software\\Tolvane\\Varnel");  // as first written

  ASSERT_EQ(regstore::SetValue(key, u"WakeUpDelayMS", Dword(500)), 0u);
  // Differs from the name above only in the case of one letter, so it overwrites that value. The
  // enumeration below finds a single entry: the new data, 700, under the name as first written.
  ASSERT_EQ(regstore::SetValue(key, u"WakeupDelayMS", Dword(700)), 0u);
  Value v;
  ASSERT_EQ(regstore::QueryValue(key, u"wakeupdelayms", &v), 0u);
  EXPECT_EQ(v, Dword(700));
  std::u16string name;
  ASSERT_EQ(regstore::EnumValue(key, 0, &name, &v), 0u);
  EXPECT_EQ(name, u"WakeUpDelayMS");
  EXPECT_EQ(regstore::EnumValue(key, 1, &name, &v), uint32_t(ERROR_NO_MORE_ITEMS));

  // Same names in the other hive are other keys.
  uint64_t machine = 0;
  // Opened without the flag to create, so that looking for the key does not make it.
  EXPECT_EQ(
      regstore::OpenKey(kLocalMachine, u"Software\\Tolvane\\Varnel", false, &machine, &created),
      uint32_t(ERROR_FILE_NOT_FOUND));
}

TEST_F(StoreFixture, BadPathsNamesTypesAndSizesAreRefusedAndChangeNothing) {
  uint64_t key = Key(u"Software\\Tolvane\\Varnel");
  // The value each refused write below must leave alone.
  ASSERT_EQ(regstore::SetValue(key, u"Mode", Dword(1)), 0u);
  uint64_t out = 0;
  bool created = false;
  // An empty component is refused wherever it stands: at the start, in the middle or at the end of
  // the path.
  for (const char16_t* path : {u"\\Software", u"Software\\\\Tolvane", u"Software\\", u"A\\\\"}) {
    EXPECT_EQ(regstore::OpenKey(kCurrentUser, path, true, &out, &created),
              uint32_t(ERROR_INVALID_PARAMETER));
  }
  // One character over the limit. The path below starts with a valid component, New, and the
  // lookup after it shows that New was not made: the whole path is checked before any key is
  // created.
  std::u16string long_name(kRegMaxNameChars + 1, u'x');
  EXPECT_EQ(regstore::OpenKey(kCurrentUser, u"New\\" + long_name, true, &out, &created),
            uint32_t(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(regstore::OpenKey(kCurrentUser, u"New", false, &out, &created),
            uint32_t(ERROR_FILE_NOT_FOUND))
      << "a refused path is not made in part";
  EXPECT_EQ(regstore::SetValue(key, long_name, Dword(1)), uint32_t(ERROR_INVALID_PARAMETER));
  // The length is given because a string built from the bare literal would end at the zero and be
  // the valid name "a".
  EXPECT_EQ(regstore::SetValue(key, std::u16string(u"a\0b", 3), Dword(1)),
            uint32_t(ERROR_INVALID_PARAMETER));

  struct Case {
    const char* what;
    Value value;
  } cases[] = {
      {"a DWORD of 2 bytes", Value{REG_DWORD, {1, 2}}},
      {"a DWORD of 8 bytes", Value{REG_DWORD, std::vector<uint8_t>(8)}},
      {"an unknown type", Value{99, {1}}},
      {"an absurd size", Value{REG_BINARY, std::vector<uint8_t>(kRegMaxValueBytes + 1)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(regstore::SetValue(key, u"Mode", c.value), uint32_t(ERROR_INVALID_PARAMETER))
        << c.what;
    Value v;
    // Read back after every refusal, so a write that reports an error but still changes or removes
    // the value is caught.
    ASSERT_EQ(regstore::QueryValue(key, u"Mode", &v), 0u);
    EXPECT_EQ(v, Dword(1)) << c.what << " must leave the old value";
  }
  // Exactly the largest size is accepted, while one byte more was refused above; together they fix
  // the limit as inclusive.
  EXPECT_EQ(
      regstore::SetValue(key, u"Big", Value{REG_BINARY, std::vector<uint8_t>(kRegMaxValueBytes)}),
      0u);
}

TEST_F(StoreFixture, StringsKeepTheirExactBytes) {
  uint64_t key = Key(u"Software\\Tolvane\\Varnel");
  // No bytes, half a character, text without a terminating zero, and text with one. A REG_SZ is
  // neither checked nor completed, unlike a REG_DWORD, whose length must be 4. Each round
  // overwrites the same value, so a shorter or longer remainder of the one before would show.
  for (const auto& bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{0}, std::vector<uint8_t>{'a', 0, 'b', 0},
        std::vector<uint8_t>{'a', 0, 0, 0}}) {
    ASSERT_EQ(regstore::SetValue(key, u"Text", Value{REG_SZ, bytes}), 0u);
    Value v;
    ASSERT_EQ(regstore::QueryValue(key, u"Text", &v), 0u);
    EXPECT_EQ(v.data, bytes);
  }
}

TEST_F(StoreFixture, DeletingAKeyTakesItsSubkeysAndValuesAndTellsOfEachValue) {
  uint64_t cache = Key(u"Software\\Tolvane\\Varnel\\Appointments");
  uint64_t first = Key(u"Software\\Tolvane\\Varnel\\Appointments\\0");
  ASSERT_EQ(regstore::SetValue(first, u"Subject", Text(u"Dentist")), 0u);
  ASSERT_EQ(regstore::SetValue(cache, u"Count", Dword(1)), 0u);
  // Drops the two changes made by the writes above, so that the count below covers the deletion
  // alone.
  changes.clear();

  uint64_t varnel = Key(u"Software\\Tolvane\\Varnel");
  // An empty path would mean the key itself, and is refused; a key is deleted by name through a
  // key above it.
  EXPECT_EQ(regstore::DeleteKey(varnel, u""), uint32_t(ERROR_INVALID_PARAMETER));
  ASSERT_EQ(regstore::DeleteKey(varnel, u"APPOINTMENTS"), 0u);
  uint64_t out = 0;
  bool created = false;
  EXPECT_EQ(regstore::OpenKey(varnel, u"Appointments", false, &out, &created),
            uint32_t(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(regstore::OpenKey(varnel, u"Appointments\\0", false, &out, &created),
            uint32_t(ERROR_FILE_NOT_FOUND));
  // One change for Count in the deleted key and one for Subject in its subkey. The keys themselves
  // add none.
  ASSERT_EQ(changes.size(), 2u);
  for (const auto& c : changes) EXPECT_FALSE(c.after.has_value());

  // A handle of a deleted key stays dead, also when the key is made again.
  Value v;
  EXPECT_EQ(regstore::QueryValue(first, u"Subject", &v), uint32_t(ERROR_KEY_DELETED));
  EXPECT_EQ(regstore::SetValue(first, u"Subject", Text(u"x")), uint32_t(ERROR_KEY_DELETED));
  // The same path is made anew, and the old handle still answers ERROR_KEY_DELETED rather than
  // ERROR_FILE_NOT_FOUND. So the new key did not get the old one's id, and a stale handle cannot
  // reach it.
  Key(u"Software\\Tolvane\\Varnel\\Appointments\\0");
  EXPECT_EQ(regstore::QueryValue(first, u"Subject", &v), uint32_t(ERROR_KEY_DELETED));
  EXPECT_EQ(regstore::DeleteKey(varnel, u"Missing"), uint32_t(ERROR_FILE_NOT_FOUND));
}

TEST_F(StoreFixture, EnumerationFollowsCreationOrder) {
  uint64_t reminders = Key(u"System\\State\\Shell\\Reminders");
  // These names are in neither numeric nor alphabetic order, with or without case, so a store that
  // sorts them would fail the comparison below.
  for (const char16_t* name : {u"10", u"2", u"b", u"A"})
    Key(std::u16string(u"System\\State\\Shell\\Reminders\\") + name);
  std::u16string name;
  std::vector<std::u16string> seen;
  // The loop stops at any error, not just at the end of the list; the check of index 4 below makes
  // sure it was the end.
  for (uint32_t i = 0; regstore::EnumKey(reminders, i, &name) == 0; ++i) seen.push_back(name);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"10", u"2", u"b", u"A"}));
  EXPECT_EQ(regstore::EnumKey(reminders, 4, &name), uint32_t(ERROR_NO_MORE_ITEMS));

  ASSERT_EQ(regstore::SetValue(reminders, u"Z", Dword(1)), 0u);
  ASSERT_EQ(regstore::SetValue(reminders, u"Active", Text(u"2")), 0u);
  ASSERT_EQ(regstore::SetValue(reminders, u"z", Dword(2)), 0u);  // rewriting keeps the place
  Value v;
  // Index 0 still has the name "Z" but the data written under "z", so a rewrite changes the data
  // and nothing else.
  ASSERT_EQ(regstore::EnumValue(reminders, 0, &name, &v), 0u);
  EXPECT_EQ(name, u"Z");
  EXPECT_EQ(v, Dword(2));
  ASSERT_EQ(regstore::EnumValue(reminders, 1, &name, &v), 0u);
  EXPECT_EQ(name, u"Active");
}

TEST_F(StoreFixture, ChangesAreToldOnlyWhenTheValueChanges) {
  uint64_t key = Key(u"System\\State\\Hardware");
  ASSERT_EQ(regstore::SetValue(key, u"Bluetooth", Dword(1)), 0u);
  ASSERT_EQ(regstore::SetValue(key, u"Bluetooth", Dword(1)), 0u);
  ASSERT_EQ(regstore::SetValue(key, u"BLUETOOTH", Dword(5)), 0u);
  ASSERT_EQ(regstore::DeleteValue(key, u"bluetooth"), 0u);
  EXPECT_EQ(regstore::DeleteValue(key, u"bluetooth"), uint32_t(ERROR_FILE_NOT_FOUND));
  // Five calls, three changes: made with 1, changed from 1 to 5, and deleted. Writing 1 again and
  // deleting a missing value tell of nothing.
  ASSERT_EQ(changes.size(), 3u);
  // A change carries its key and name in lower case, whatever case the writer used, whereas
  // KeyPath gives the key as first written.
  EXPECT_EQ(changes[0].key, u"hkcu\\system\\state\\hardware");
  EXPECT_EQ(changes[0].name, u"bluetooth");
  EXPECT_FALSE(changes[0].before.has_value());
  EXPECT_EQ(changes[1].before, Dword(1));
  EXPECT_EQ(changes[1].after, Dword(5));
  EXPECT_FALSE(changes[2].after.has_value());
}

TEST_F(StoreFixture, TheRegistrySurvivesReopening) {
  uint64_t key = Key(u"Software\\Tolvane\\Varnel");
  ASSERT_EQ(regstore::SetValue(key, u"Wallpaper", Text(u"\\My Documents\\a.jpg")), 0u);
  regstore::Close();
  std::string error;
  ASSERT_TRUE(regstore::Open(file, &error)) << error;
  uint64_t again = Key(u"software\\tolvane\\varnel");
  // The id is the same after reopening, so it is kept in the file and not handed out afresh by
  // each Open.
  EXPECT_EQ(again, key);
  Value v;
  ASSERT_EQ(regstore::QueryValue(again, u"Wallpaper", &v), 0u);
  EXPECT_EQ(v, Text(u"\\My Documents\\a.jpg"));
}

}  // namespace

namespace {

using regstore::Value;
using namespace registry_damage;

// The damage a registry file can come to, done from outside the store as a crash, a full disk or
// a careless user would.
struct Damage {
  const char* what;
  // A plain function pointer, so the lambdas in the table below must not capture anything. It is
  // called while the store is closed.
  void (*apply)(const std::string& file);
};
const Damage kDamage[] = {
    {"emptied", [](const std::string& file) { WriteAll(file, ""); }},
    {"not a database", [](const std::string& file) { WriteAll(file, std::string(8192, 'x')); }},
    {"another database",
     [](const std::string& file) {
       // Removed first, so that SQLite makes a new file instead of adding a table to the registry.
       // The result is a valid database that merely lacks the registry's tables.
       std::filesystem::remove(file);
       sqlite3* db = nullptr;
       sqlite3_open(file.c_str(), &db);
       sqlite3_exec(db, "CREATE TABLE notes(text)", nullptr, nullptr, nullptr);
       sqlite3_close(db);
     }},
    {"a damaged page of values", [](const std::string& file) { SpoilTablePage(file, "vals"); }},
    {"a damaged page of keys", [](const std::string& file) { SpoilTablePage(file, "keys"); }},
};

// gtest finds this function through the namespace of Damage and uses it to name the parameter in
// its messages; without it, it would print the bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

class DamagedRegistry : public StoreFixture, public ::testing::WithParamInterface<Damage> {};

// A registry that existed is never taken for a new one: damaged, it is refused as it is, and it
// stays on disk for repair.
TEST_P(DamagedRegistry, IsRefusedAtOpenAndKeptAsItIs) {
  uint64_t key = Key(u"Software\\Tolvane\\Varnel");
  ASSERT_EQ(regstore::SetValue(key, u"PasswordLock", Value{REG_BINARY, {1}}), 0u);
  // Closed before the damage, so the store has no connection to the file and nothing left to write
  // over it.
  regstore::Close();
  GetParam().apply(file);
  // Copied after the damage and compared byte for byte after the refused Open, which must not
  // repair, replace or add to the file.
  std::string damaged = ReadAll(file);
  std::string error;
  EXPECT_FALSE(regstore::Open(file, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadAll(file), damaged);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedRegistry, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                           // gtest allows only letters, digits and underscores in these names, and
                           // they must differ from each other: "not a database" becomes
                           // "not_a_database". The cast is needed because isalnum is undefined for
                           // negative char values.
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST_F(StoreFixture, AMissingFileIsANewRegistryWithItsHives) {
  regstore::Close();
  std::filesystem::remove(file);
  std::string error;
  ASSERT_TRUE(regstore::Open(file, &error)) << error;
  EXPECT_EQ(regstore::KeyPath(regstore::kCurrentUser), u"HKCU");
  EXPECT_EQ(regstore::KeyPath(regstore::kLocalMachine), u"HKLM");
  // Nothing may be left behind under the registry's name with ".new" added once Open has
  // succeeded.
  EXPECT_FALSE(std::filesystem::exists(file + ".new"));
}

// A page that goes bad while the registry is open: reading it is an error, never "no such value"
// (that would turn a PIN off) and never the end of an enumeration.
TEST_F(StoreFixture, APageDamagedWhileOpenIsAReadErrorNotAMissingValue) {
  uint64_t key = Key(u"Software\\Tolvane\\Varnel");
  ASSERT_EQ(regstore::SetValue(key, u"PasswordLock", Value{REG_BINARY, {1}}), 0u);
  SpoilTablePage(file, "vals");
  // The row it rewrites is in the table of keys, so the damaged page of values stays as it is. Its
  // purpose is to make the open store read the file again instead of answering from memory.
  TouchFromOutside(file);

  Value v;
  EXPECT_EQ(regstore::QueryValue(key, u"PasswordLock", &v), uint32_t(ERROR_CANTREAD));
  std::u16string name;
  // ERROR_NO_MORE_ITEMS here would make a caller believe that the key holds no values.
  EXPECT_EQ(regstore::EnumValue(key, 0, &name, &v), uint32_t(ERROR_CANTREAD));
  // Writing and deleting must fail too, but which error they give is left open.
  EXPECT_NE(regstore::SetValue(key, u"PasswordLock", Value{REG_BINARY, {0}}), 0u);
  EXPECT_NE(regstore::DeleteValue(key, u"PasswordLock"), 0u);
  // The one change is the first write, made before the damage.
  EXPECT_EQ(changes.size(), 1u) << "nothing is told of a change that did not happen";
}

}  // namespace
