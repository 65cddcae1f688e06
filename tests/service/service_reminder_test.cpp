// The service's reminders on a device with the real Kestrin and Varnel, its clock stepped: an
// unread SMS starts a series of alerts inside the daily window (also across midnight), re-armed
// every RemindSnooze minutes and ended after RemindRepeatHour or when the count falls to 0; the
// window's start begins a series for what is already unread; the sleep timer stops the player;
// the system's notification options while locked, and after a crash.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"
#include "tests/service/service_device.h"

namespace {

using namespace service_test;

constexpr int64_t Minute = 60000;
constexpr int Patience = 15000;  // real ms that what is awaited may take on a busy host
constexpr const char* SmsAlarm = R"(NamedEvents\\KestrinNotifySMS",)";

// An 8-byte REG_BINARY of a local time, as `phone reg set` takes it.
std::string FileTimeHex(int year, int month, int day, int hour, int minute, int second = 0) {
  SYSTEMTIME t{WORD(year), WORD(month), 0, WORD(day), WORD(hour), WORD(minute), WORD(second), 0};
  FILETIME f{};
  SystemTimeToFileTime(&t, &f);
  uint64_t ticks = uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime;
  std::string hex;
  char byte[3];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", unsigned(ticks >> (8 * i)) & 0xFF);
    hex += byte;
  }
  return hex;
}

// A time notification of the service's named event `event` at `start` ("2026-12-24T10:05:00").
std::string Alarm(const std::string& event, const std::string& start) {
  return R"("application":"\\\\.\\Notifications\\NamedEvents\\)" + event +
         R"(","arguments":"","start":")" + start;
}

class ServiceReminders : public ::testing::Test {
 protected:
  static harness::BootOptions Stepped() {
    harness::BootOptions o;
    o.stepped = true;
    return o;
  }

  void SetUp() override { ASSERT_TRUE(device_.booted()); }

  // The service at `clock` with the daily window from `start` to `end` (hours) and alerts for
  // `repeat_hours` (hex) after the first. The display stays on.
  void Start(const char* clock, int start_hour, int end_hour, const char* repeat_hours = "01") {
    ProvisionVarnel(device_);
    ASSERT_EQ(device_.Phone({"clock", "set", clock}), 0);
    for (const char* name : {"RemindMode", "RemindUnreadSMS", "DebugOn"})
      ASSERT_TRUE(SetSetting(device_, name, "REG_BINARY", "01"));
    ASSERT_TRUE(SetSetting(device_, "RemindSnooze", "REG_BINARY", "05"));
    ASSERT_TRUE(SetSetting(device_, "RemindRepeatHour", "REG_BINARY", repeat_hours));
    ASSERT_EQ(device_.Phone({"power", "timeout", "0"}), 0);
    ASSERT_TRUE(SetSetting(device_, "RemindStartTime", "REG_BINARY",
                           FileTimeHex(2020, 1, 1, start_hour, 0).c_str()));
    ASSERT_TRUE(SetSetting(device_, "RemindEndTime", "REG_BINARY",
                           FileTimeHex(2020, 1, 1, end_hour, 0).c_str()));
    StartService(device_);
    ASSERT_TRUE(device_.WaitTrace(Post("Varnel", "Kestrin", WM_RequestState), Patience));
  }

  // Moves the clock on, then a little more in steps for what waits on it meanwhile (the alert's
  // vibrations, the service's short sleeps).
  void Advance(int64_t ms) {
    ASSERT_EQ(device_.Phone({"clock", "advance", std::to_string(ms)}), 0);
    for (int i = 0; i < 16; ++i) {
      harness::PumpFor(20);
      ASSERT_EQ(device_.Phone({"clock", "advance", "250"}), 0);
    }
  }

  std::string Notifications() { return device_.PhoneOut({"notifications"}); }

  // One of the alarms of `event` at `starts` is armed.
  bool Armed(const std::string& event, const std::vector<std::string>& starts) {
    return harness::Pump(
        [&] {
          const std::string armed = Notifications();
          for (const std::string& start : starts)
            if (armed.find(Alarm(event, start)) != std::string::npos) return true;
          return false;
        },
        Patience);
  }
  bool Armed(const std::string& event, const std::string& start) {
    return Armed(event, std::vector{start});
  }

  uint64_t LastRemindSms() {
    HKEY key = nullptr;
    uint64_t value = ~0ull;
    DWORD bytes = 8, type = 0;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, 0, &key) == ERROR_SUCCESS) {
      RegQueryValueEx(key, u"LastRemindSMSTime", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                      &bytes);
      RegCloseKey(key);
    }
    return value;
  }

  harness::Device device_{Stepped()};
};

TEST_F(ServiceReminders, AnUnreadSmsRepeatsItsAlertUntilTheRepeatHoursEnd) {
  // Another program's notification, which the service's start leaves alone.
  CE_NOTIFICATION_TRIGGER other{sizeof(CE_NOTIFICATION_TRIGGER), CNT_TIME, 0,
                                const_cast<LPWSTR>(u"\\Windows\\clock.exe")};
  GetLocalTime(&other.stStartTime);
  other.stStartTime.wYear = 2027;
  ASSERT_NE(CeSetUserNotificationEx(nullptr, &other, nullptr), nullptr);
  Start("2026-12-24T10:00:00", 8, 20);
  EXPECT_NE(Notifications().find(R"("application":"\\Windows\\clock.exe")"), std::string::npos);
  EXPECT_TRUE(Armed("KestrinNotifyStart", "2026-12-25T08:00:00")) << Notifications();
  EXPECT_TRUE(Armed("KestrinNotifyEndStart", "2026-12-24T20:00:00")) << Notifications();

  ASSERT_EQ(device_.Phone({"sms", "in", "+441111", "wake up"}), 0);
  ASSERT_TRUE(Armed("KestrinNotifySMS", "2026-12-24T10:05:00")) << Notifications();
  EXPECT_NE(LastRemindSms(), 0u);

  int64_t since = device_.LastTraceTime() + 1;
  Advance(5 * Minute);
  EXPECT_TRUE(device_.WaitTrace(Post("Kestrin", "Varnel", WM_RemindAlert) + "\"wParam\":1",
                                Patience, nullptr, since));
  EXPECT_TRUE(Armed("KestrinNotifySMS", "2026-12-24T10:10:0")) << Notifications();

  Advance(61 * Minute);  // past 10:05 + 1 hour: the series ends
  ASSERT_TRUE(harness::Pump([&] { return LastRemindSms() == 0; }, Patience));
  harness::PumpFor(200);
  EXPECT_EQ(Notifications().find(SmsAlarm), std::string::npos) << Notifications();

  ASSERT_EQ(device_.Phone({"sms", "in", "+442222", "again"}), 0);  // a new message: a new series
  EXPECT_TRUE(Armed("KestrinNotifySMS", "2026-12-24T11:1")) << Notifications();
  ASSERT_EQ(device_.Phone({"read", "sms"}), 0);
  EXPECT_TRUE(
      harness::Pump([&] { return Notifications().find(SmsAlarm) == std::string::npos; }, Patience));
  EXPECT_EQ(LastRemindSms(), 0u);
  EXPECT_NE(ServiceLog(device_).find("WM_DEL_REMIND_UNREADSMS"), std::string::npos);
}

TEST_F(ServiceReminders, AWindowAcrossMidnightKeepsTheSeriesUntilItsEnd) {
  Start("2026-12-24T23:30:00", 22, 7, "00");  // no end but the window's
  ASSERT_EQ(device_.Phone({"sms", "in", "+441111", "late"}), 0);
  ASSERT_TRUE(Armed("KestrinNotifySMS", "2026-12-24T23:35:00")) << Notifications();
  Advance(35 * Minute);  // 00:05, still inside
  EXPECT_TRUE(Armed("KestrinNotifySMS", "2026-12-25T00:10:0")) << Notifications();
  Advance(475 * Minute);  // 08:00: outside
  EXPECT_TRUE(
      harness::Pump([&] { return Notifications().find(SmsAlarm) == std::string::npos; }, Patience))
      << Notifications();
  const std::vector<std::string> window_end = {"2026-12-25T07:00:00", "2026-12-26T07:00:00"};
  EXPECT_TRUE(Armed("KestrinNotifyEndStart", window_end)) << Notifications();
}

TEST_F(ServiceReminders, TheWindowsStartBeginsASeriesForWhatIsUnread) {
  Start("2026-12-24T07:50:00", 8, 20);
  ASSERT_EQ(device_.Phone({"sms", "in", "+441111", "early"}), 0);
  harness::PumpFor(300);
  EXPECT_EQ(Notifications().find(SmsAlarm), std::string::npos) << "outside the window";
  Advance(10 * Minute + 1000);
  EXPECT_TRUE(Armed("KestrinNotifySMS", "2026-12-24T08:05:0")) << Notifications();
  EXPECT_TRUE(Armed("KestrinNotifyStart", "2026-12-25T08:00:00")) << Notifications();
}

TEST_F(ServiceReminders, TheSleepTimerStopsThePlayerAndSwitchesOff) {
  Start("2026-12-24T22:00:00", 8, 20);
  ASSERT_TRUE(device_.InstallProgram("\\Program Files\\Test\\pondle.exe",
                                     harness::TestProgram("window_program")));
  ASSERT_NE(device_.Run("\\Program Files\\Test\\pondle.exe", {"Pondle"}), 0u);
  ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Pondle", "CurrentTitle",
                           "REG_SZ", "A song"}),
            0);
  ASSERT_EQ(
      device_.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Pondle", "Status", "REG_DWORD", "0"}),
      0);
  HWND service = FindWindow(ServiceWindowName, nullptr);

  // The settings program writes a time 3 s ahead: too close, it is dropped.
  ASSERT_TRUE(
      SetSetting(device_, "SleepTimer", "REG_BINARY", FileTimeHex(2026, 12, 24, 22, 0, 3).c_str()));
  ASSERT_TRUE(PostMessage(service, WM_ADD_SLEEPTIMER, 0, 0));
  ASSERT_TRUE(harness::Pump([&] {
    return device_.Phone({"reg", "get", SettingsKey, "SleepTimer"}) != 0;
  }));
  EXPECT_EQ(Notifications().find("KestrinNotifyPondle"), std::string::npos);

  ASSERT_TRUE(
      SetSetting(device_, "SleepTimer", "REG_BINARY", FileTimeHex(2026, 12, 24, 22, 10).c_str()));
  ASSERT_TRUE(PostMessage(service, WM_ADD_SLEEPTIMER, 0, 0));
  ASSERT_TRUE(Armed("KestrinNotifyPondle", "2026-12-24T22:10:00")) << Notifications();
  int64_t since = device_.LastTraceTime() + 1;
  Advance(10 * Minute);  // and 2 s more: timer 1047
  ASSERT_TRUE(device_.WaitTrace(Post("Kestrin", "Pondle", WM_COMMAND) + "\"wParam\":301", Patience,
                                nullptr, since));
  ASSERT_TRUE(device_.WaitTrace(Post("Kestrin", "Pondle", WM_CLOSE), Patience, nullptr, since));
  Advance(1000);  // the lock screen's start
  EXPECT_TRUE(device_.WaitTrace(Post("Kestrin", "Varnel", WM_PowerOff), Patience, nullptr, since));
}

// The system's own notification options, with LockNotification: each class's message on the
// screen is off while locked, and what the user set comes back at the unlock, also after a
// crash while locked. The stand-in lock screen locks as soon as it has the focus.
class ServiceNotificationOptions : public ::testing::Test {
 protected:
  static constexpr const WCHAR* Sms =
      u"ControlPanel\\Notifications\\{A877D65B-239C-47a7-9304-0D347F580408}";
  static constexpr const WCHAR* Reminder =
      u"ControlPanel\\Notifications\\{15F11F90-8A5F-454c-89FC-BA9B7AAB0CAD}";
  static constexpr const WCHAR* Backup = u"Software\\Tolvane\\Varnel\\Backup";

  void SetUp() override {
    Provision(device_, true);
    ASSERT_TRUE(SetSetting(device_, "LockNotification", "REG_BINARY", "01"));
    ASSERT_EQ(
        device_.Phone({"reg", "set",
                       "HKCU\\ControlPanel\\Notifications\\{15F11F90-8A5F-454c-89FC-BA9B7AAB0CAD}",
                       "Options", "REG_DWORD", "1"}),
        0);
    pid_ = StartService(device_);
  }

  DWORD Options(const WCHAR* key) {
    DWORD value = 0xFFFFFFFF;
    RegistryGetDWORD(HKEY_CURRENT_USER, key, u"Options", &value);
    return value;
  }

  bool BackupKept() {
    DWORD saved = 0;
    return RegistryGetDWORD(HKEY_CURRENT_USER, Backup, u"LastSMSReminderOption", &saved) == S_OK;
  }

  void Lock() {
    int64_t since = device_.LastTraceTime() + 1;
    ASSERT_EQ(device_.Phone({"power"}), 0);
    ASSERT_TRUE(device_.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), Patience, nullptr, since));
    ASSERT_TRUE(harness::Pump([&] { return Options(Sms) == 0x5; }));
  }

  harness::Device device_;
  uint32_t pid_ = 0;
};

TEST_F(ServiceNotificationOptions, AreOffWhileLockedAndBackAtTheUnlock) {
  EXPECT_EQ(Options(Sms), 0xDu);
  Lock();
  DWORD saved = 0;
  EXPECT_EQ(RegistryGetDWORD(HKEY_CURRENT_USER, Backup, u"LastSMSReminderOption", &saved), S_OK);
  EXPECT_EQ(saved, 0xDu);
  EXPECT_EQ(RegistryGetDWORD(HKEY_CURRENT_USER, Backup, u"LastReminderOption", &saved), S_OK);
  EXPECT_EQ(saved, 1u) << "saved as the user set it";
  ASSERT_EQ(device_.Phone({"sms", "in", "+441111", "quiet"}), 0);
  EXPECT_EQ(device_.PhoneOut({"notifications"}).find("Text Message"), std::string::npos);

  ASSERT_EQ(device_.Phone({"power"}), 0);  // on again
  ASSERT_TRUE(UnlockStandIn(device_));
  ASSERT_TRUE(harness::Pump([&] { return Options(Sms) == 0xD; }));
  EXPECT_EQ(Options(Reminder), 1u) << "the user's choice, not bit 3 added";
  EXPECT_TRUE(harness::Pump([&] { return !BackupKept(); }));
}

TEST_F(ServiceNotificationOptions, AreBackAtTheNextStartAfterACrashWhileLocked) {
  Lock();
  std::smatch lock_screen;
  std::string windows = device_.PhoneOut({"windows"});
  ASSERT_TRUE(
      std::regex_search(windows, lock_screen, std::regex(R"("pid":(\d+),"class":"Varnel")")));
  // The service ends while locked, and its lock screen with it (the next start begins unlocked).
  for (uint32_t pid : {pid_, uint32_t(std::stoul(lock_screen[1]))}) {
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(device_.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid)));
  }
  EXPECT_EQ(Options(Sms), 0x5u);
  device_.Run(KestrinPath);
  ASSERT_TRUE(harness::Pump([&] { return Options(Sms) == 0xD; }));
  EXPECT_TRUE(harness::Pump([&] { return !BackupKept(); }));
}

}  // namespace
