// The soft reset: every program ends and the device boots again in place, with its registry, its
// files and its wall clock; asked by the phone command or by a program's ExitWindowsEx.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/kernel/time.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* kHello = "\\Program Files\\Test\\hello.exe";
constexpr const char* kKey = "HKCU\\Software\\Tolvane\\Varnel";

class SoftReset : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_TRUE(device_.InstallProgram(kHello, harness::TestProgram("hello_program")));
    ASSERT_EQ(device_.Phone({"reg", "set", kKey, "PasswordTime", "REG_DWORD", "300"}), 0);
    ASSERT_EQ(device_.Phone({"clock", "set", "2031-05-06T07:08:09"}), 0);
    std::ofstream(device_.folder() + "/root/note.txt") << "kept";
    waiting_ = device_.Run(kHello, {"--wait"});
    ASSERT_NE(waiting_, 0u);
    ASSERT_TRUE(device_.WaitTrace("\"ev\":\"hello\""));
  }

  // What a person finds after the reset: a new boot, no program of the old one, the same
  // registry, files and calendar, and the uptime counting again from 0.
  void ExpectBootedAgain() {
    std::vector<std::string> trace = device_.Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace[0].find("\"reset\":false"), std::string::npos)
        << "the trace goes on: " << trace[0];
    auto reset = std::find_if(trace.begin(), trace.end(), [](const std::string& l) {
      return l.find("\"ev\":\"reset\"") != l.npos;
    });
    auto boot = std::find_if(reset, trace.end(), [](const std::string& l) {
      return l.find("\"ev\":\"boot\"") != l.npos;
    });
    ASSERT_NE(boot, trace.end()) << "a new boot after the reset";
    EXPECT_NE(boot->find("\"reset\":true"), std::string::npos) << *boot;
    EXPECT_NE(::kill(pid_t(waiting_), 0), 0) << "the program of the old boot has ended";
    EXPECT_EQ(device_.PhoneOut({"windows"}).find("\"pid\":" + std::to_string(waiting_)),
              std::string::npos);
    EXPECT_EQ(device_.PhoneOut({"reg", "get", kKey, "PasswordTime"}),
              R"({"type": "REG_DWORD", "data": 300})"
              "\n");
    std::ifstream note(device_.folder() + "/root/note.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(note), {}), "kept");
    EXPECT_LT(GetTickCount(), 60000u) << "the device's uptime starts again";
    SYSTEMTIME now{};
    GetSystemTime(&now);
    EXPECT_EQ(now.wYear, 2031);
    // The device works as before: a program runs.
    uint32_t again = device_.Run(kHello, {"5"});
    ASSERT_NE(again, 0u);
    EXPECT_TRUE(
        device_.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(again) + ".*\"code\":5"));
  }

  harness::Device device_;
  uint32_t waiting_ = 0;
};

std::string PhonedPid(const harness::Device& device) {
  std::ifstream lock(device.folder() + "/phoned.lock");
  std::string pid;
  std::getline(lock, pid);
  return pid;
}

TEST_F(SoftReset, ThePhoneCommandResetsTheDeviceInPlace) {
  std::string pid = PhonedPid(device_);
  std::string out;
  ASSERT_EQ(device_.Phone({"reset"}, &out), 0);
  EXPECT_NE(out.find("\"pid\": " + pid + ", \"reset\": true"), std::string::npos) << out;
  EXPECT_EQ(PhonedPid(device_), pid) << "the same phoned, run again in place";
  ExpectBootedAgain();
  EXPECT_NE(device_.PhoneOut({"boot"}).find("\"already\": true"), std::string::npos);
}

TEST_F(SoftReset, AProgramResetsTheDeviceWithExitWindowsEx) {
  uint32_t asking = device_.Run(kHello, {"--reset"});
  ASSERT_NE(asking, 0u);
  ASSERT_TRUE(device_.WaitTrace("\"ev\":\"boot\",.*\"reset\":true", 10000));
  // The new boot answers once its families are up.
  for (int i = 0; i < 200 && device_.Phone({"windows"}) != 0; ++i) usleep(10000);
  EXPECT_NE(::kill(pid_t(asking), 0), 0);
  ExpectBootedAgain();
}

}  // namespace
