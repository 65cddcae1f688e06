// The registry API of a program against a booted device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/imaging/com.h"
#include "platform/registry/registry.h"
#include "tests/registry/device_env.h"

namespace {

// Opens the key or makes it, and hands the caller a handle to close. It uses EXPECT because ASSERT
// cannot be used in a function that returns a value; after a failure the test goes on with
// whatever handle came back. Pass disposition to learn whether the key was new.
HKEY Create(const std::u16string& path, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, disposition),
            ERROR_SUCCESS);
  return key;
}

// Stores the bytes just as given, without adding a terminating zero, which lets tests store texts
// that lack one. Texts are spelled as UTF-16, low byte first. A failed ASSERT leaves only this
// helper, not the calling test.
void Put(HKEY key, const char16_t* name, DWORD type, std::vector<uint8_t> bytes) {
  ASSERT_EQ(RegSetValueEx(key, name, 0, type, bytes.data(), DWORD(bytes.size())), ERROR_SUCCESS);
}

// Each test works under a key of its own, so what one leaves behind does not disturb the next.
class RegistryApi : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TheDevice().booted()); }
};

TEST_F(RegistryApi, QueriesGiveExactSizesAndLeaveTooSmallBuffersAlone) {
  HKEY key = Create(u"Software\\Tolvane\\Query");
  Put(key, u"Dword", REG_DWORD, {5, 0, 0, 0});
  Put(key, u"Text", REG_SZ, {'a', 0, 'b', 0, 'c', 0, 0, 0});
  Put(key, u"Bare", REG_SZ, {'a', 0, 'b', 0, 'c', 0});  // no terminating zero
  Put(key, u"Empty", REG_SZ, {});
  Put(key, u"One", REG_SZ, {0});  // the browser's empty text: one byte
  Put(key, u"Switch", REG_BINARY, {1});

  // A byte that occurs in none of the stored values, so any byte the query wrote shows up.
  constexpr uint8_t kFill = 0xCC;
  // Put into type before each query; finding it afterwards proves that a failed lookup left the
  // type alone.
  constexpr DWORD kNoType = 0xEEEE;
  struct Case {
    const char16_t* name;
    int buffer;  // -1: no buffer, a size query
    LONG result;
    DWORD bytes_out;
    DWORD type_out;
    // May reach past the value to check the byte behind it: "dWORD" with room for 8 expects four
    // data bytes and then an untouched kFill.
    std::vector<uint8_t> data_out;  // the buffer's first bytes afterwards
  } cases[] = {
      {u"Dword", 4, ERROR_SUCCESS, 4, REG_DWORD, {5, 0, 0, 0}},
      {u"Dword", 3, ERROR_MORE_DATA, 4, REG_DWORD, {kFill, kFill, kFill}},
      {u"Dword", -1, ERROR_SUCCESS, 4, REG_DWORD, {}},
      {u"dWORD", 8, ERROR_SUCCESS, 4, REG_DWORD, {5, 0, 0, 0, kFill}},
      {u"Missing", 4, ERROR_FILE_NOT_FOUND, 4, kNoType, {kFill, kFill, kFill, kFill}},
      {u"Missing", -1, ERROR_FILE_NOT_FOUND, 4, kNoType, {}},
      {u"Text", 8, ERROR_SUCCESS, 8, REG_SZ, {'a', 0, 'b', 0, 'c', 0, 0, 0}},
      {u"Text", 6, ERROR_MORE_DATA, 8, REG_SZ, {kFill, kFill, kFill, kFill, kFill, kFill}},
      {u"Bare", 40, ERROR_SUCCESS, 6, REG_SZ, {'a', 0, 'b', 0, 'c', 0, kFill, kFill}},
      {u"Empty", 40, ERROR_SUCCESS, 0, REG_SZ, {kFill}},
      {u"One", 40, ERROR_SUCCESS, 1, REG_SZ, {0, kFill}},
      {u"Switch", 1, ERROR_SUCCESS, 1, REG_BINARY, {1}},
      {u"Switch", 0, ERROR_MORE_DATA, 1, REG_BINARY, {kFill}},
  };
  for (const auto& c : cases) {
    // Larger than the biggest size any case claims (40), so the bytes compared afterwards always
    // lie inside the vector.
    std::vector<uint8_t> buffer(64, kFill);
    DWORD type = kNoType;
    // A size query starts from 4, so the "Missing" row without a buffer can show that the count is
    // not changed when there is no such value.
    DWORD bytes = c.buffer < 0 ? 4 : DWORD(c.buffer);
    LONG result = RegQueryValueEx(key, c.name, nullptr, &type,
                                  c.buffer < 0 ? nullptr : buffer.data(), &bytes);
    std::string what = std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) +
                       " with " + std::to_string(c.buffer);
    EXPECT_EQ(result, c.result) << what;
    EXPECT_EQ(bytes, c.bytes_out) << what;
    EXPECT_EQ(type, c.type_out) << what;
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + long(c.data_out.size())),
              c.data_out)
        << what;
  }
  // A data buffer without a size pointer is refused, since the call could not know how much room
  // there is.
  EXPECT_EQ(
      RegQueryValueEx(key, u"Dword", nullptr, nullptr, std::vector<uint8_t>(4).data(), nullptr),
      ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryApi, ShellHelpersReadOnlyTheirTypeAndAlwaysTerminate) {
  HKEY key = Create(u"Software\\Tolvane\\Helpers");
  Put(key, u"Dword", REG_DWORD, {7, 0, 0, 0});
  Put(key, u"Bare", REG_SZ, {'a', 0, 'b', 0, 'c', 0});
  Put(key, u"One", REG_SZ, {0});
  Put(key, u"Switch", REG_BINARY, {1});
  RegCloseKey(key);
  const char16_t* kKey = u"Software\\Tolvane\\Helpers";

  // Each query starts with 99 in the variable, so 99 afterwards means that nothing was written. A
  // wrong type gives E_INVALIDARG; a missing value gives the Win32 code wrapped as an HRESULT.
  struct DwordCase {
    const char16_t* name;
    HRESULT result;
    DWORD value;
  } dwords[] = {
      {u"Dword", S_OK, 7},
      {u"Bare", E_INVALIDARG, 99},    // another type: the value is left alone
      {u"Switch", E_INVALIDARG, 99},  // a 1-byte switch is no DWORD
      {u"Missing", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), 99},
  };
  for (const auto& c : dwords) {
    DWORD value = 99;
    EXPECT_EQ(RegistryGetDWORD(HKEY_CURRENT_USER, kKey, c.name, &value), c.result);
    EXPECT_EQ(value, c.value);
  }
  // A missing key gives the same error as a missing value.
  DWORD value = 99;
  EXPECT_EQ(RegistryGetDWORD(HKEY_CURRENT_USER, u"Software\\Tolvane\\Nowhere", u"Dword", &value),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  // The size counts characters, including the terminating zero: "abc" fits in 4 but not in 3. When
  // it does not fit, the result is an empty text, not "ab".
  struct StringCase {
    const char16_t* name;
    UINT chars;
    HRESULT result;
    std::u16string text;
  } strings[] = {
      {u"Bare", 260, S_OK, u"abc"},
      {u"Bare", 4, S_OK, u"abc"},
      {u"Bare", 3, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), u""},
      {u"One", 260, S_OK, u""},
      {u"Dword", 260, E_INVALIDARG, u""},
      {u"Missing", 260, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), u""},
  };
  for (const auto& c : strings) {
    // Filled with 'x', so an empty text afterwards proves that the helper wrote a zero at the
    // start, even when it failed.
    std::u16string buffer(300, u'x');
    EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, kKey, c.name, buffer.data(), c.chars), c.result);
    EXPECT_EQ(std::u16string(buffer.c_str()), c.text);
  }

  // The key "New" does not exist yet; setting the text has to make it. One letter and its zero are
  // two UTF-16 units, hence the 4 bytes expected below.
  ASSERT_EQ(
      RegistrySetString(HKEY_CURRENT_USER, u"Software\\Tolvane\\Helpers\\New", u"LoadTheme", u"t"),
      S_OK);
  HKEY made = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Tolvane\\Helpers\\New", 0, KEY_READ, &made),
            ERROR_SUCCESS);
  DWORD bytes = 0;
  ASSERT_EQ(RegQueryValueEx(made, u"loadtheme", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, 4u) << "with its terminating zero";
  RegCloseKey(made);
}

TEST_F(RegistryApi, KeysOpenWithoutCaseAndReportWhetherTheyWereMade) {
  DWORD disposition = 0;
  HKEY key = Create(u"Software\\Tolvane\\Case", &disposition);
  // Holds only if nothing has made this key on the device before.
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  key = Create(u"SOFTWARE\\TOLVANE\\case", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  Put(key, u"AutoStart", REG_BINARY, {1});
  // A second handle to the same key: what was written through the first must be readable through
  // this one, again in another spelling.
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"software\\tolvane\\Case", 0, KEY_READ, &same),
            ERROR_SUCCESS);
  BYTE b = 0;
  DWORD bytes = 1;
  EXPECT_EQ(RegQueryValueEx(same, u"Autostart", nullptr, nullptr, &b, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(RegFlushKey(same), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(same), ERROR_SUCCESS);
  // A handle is good for one close. Closing it again or querying through it reports an error.
  EXPECT_EQ(RegCloseKey(same), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(same, u"Autostart", nullptr, nullptr, nullptr, &bytes),
            ERROR_INVALID_HANDLE);
  RegCloseKey(key);

  HKEY missing = nullptr;
  // The key was made under HKEY_CURRENT_USER; the same path under HKEY_LOCAL_MACHINE is another
  // place. The failed open must leave the handle null.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Tolvane\\Case", 0, KEY_READ, &missing),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(RegistryApi, DeletingAKeyTakesItsSubkeysAndEnumerationEnds) {
  HKEY cache = Create(u"Software\\Tolvane\\Enum\\Tasks");
  for (const char16_t* name : {u"0", u"1", u"10", u"2"})
    RegCloseKey(Create(std::u16string(u"Software\\Tolvane\\Enum\\Tasks\\") + name));
  // Kept open on purpose, to see below what a handle does once its key is deleted.
  HKEY deep = Create(u"Software\\Tolvane\\Enum\\Tasks\\1\\Notes");
  Put(deep, u"Text", REG_SZ, {'x', 0});
  Put(cache, u"TaskCount", REG_DWORD, {4, 0, 0, 0});

  std::vector<std::u16string> names;
  WCHAR name[256];
  DWORD chars = 256;
  DWORD i = 0;
  LONG result;
  // chars goes in as the room in name and comes out as the length without the zero. It must be set
  // back to 256 on each pass, or the next name would have only as much room as the last one was
  // long.
  while ((result = RegEnumKeyEx(cache, i++, name, &chars, nullptr, nullptr, nullptr, nullptr)) ==
         ERROR_SUCCESS) {
    names.push_back(std::u16string(name, chars));
    chars = 256;
  }
  EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
  // "10" comes before "2", so the subkeys are not sorted as numbers.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"0", u"1", u"10", u"2"}));
  chars = 2;
  // Index 2 is "10", which needs three characters with its zero, so room for two is not enough.
  EXPECT_EQ(RegEnumKeyEx(cache, 2, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);

  chars = 256;
  DWORD type = 0, bytes = 4;
  BYTE data[4];
  ASSERT_EQ(RegEnumValue(cache, 0, name, &chars, nullptr, &type, data, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"TaskCount");
  EXPECT_EQ(type, REG_DWORD);
  chars = 256;
  EXPECT_EQ(RegEnumValue(cache, 1, name, &chars, nullptr, &type, data, &bytes),
            ERROR_NO_MORE_ITEMS);

  HKEY parent = Create(u"Software\\Tolvane\\Enum");
  // The deletion takes "Tasks" in another spelling and removes all that lies below it, down to
  // "1\Notes".
  ASSERT_EQ(RegDeleteKey(parent, u"tasks"), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyEx(parent, u"Tasks\\1\\Notes", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegEnumKeyEx(parent, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  // The handle itself is still open, so the error is that the key was deleted, not that the handle
  // is invalid.
  EXPECT_EQ(RegSetValueEx(deep, u"Text", 0, REG_SZ, data, 2), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKey(parent, u"Tasks"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(parent, u"None"), ERROR_FILE_NOT_FOUND);
  // Handles to deleted keys still have to be closed.
  for (HKEY k : {cache, deep, parent}) RegCloseKey(k);
}

TEST_F(RegistryApi, BadInputIsRefusedAndLosesNothing) {
  HKEY key = Create(u"Software\\Tolvane\\Bad");
  Put(key, u"Mode", REG_DWORD, {1, 0, 0, 0});
  // Differs from the stored 1 in every byte, so even a partly accepted write would change the
  // value read back.
  BYTE four[4] = {9, 9, 9, 9};
  struct Case {
    const char* what;
    DWORD type;
    const BYTE* data;
    DWORD bytes;
  } cases[] = {
      {"an absurd size", REG_BINARY, four, 0xFFFFFFFFu},
      {"one byte past the limit", REG_BINARY, four, kRegMaxValueBytes + 1},
      {"no data but a size", REG_BINARY, nullptr, 4},
      {"a DWORD of two bytes", REG_DWORD, four, 2},
      {"an unknown type", 99, four, 4},
  };
  // Each case tries to overwrite the same good value, which must still read 1 afterwards.
  for (const auto& c : cases) {
    EXPECT_EQ(RegSetValueEx(key, u"Mode", 0, c.type, c.data, c.bytes), ERROR_INVALID_PARAMETER)
        << c.what;
    DWORD value = 0;
    // With a null subkey the value is read from the key itself.
    EXPECT_EQ(RegistryGetDWORD(key, nullptr, u"Mode", &value), S_OK);
    EXPECT_EQ(value, 1u) << c.what;
  }
  // Paths with an empty part: a doubled, a leading and a trailing backslash. None may make a key,
  // not even the valid part before the error.
  for (const char16_t* path : {u"Software\\\\Tolvane", u"\\Software", u"Software\\Tolvane\\"}) {
    HKEY made = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
                             nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(made, nullptr);
  }
  HKEY none = nullptr;
  // A number that is neither a root key nor a handle obtained from an open or create call.
  EXPECT_EQ(RegCreateKeyEx(reinterpret_cast<HKEY>(uintptr_t(0x1234)), u"X", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &none, nullptr),
            ERROR_INVALID_HANDLE);
  // An empty path names no subkey; it must not be taken to mean the root key itself.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u""), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryApi, WatchedWritesAreTracedWithoutSecrets) {
  HKEY key = Create(u"Software\\Tolvane\\Varnel");
  Put(key, u"LockMode", REG_DWORD, {12, 0, 0, 0});
  // The bytes are the start of a digest text; the trace may record that this value was written,
  // but not what was written.
  Put(key, u"SavedPassword", REG_BINARY, {'$', 'a', 'r', 'g', 'o', 'n'});
  HKEY other = Create(u"Software\\Elsewhere");
  Put(other, u"Loud", REG_DWORD, {1, 0, 0, 0});
  ASSERT_EQ(RegDeleteValue(key, u"LockMode"), ERROR_SUCCESS);
  std::string line;
  ASSERT_TRUE(TheDevice().WaitTrace(
      R"("ev":"reg","key":"HKCU\\\\Software\\\\Tolvane\\\\Varnel","name":"LockMode","type":"REG_DWORD","data":12)",
      2000, &line));
  ASSERT_TRUE(TheDevice().WaitTrace(R"("name":"SavedPassword")", 2000, &line));
  EXPECT_EQ(line.find("argon"), std::string::npos) << line;
  // 24 61 72 are the hex codes of "$ar", the first three bytes stored above.
  EXPECT_EQ(line.find("246172"), std::string::npos) << line;  // nor as hex
  ASSERT_TRUE(TheDevice().WaitTrace(R"("name":"LockMode","deleted":true)", 2000, &line));
  // Runs after the wait for the later deletion, which keeps this check for an absent line from
  // looking too early.
  for (const auto& l : TheDevice().Trace()) EXPECT_EQ(l.find("Elsewhere"), std::string::npos) << l;
  RegCloseKey(key);
  RegCloseKey(other);
}

}  // namespace
