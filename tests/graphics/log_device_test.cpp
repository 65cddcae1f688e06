// The log's rotation as the programs see it on a device: DebugOn is read from the registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/log.h"
#include "platform/kernel/files.h"
#include "platform/kernel/objects.h"
#include "platform/registry/registry.h"
#include "tests/harness/harness.h"

namespace {

const std::u16string kFolder = u"\\Program Files\\Varnel";
const std::u16string kLog = kFolder + u"\\varnel.log";

// Stores the bare UTF-16 units with no mark in front. CREATE_ALWAYS drops whatever the file held,
// so each case starts from known content even though the case before it left files behind.
void WriteText(const std::u16string& path, const std::u16string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, text.data(), DWORD(text.size() * 2), &written, nullptr);
  CloseHandle(file);
}

std::u16string ReadText(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return u"<none>";
  char16_t buffer[64] = {};
  DWORD read = 0;
  // At most 126 bytes, or 63 characters, are read, which is ample for the short words the test
  // stores.
  ReadFile(file, buffer, sizeof(buffer) - 2, &read, nullptr);
  CloseHandle(file);
  return std::u16string(buffer, read / 2);
}

// Type and size are passed through as given, because the test stores the same setting as a single
// byte and as a four-byte DWORD.
void SetDebugOn(DWORD type, const BYTE* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, u"DebugOn", 0, type, data, size), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(LogOnDevice, DebugOnAsItIsStoredRotatesTheLockScreensLog) {
  harness::Device device;
  ASSERT_TRUE(device.booted());
  // The log is opened by its bare name but looked for in kFolder, so the program's path is set to
  // that folder before the first OpenLog.
  setenv("VARNEL_EXE", "\\Program Files\\Varnel\\varnel.exe", 1);
  CreateDirectoryW(u"\\Program Files", nullptr);
  CreateDirectoryW(kFolder.c_str(), nullptr);

  struct Case {
    const char* what;
    DWORD type;
    std::basic_string<BYTE> value;
    const LogKind& kind;
    bool rotates;
  };
  const Case cases[] = {
      {"one byte, lock screen", REG_BINARY, {1}, LOG_LOCKSCREEN, true},
      {"a DWORD set by hand", REG_DWORD, {1, 0, 0, 0}, LOG_LOCKSCREEN, true},
      {"off", REG_BINARY, {0}, LOG_LOCKSCREEN, false},
      {"the settings program never rotates", REG_BINARY, {1}, LOG_SETTINGS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDebugOn(c.type, c.value.data(), DWORD(c.value.size()));
    WriteText(kLog, u"current");
    WriteText(kLog + u".1", u"older");
    DeleteFileW((kLog + u".2").c_str());
    LogFile log;
    OpenLog(log, u"varnel.log", c.kind);
    CloseLog(log);
    // With rotation "current" moves to .1 and "older" to .2; without it .1 still holds "older" and
    // .2 does not exist.
    EXPECT_EQ(ReadText(kLog + u".1"), c.rotates ? u"current" : u"older");
    EXPECT_EQ(ReadText(kLog + u".2"), c.rotates ? u"older" : u"<none>");
  }
}

}  // namespace
