// `phone reg`: the forms a person or a script uses, and the registry across a restart.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/harness/harness.h"
#include "tests/registry/registry_damage.h"

namespace {

// ListDeleteAndClearErrors counts on this key being absent when its device starts; the other tests
// here let `reg set` make it, as nothing creates it beforehand.
constexpr const char* kKey = "HKCU\\Software\\Tolvane\\Varnel";

TEST(RegCommand, SetAndGetEachTypeInItsForm) {
  harness::Device device;
  ASSERT_TRUE(device.booted());
  // `data` is the DATA argument as typed; `shown` is the JSON that `get` prints, without the
  // newline the loop appends. The two differ where a form is normalised: 0x14 comes back as
  // decimal 20, and 00A1ff as lower-case 00a1ff. 4294967295 is the largest DWORD, so it fails if
  // the number passes through a signed 32-bit type.
  struct Case {
    const char* name;
    const char* type;
    const char* data;
    const char* shown;
  } cases[] = {
      {"Delay", "REG_DWORD", "5", R"({"type": "REG_DWORD", "data": 5})"},
      {"Mask", "REG_DWORD", "0x14", R"({"type": "REG_DWORD", "data": 20})"},
      {"Max", "REG_DWORD", "4294967295", R"({"type": "REG_DWORD", "data": 4294967295})"},
      {"Wallpaper", "REG_SZ", "\\My Documents\\Wörld \"1\".jpg",
       R"({"type": "REG_SZ", "data": "\\My Documents\\Wörld \"1\".jpg"})"},
      {"Empty", "REG_SZ", "", R"({"type": "REG_SZ", "data": ""})"},
      {"Next", "REG_BINARY", "00A1ff", R"({"type": "REG_BINARY", "data": "00a1ff"})"},
      {"List", "REG_MULTI_SZ", R"(["a", "b c"])",
       R"({"type": "REG_MULTI_SZ", "data": ["a", "b c"]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(device.Phone({"reg", "set", kKey, c.name, c.type, c.data}), 0) << c.name;
    EXPECT_EQ(device.PhoneOut({"reg", "get", kKey, c.name}), std::string(c.shown) + "\n") << c.name;
  }
  // Names without case; the name stays as first written.
  EXPECT_EQ(
      device.PhoneOut({"reg", "get", "hkey_current_user\\SOFTWARE\\tolvane\\varnel", "DELAY"}),
      R"({"type": "REG_DWORD", "data": 5})"
      "\n");
}

// The steps build on each other: two values and the subkey Sim are made for the listing, then one
// value is deleted, then the whole tree. The listing gives values and subkeys in one object, and
// names Sim without showing what it holds.
TEST(RegCommand, ListDeleteAndClearErrors) {
  harness::Device device;
  ASSERT_EQ(
      device.Phone({"reg", "set", "HKLM\\System\\Device\\Phone", "Status", "REG_DWORD", "16"}), 0);
  ASSERT_EQ(device.Phone({"reg", "set", "HKLM\\System\\Device\\Phone", "Current Operator Name",
                          "REG_SZ", "O2"}),
            0);
  ASSERT_EQ(
      device.Phone({"reg", "set", "HKLM\\System\\Device\\Phone\\Sim", "Ready", "REG_DWORD", "1"}),
      0);
  EXPECT_EQ(device.PhoneOut({"reg", "get", "HKLM\\System\\Device\\Phone"}),
            R"({"values": {"Status": {"type": "REG_DWORD", "data": 16}, )"
            R"("Current Operator Name": {"type": "REG_SZ", "data": "O2"}}, "subkeys": ["Sim"]})"
            "\n");

  // The value was written as "Status", so deleting "status" shows that deletion ignores case too.
  EXPECT_EQ(device.Phone({"reg", "del", "HKLM\\System\\Device\\Phone", "status"}), 0);
  std::string out;
  // `out` is captured to show that a failed get prints nothing on standard output; a script sees
  // only exit code 1.
  EXPECT_EQ(device.Phone({"reg", "get", "HKLM\\System\\Device\\Phone", "Status"}, &out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(device.Phone({"reg", "del", "HKLM\\System\\Device\\Phone", "Status"}), 1);
  // Deletes two levels above Sim. The get that follows shows that the keys below went too, and the
  // second delete shows that a key already gone is an error rather than a silent success.
  EXPECT_EQ(device.Phone({"reg", "del", "HKLM\\System\\Device"}), 0);
  EXPECT_EQ(device.Phone({"reg", "get", "HKLM\\System\\Device\\Phone\\Sim"}), 1);
  EXPECT_EQ(device.Phone({"reg", "del", "HKLM\\System\\Device"}), 1);

  // Each row must end with exit code 1; `what` names the row when it does not. 4294967296 is one
  // more than 32 bits can hold, and "abc" has half a byte left over. The last row stops after the
  // key, with no name, type or data.
  struct Bad {
    const char* what;
    std::vector<std::string> args;
  } bad[] = {
      {"a word as a DWORD", {"reg", "set", kKey, "X", "REG_DWORD", "five"}},
      {"a negative DWORD", {"reg", "set", kKey, "X", "REG_DWORD", "-1"}},
      {"too large a DWORD", {"reg", "set", kKey, "X", "REG_DWORD", "4294967296"}},
      {"odd hex", {"reg", "set", kKey, "X", "REG_BINARY", "abc"}},
      {"not a list", {"reg", "set", kKey, "X", "REG_MULTI_SZ", "a,b"}},
      {"an unknown type", {"reg", "set", kKey, "X", "REG_QWORD", "1"}},
      {"an unknown hive", {"reg", "set", "HKXX\\Software", "X", "REG_DWORD", "1"}},
      {"an empty component", {"reg", "set", "HKCU\\Software\\\\Tolvane", "X", "REG_DWORD", "1"}},
      {"a missing key", {"reg", "get", "HKCU\\Software\\Nothing"}},
      {"a hive", {"reg", "del", "HKCU"}},
      {"no name", {"reg", "set", kKey}},
  };
  for (const auto& b : bad) EXPECT_EQ(device.Phone(b.args), 1) << b.what;
  // Most rows above try to set a value at or below HKCU\Software\Tolvane. If a refused command had
  // made its key before checking the data, this get would find the parent and return 0.
  EXPECT_EQ(device.Phone({"reg", "get", "HKCU\\Software\\Tolvane"}), 1)
      << "nothing was made on the way";
}

TEST(RegCommand, TheRegistrySurvivesHaltAndBoot) {
  harness::Device device;
  ASSERT_EQ(device.Phone({"reg", "set", kKey, "PasswordTime", "REG_DWORD", "300"}), 0);
  ASSERT_EQ(device.Phone({"reg", "set", kKey, "TimeFormat", "REG_SZ", "hh:mm"}), 0);
  // The same Device object is halted and booted again, so the values read below can only come from
  // what the registry kept on disk. The last read uses another case, to show that names still
  // match without case after a restart.
  device.Halt();
  ASSERT_TRUE(device.Boot(harness::BootOptions()));
  EXPECT_EQ(device.PhoneOut({"reg", "get", kKey, "PasswordTime"}),
            R"({"type": "REG_DWORD", "data": 300})"
            "\n");
  EXPECT_EQ(device.PhoneOut({"reg", "get", kKey, "timeformat"}),
            R"({"type": "REG_SZ", "data": "hh:mm"})"
            "\n");
}

// Values too large for a command line come from a file, in the form DATA has on the line.
TEST(RegCommand, DataFromAFile) {
  harness::Device device;
  // Two hex digits make one byte, hence the factor 2. The digits are lower case because `get`
  // prints lower case, so the output can be compared with `big` unchanged.
  std::string big(2 * 300000, 'a');  // 300 000 bytes, more than one argument may carry
  std::string file = device.folder() + "/value.txt";
  // The newline at the end belongs to the file, not to the value: the expected output holds the
  // digits alone.
  std::ofstream(file) << big << "\n";
  ASSERT_EQ(device.Phone({"reg", "set", kKey, "Blob", "REG_BINARY", "--file", file}), 0);
  EXPECT_EQ(device.PhoneOut({"reg", "get", kKey, "Blob"}),
            R"({"type": "REG_BINARY", "data": ")" + big + "\"}\n");
  // A CR LF ending must be dropped as a whole. If only the LF went, the string would come back
  // with a carriage return after "Wörld".
  std::ofstream(file, std::ios::trunc) << "Wörld\r\n";
  ASSERT_EQ(device.Phone({"reg", "set", kKey, "Name", "REG_SZ", "--file", file}), 0);
  EXPECT_EQ(device.PhoneOut({"reg", "get", kKey, "Name"}), R"({"type": "REG_SZ", "data": "Wörld"})"
                                                           "\n");
  // A file that cannot be read gives exit code 1, with the reason on the error stream.
  std::string err;
  EXPECT_EQ(device.Phone({"reg", "set", kKey, "Name", "REG_SZ", "--file", file + ".missing"},
                         nullptr, &err),
            1);
  EXPECT_NE(err.find("cannot read"), std::string::npos) << err;
}

// A page of the registry damaged while the device runs: reading it is an error in words, never
// "no such value"; and the next boot refuses the damaged registry instead of starting afresh.
TEST(RegCommand, ADamagedRegistryIsAnErrorAndIsNeverReplaced) {
  harness::Device device;
  ASSERT_EQ(device.Phone({"reg", "set", kKey, "PasswordLock", "REG_BINARY", "01"}), 0);
  std::string db = device.folder() + "/registry.db";
  // The order matters: the page is spoiled first, then a write from another connection makes the
  // running registry read its file again. Without that write it could answer from pages it still
  // has in memory, and the damage would go unseen.
  registry_damage::SpoilTablePage(db, "vals");
  registry_damage::TouchFromOutside(db);
  std::string out, err;
  EXPECT_EQ(device.Phone({"reg", "get", kKey, "PasswordLock"}, &out, &err), 1);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("error 1012 (ERROR_CANTREAD: the registry cannot be read"), std::string::npos)
      << err;

  device.Halt();
  // Copied after the halt, so whatever the shutdown itself writes to the file is already in the
  // copy. The failed boot must then leave every byte as it was.
  std::string damaged = registry_damage::ReadAll(db);
  EXPECT_FALSE(device.Boot(harness::BootOptions()));
  EXPECT_EQ(registry_damage::ReadAll(db), damaged);
  // SQLite opens a file of zero bytes as a new, empty database without complaint, so this case
  // must be caught by the registry itself.
  registry_damage::WriteAll(db, "");
  // Boots through the command this time, because the test needs the error text as well as the
  // failure.
  EXPECT_EQ(device.Phone({"boot", "--headless"}, nullptr, &err), 1);
  EXPECT_NE(err.find("cannot open the registry"), std::string::npos) << err;
  EXPECT_NE(err.find("registry.db: it holds no registry"), std::string::npos) << err;
  EXPECT_EQ(registry_damage::ReadAll(db), "") << "an emptied registry is not taken for a new one";
}

}  // namespace
