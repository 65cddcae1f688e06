// The broker end to end: writes by one program reach the notifications of another.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/imaging/com.h"
#include "platform/registry/registry.h"
#include "tests/registry/device_env.h"

namespace {

// The path on the device where the watcher program is installed and from which it is run.
constexpr const char* kWatcher = "\\Program Files\\Test\\regwatch.exe";

// Makes the key when it is missing, so a first call also prepares a key for a watch, which needs
// an existing one. A failed ASSERT leaves only this helper; the calling test goes on.
void SetDword(const char16_t* key_path, const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// What this process's callbacks received.
struct Calls {
  // Guards `values`, which Record appends to while a test may be waiting on it or clearing it.
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<long long> values;  // -1: deleted

  // Static because the API takes a plain function, so it finds its object through Instance(). Null
  // data is recorded as -1, and data that is not 4 bytes long as 0. Values are widened to long
  // long, so a DWORD of 4294967295 is not mistaken for the -1 of a deletion.
  static void Record(HREGNOTIFY, DWORD, const BYTE* data, const UINT bytes) {
    Calls* self = Instance();
    DWORD d = 0;
    if (data && bytes == 4) std::memcpy(&d, data, 4);
    std::lock_guard<std::mutex> guard(self->lock);
    self->values.push_back(data ? (long long)d : -1);
    self->arrived.notify_all();
  }
  static Calls* Instance() {
    static Calls calls;
    return &calls;
  }
  // Waits until `count` calls have come, or the time is up; returns what came.
  std::vector<long long> WaitFor(size_t count, int ms) {
    std::unique_lock<std::mutex> guard(lock);
    // The condition is checked before the first wait, so calls that came earlier count. On a
    // timeout the shorter list is returned. Tests use this the other way round too: asking for one
    // call more than expected, with a short time, shows that no further call comes.
    arrived.wait_for(guard, std::chrono::milliseconds(ms), [&] { return values.size() >= count; });
    return values;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock);
    values.clear();
  }
};

class Broker : public ::testing::Test {
 protected:
  // The record of calls is shared by the whole process, so it is emptied here; otherwise calls
  // from an earlier test would satisfy the next one's waits.
  void SetUp() override {
    ASSERT_TRUE(TheDevice().booted());
    Calls::Instance()->Clear();
  }
  // Without a condition, every change of the value is reported. The handle is null if registration
  // failed, and the caller must close it.
  HREGNOTIFY Watch(const char16_t* key, const char16_t* name,
                   NOTIFICATIONCONDITION* condition = nullptr) {
    HREGNOTIFY notify = nullptr;
    EXPECT_EQ(
        RegistryNotifyCallback(HKEY_CURRENT_USER, key, name, Calls::Record, 1, condition, &notify),
        S_OK);
    return notify;
  }
};

TEST_F(Broker, AWriteInOneProgramReachesTheCallbackOfAnother) {
  harness::Device& device = TheDevice();
  ASSERT_TRUE(device.InstallProgram(kWatcher, harness::TestProgram("reg_watch_program")));
  // The argument 2 makes the watcher exit after its second call.
  uint32_t pid = device.Run(kWatcher, {"2"});
  ASSERT_NE(pid, 0u);
  // The watcher writes this line once it has registered. A write made before that could be missed,
  // and the numbering of the calls below would be off.
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"regwatch\",\"ready\":1"));
  SetDword(u"Software\\Tolvane\\Test", u"Count", 1);
  SetDword(u"Software\\Tolvane\\Test", u"COUNT", 1);  // the same data: no call
  ASSERT_EQ(
      device.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Test", "count", "REG_DWORD", "2"}), 0);
  std::string line;
  EXPECT_TRUE(device.WaitTrace("\"ev\":\"regwatch\",\"n\":1,\"data\":1,\"user\":77", 5000, &line));
  // Also proves that the repeated write of 1 made no call: had it made one, call 2 would carry
  // data 1 instead of 2.
  EXPECT_TRUE(device.WaitTrace("\"ev\":\"regwatch\",\"n\":2,\"data\":2", 5000, &line)) << line;
  // The watcher returns 0 only if both calls came before its own wait of 10 seconds ran out;
  // otherwise it returns 4.
  EXPECT_TRUE(device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid) + ".*\"code\":0",
                               5000, &line))
      << line;
}

TEST_F(Broker, ConditionsFilterAndClosingStopsTheCalls) {
  SetDword(u"Software\\Tolvane\\Here", u"Bluetooth", 0);
  // Only the bits of the mask 0x14 (16 and 4) are compared. From 0 to 1 they stay 0, so there is
  // no call. From 1 to 5 they go from 0 to 4, which makes a call, and it carries the whole value
  // 5. From 5 to 7 they stay 4, so again there is none.
  NOTIFICATIONCONDITION headset{REG_CT_ANYCHANGE, 0x14, {}};
  HREGNOTIFY notify = Watch(u"Software\\Tolvane\\Here", u"Bluetooth", &headset);
  ASSERT_NE(notify, nullptr);
  SetDword(u"Software\\Tolvane\\Here", u"Bluetooth", 1);
  SetDword(u"Software\\Tolvane\\Here", u"Bluetooth", 5);
  SetDword(u"Software\\Tolvane\\Here", u"Bluetooth", 7);
  EXPECT_EQ(Calls::Instance()->WaitFor(1, 10000),
            (std::vector<long long>{5}));  // generous: a busy host
  EXPECT_EQ(RegistryCloseNotification(notify), S_OK);
  EXPECT_EQ(RegistryCloseNotification(notify), E_INVALIDARG);
  // From 7 to 0 the masked bits go from 4 to 0, which would make a call if the notification were
  // still open.
  SetDword(u"Software\\Tolvane\\Here", u"Bluetooth", 0);
  EXPECT_EQ(Calls::Instance()->WaitFor(2, 100).size(), 1u);
}

TEST_F(Broker, BatchingDeliversABurstOnce) {
  SetDword(u"Software\\Tolvane\\Burst", u"CurrentAlbum", 0);
  HREGNOTIFY notify = Watch(u"Software\\Tolvane\\Burst", u"CurrentAlbum");
  // A call is held back until 100 ms pass without a change, but for 5000 ms at most. The six
  // writes therefore arrive as one call with the last value, 6. The wait of 3000 ms below is
  // shorter than the upper limit, so it is the quiet period that must release the call.
  ASSERT_EQ(RegistryBatchNotification(notify, 100, 5000), S_OK);
  for (DWORD v = 1; v <= 6; ++v) SetDword(u"Software\\Tolvane\\Burst", u"CurrentAlbum", v);
  EXPECT_EQ(Calls::Instance()->WaitFor(1, 3000), (std::vector<long long>{6}));
  EXPECT_EQ(Calls::Instance()->WaitFor(2, 200).size(), 1u);
  RegistryCloseNotification(notify);
}

TEST_F(Broker, WritesUnderAWatchedKeyAreTraced) {
  SetDword(u"System\\State\\Hardware", u"Wifi", 0);
  HREGNOTIFY notify = nullptr;
  // The watch is on Bluetooth while the writes go to Wifi: tracing goes by the key, not by the
  // value watched. Of the three writes of Wifi, only the 2 falls between registration and closing,
  // so exactly one line is expected.
  ASSERT_EQ(RegistryNotifyCallback(HKEY_CURRENT_USER, u"system\\state\\hardware", u"Bluetooth",
                                   Calls::Record, 0, nullptr, &notify),
            S_OK);
  SetDword(u"System\\State\\Hardware", u"Wifi", 2);
  RegistryCloseNotification(notify);
  SetDword(u"System\\State\\Hardware", u"Wifi", 3);
  std::vector<std::string> lines;
  for (const auto& l : TheDevice().Trace())
    if (l.find("\"key\":\"HKCU\\\\System\\\\State\\\\Hardware\"") != std::string::npos)
      lines.push_back(l);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"name\":\"Wifi\",\"type\":\"REG_DWORD\",\"data\":2"), std::string::npos)
      << lines[0];
}

TEST_F(Broker, RegistrationNeedsAnExistingKeyAndAWindow) {
  HREGNOTIFY notify = nullptr;
  EXPECT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\Absent", u"State",
                                   Calls::Record, 0, nullptr, &notify),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegistryNotifyWindow(HKEY_CURRENT_USER, u"Software", u"X", nullptr, 0x8010, 0, nullptr,
                                 &notify),
            E_INVALIDARG);
  NOTIFICATIONCONDITION contains{REG_COMPARISONTYPE(7), 0, {}};
  // Makes the key and value first, so the refusal below can only come from the comparison type and
  // not from a missing key.
  SetDword(u"Software\\Tolvane\\Cond", u"X", 0);
  EXPECT_EQ(RegistryNotifyCallback(HKEY_CURRENT_USER, u"Software\\Tolvane\\Cond", u"X",
                                   Calls::Record, 0, &contains, &notify),
            HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(RegistryBatchNotification(nullptr, 1, 1), E_INVALIDARG);
}

}  // namespace
