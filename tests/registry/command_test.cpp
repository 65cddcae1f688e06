// `phone reg`: the forms a person or a script uses, and the registry across a restart.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/harness.h"

namespace {

constexpr const char* kKey = "HKCU\\Software\\Tolvane\\Varnel";

TEST(RegCommand, SetAndGetEachTypeInItsForm) {
  harness::Device device;
  ASSERT_TRUE(device.booted());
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
      {"List", "REG_MULTI_SZ", R"(["a", "b c"])", R"({"type": "REG_MULTI_SZ", "data": ["a", "b c"]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(device.Phone({"reg", "set", kKey, c.name, c.type, c.data}), 0) << c.name;
    EXPECT_EQ(device.PhoneOut({"reg", "get", kKey, c.name}), std::string(c.shown) + "\n") << c.name;
  }
  // Names without case; the name stays as first written.
  EXPECT_EQ(device.PhoneOut({"reg", "get", "hkey_current_user\\SOFTWARE\\tolvane\\varnel", "DELAY"}),
            R"({"type": "REG_DWORD", "data": 5})"
            "\n");
}

TEST(RegCommand, ListDeleteAndClearErrors) {
  harness::Device device;
  ASSERT_EQ(device.Phone({"reg", "set", "HKLM\\System\\Device\\Phone", "Status", "REG_DWORD", "16"}), 0);
  ASSERT_EQ(device.Phone({"reg", "set", "HKLM\\System\\Device\\Phone", "Current Operator Name", "REG_SZ", "O2"}), 0);
  ASSERT_EQ(device.Phone({"reg", "set", "HKLM\\System\\Device\\Phone\\Sim", "Ready", "REG_DWORD", "1"}), 0);
  EXPECT_EQ(device.PhoneOut({"reg", "get", "HKLM\\System\\Device\\Phone"}),
            R"({"values": {"Status": {"type": "REG_DWORD", "data": 16}, )"
            R"("Current Operator Name": {"type": "REG_SZ", "data": "O2"}}, "subkeys": ["Sim"]})"
            "\n");

  EXPECT_EQ(device.Phone({"reg", "del", "HKLM\\System\\Device\\Phone", "status"}), 0);
  std::string out;
  EXPECT_EQ(device.Phone({"reg", "get", "HKLM\\System\\Device\\Phone", "Status"}, &out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(device.Phone({"reg", "del", "HKLM\\System\\Device\\Phone", "Status"}), 1);
  EXPECT_EQ(device.Phone({"reg", "del", "HKLM\\System\\Device"}), 0);
  EXPECT_EQ(device.Phone({"reg", "get", "HKLM\\System\\Device\\Phone\\Sim"}), 1);
  EXPECT_EQ(device.Phone({"reg", "del", "HKLM\\System\\Device"}), 1);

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
  EXPECT_EQ(device.Phone({"reg", "get", "HKCU\\Software\\Tolvane"}), 1) << "nothing was made on the way";
}

TEST(RegCommand, TheRegistrySurvivesHaltAndBoot) {
  harness::Device device;
  ASSERT_EQ(device.Phone({"reg", "set", kKey, "PasswordTime", "REG_DWORD", "300"}), 0);
  ASSERT_EQ(device.Phone({"reg", "set", kKey, "TimeFormat", "REG_SZ", "hh:mm"}), 0);
  device.Halt();
  ASSERT_TRUE(device.Boot(harness::BootOptions()));
  EXPECT_EQ(device.PhoneOut({"reg", "get", kKey, "PasswordTime"}), R"({"type": "REG_DWORD", "data": 300})"
                                                                   "\n");
  EXPECT_EQ(device.PhoneOut({"reg", "get", kKey, "timeformat"}), R"({"type": "REG_SZ", "data": "hh:mm"})"
                                                                 "\n");
}

}  // namespace
