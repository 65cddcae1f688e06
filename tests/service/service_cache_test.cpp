// The service's message cache on a device with the real Kestrin and Varnel and LockNotification
// on: the newest unread message of each store lands under the settings key for the lock screen's
// prompt, and the lock screen's requests open or mark read the message a cache holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "platform/base/utf.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"
#include "tests/service/service_device.h"

namespace {

using namespace service_test;

constexpr const WCHAR* SmsCache = u"Software\\Tolvane\\Varnel\\SMS";
constexpr const WCHAR* MmsCache = u"Software\\Tolvane\\Varnel\\MMS";
constexpr const WCHAR* MailCache = u"Software\\Tolvane\\Varnel\\Message";

std::u16string Text(const WCHAR* key, const WCHAR* name) {
  WCHAR text[400] = {};
  RegistryGetString(HKEY_CURRENT_USER, key, name, text, 400);
  return text;
}

DWORD BinaryBytes(const WCHAR* key, const WCHAR* name) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, 0, &k) != ERROR_SUCCESS) return 0;
  DWORD type = 0, bytes = 0;
  LONG error = RegQueryValueEx(k, name, nullptr, &type, nullptr, &bytes);
  RegCloseKey(k);
  return error == ERROR_SUCCESS && type == REG_BINARY ? bytes : 0;
}

bool KeyExists(HKEY hive, const WCHAR* key) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(hive, key, 0, 0, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// A cache write of the service, as the trace shows it.
std::string CacheWrite(const char* kind, const char* name) {
  return std::string(R"("ev":"reg","key":"HKCU\\\\Software\\\\Tolvane\\\\Varnel\\\\)") + kind +
         R"(","name":")" + name + "\"";
}

class ServiceCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ProvisionVarnel(device_);
    ASSERT_TRUE(SetSetting(device_, "LockNotification", "REG_BINARY", "01"));
    ASSERT_TRUE(SetSetting(device_, "DebugOn", "REG_BINARY", "01"));
    StartService(device_);
    ASSERT_TRUE(device_.WaitTrace(Post("Varnel", "Kestrin", WM_RequestState), 5000));
  }

  // Runs the phone command and waits for the trace line that follows it.
  void Expect(const std::vector<std::string>& command, const std::string& pattern,
              int timeout_ms = 5000) {
    int64_t since = device_.LastTraceTime() + 1;
    ASSERT_EQ(device_.Phone(command), 0);
    ASSERT_TRUE(device_.WaitTrace(pattern, timeout_ms, nullptr, since)) << pattern;
  }

  // Posts a request of the lock screen to the service and waits for the line that follows it.
  void Ask(UINT message, WPARAM store, const std::string& pattern) {
    int64_t since = device_.LastTraceTime() + 1;
    ASSERT_TRUE(PostMessage(FindWindow(ServiceWindowName, nullptr), message, store, 0));
    ASSERT_TRUE(device_.WaitTrace(pattern, 5000, nullptr, since)) << pattern;
  }

  harness::Device device_;
};

TEST_F(ServiceCache, TheNewestUnreadSmsIsCachedWhole) {
  Expect({"sms", "in", "+441111", "first"}, CacheWrite("SMS", "EntryID"));
  Expect({"sms", "in", "+442222", "second"}, CacheWrite("SMS", "EntryID"));
  EXPECT_EQ(Text(SmsCache, u"Sender"), u"+442222");
  EXPECT_EQ(Text(SmsCache, u"Subject"), u"second");
  EXPECT_EQ(Text(SmsCache, u"Email"), u"\"+442222\" <+442222>");
  EXPECT_EQ(BinaryBytes(SmsCache, u"Time"), 8u);
  EXPECT_EQ(BinaryBytes(SmsCache, u"EntryID"), 16u);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, MailCache)) << "an SMS writes no account";
  EXPECT_TRUE(
      device_.WaitTrace(Post("Kestrin", "Varnel", WM_CHANGE_MESSAGINGSMSUNREAD) + "\"wParam\":2"));
}

TEST_F(ServiceCache, AReadNewestMessageIsPassedOverForTheNextUnreadOne) {
  Expect({"sms", "in", "+441111", "older"}, CacheWrite("SMS", "EntryID"));
  Expect({"sms", "in", "+442222", "newer"}, CacheWrite("SMS", "EntryID"));
  // The lock screen marks the cached (newest) one read: the count falls and the older is cached.
  Ask(WM_MarkReadMessage, 2,
      R"("ev":"message","op":"flags","store":"SMS","id":\d+,"from":"\+442222","flags":1)");
  ASSERT_TRUE(
      device_.WaitTrace(Post("Kestrin", "Varnel", WM_CHANGE_MESSAGINGSMSUNREAD) + "\"wParam\":1"));
  ASSERT_TRUE(harness::Pump([] { return Text(SmsCache, u"Subject") == u"older"; }));
}

TEST_F(ServiceCache, AnMmsWithItsAttachmentsIsCachedAndMarkedReadWithThemKept) {
  Expect({"mms", "in", "+443333", "a picture"}, CacheWrite("MMS", "EntryID"));
  EXPECT_EQ(Text(MmsCache, u"Subject"), u"a picture");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, MailCache));
  Ask(WM_MarkReadMessage, 3, R"("op":"flags","store":"MMS","id":\d+,"from":"\+443333","flags":17)");
  EXPECT_TRUE(
      device_.WaitTrace(Post("Kestrin", "Varnel", WM_CHANGE_MESSAGINGMMSUNREAD) + "\"wParam\":0"));
}

TEST_F(ServiceCache, TheLockScreenOpensTheCachedMessage) {
  Expect({"sms", "in", "+441111", "open me"}, CacheWrite("SMS", "EntryID"));
  Ask(WM_OpenMessage, 2,
      R"("ev":"message","op":"display","store":"SMS","id":\d+,"from":"\+441111","flags":1)");
  EXPECT_TRUE(
      device_.WaitTrace(Post("Kestrin", "Varnel", WM_CHANGE_MESSAGINGSMSUNREAD) + "\"wParam\":0"));
  // Without an entry id nothing is opened.
  ASSERT_TRUE(PostMessage(FindWindow(ServiceWindowName, nullptr), WM_OpenMessage, 4, 0));
  harness::PumpFor(300);
  int displays = 0;
  for (const std::string& line : device_.Trace())
    displays += line.find("\"op\":\"display\"") != std::string::npos;
  EXPECT_EQ(displays, 1);
}

TEST_F(ServiceCache, TheLastAccountsMailIsCachedWithItsAccount) {
  Expect({"mail", "in", "Work", "Bob Smith <bob@example.org>", "Lunch?"},
         CacheWrite("Message", "EntryID"));
  EXPECT_EQ(Text(MailCache, u"Account"), u"Work");
  EXPECT_EQ(Text(MailCache, u"Sender"), u"Bob Smith");
  EXPECT_EQ(Text(MailCache, u"Email"), u"bob@example.org");
  Expect({"mail", "in", "Home", "ann@example.org", "Tea"}, CacheWrite("Message", "EntryID"));
  EXPECT_EQ(Text(MailCache, u"Account"), u"Home");
  EXPECT_EQ(Text(MailCache, u"Subject"), u"Tea");
}

TEST_F(ServiceCache, LongTextsAreCutAndOddSendersKept) {
  std::string sender = "\"Bob\" \x01<+44>";
  std::string text(100000, 'x');
  text.replace(253, 2, "\xF0\x9F\x98\x80");  // a character of two UTF-16 units across the cut
  Expect({"sms", "in", sender, text}, CacheWrite("SMS", "EntryID"));
  EXPECT_EQ(Text(SmsCache, u"Sender"), utf::ToUtf16(sender));
  std::u16string subject = Text(SmsCache, u"Subject");
  EXPECT_EQ(subject, std::u16string(253, u'x')) << "cut before the character that would not fit";
  std::string log = ServiceLog(device_);
  EXPECT_EQ(log.find("xxxxxxxx"), std::string::npos) << "no message text in the log";
  for (const std::string& line : device_.Trace())
    EXPECT_EQ(line.find("xxxxxxxx"), std::string::npos) << line;
}

}  // namespace
