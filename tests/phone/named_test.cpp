/*
 * Checks that kernel objects created by name are shared between the processes of one device. The
 * test process is one side and calls the API directly; named.exe is the other and reports its
 * steps and errors in the trace. A name lives while some process holds a handle to it, so the
 * tests wait for trace lines before they use a name again.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/kernel/objects.h"
#include "platform/kernel/sync.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* kProgram = "\\Program Files\\Test\\named.exe";

struct NamedObjects : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(device.booted());
    ASSERT_TRUE(device.InstallProgram(kProgram, harness::TestProgram("named_program")));
  }
  harness::Device device;
};

TEST_F(NamedObjects, ASecondInstanceSeesTheMutexAlreadyExists) {
  HANDLE mine = CreateMutex(nullptr, FALSE, u"Varnel");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  ASSERT_NE(device.Run(kProgram, {"mutex", "Varnel"}), 0u);
  EXPECT_TRUE(device.WaitTrace("\"what\":\"mutex\",\"error\":183"));
  CloseHandle(mine);
  int64_t since = 0;
  std::string line;
  device.WaitTrace("\"ev\":\"exit\"", 5000, &line);
  ASSERT_NE(device.Run(kProgram, {"mutex", "Varnel"}), 0u);
  // The line starts with {"t": (five characters), so stoll reads the time of the exit. Searching
  // from there keeps the first run's lines out of the match.
  since = std::stoll(line.substr(5));
  EXPECT_TRUE(device.WaitTrace("\"what\":\"mutex\",\"error\":0", 5000, nullptr, since));
}

TEST_F(NamedObjects, AnEventSetInOneProgramWakesAWaiterInAnother) {
  ASSERT_NE(device.Run(kProgram, {"wait", "KestrinNotifyTest"}), 0u);
  ASSERT_TRUE(device.WaitTrace("\"what\":\"ready\",\"error\":0"));
  HANDLE kick = CreateEvent(nullptr, TRUE, FALSE, u"KestrinNotifyTest");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(SetEvent(kick));
  EXPECT_EQ(WaitForSingleObject(kick, 0), WAIT_OBJECT_0);  // set here at once, too
  EXPECT_TRUE(device.WaitTrace("\"what\":\"kicked\""));
  CloseHandle(kick);
}

TEST_F(NamedObjects, AProgramThatCrashesLetsGoOfItsNames) {
  uint32_t pid = device.Run(kProgram, {"mutex", "Varnel", "hold"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(device.WaitTrace("\"what\":\"mutex\",\"error\":0"));
  ::kill(pid_t(pid), SIGKILL);
  // kill returns before phoned has seen the end; the name must be free once the exit is traced.
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid)));
  HANDLE m = CreateMutex(nullptr, FALSE, u"Varnel");
  EXPECT_EQ(GetLastError(), 0u);
  CloseHandle(m);
}

// One test process outlives both devices: the inner block ends the first before the second boots,
// and a mutex made afterwards must be visible to the second's programs.
TEST(NamedObjectsAcrossBoots, TheConnectionFollowsADeviceBootedAnew) {
  {
    harness::Device first;
    HANDLE m = CreateMutex(nullptr, FALSE, u"Varnel");
    EXPECT_EQ(GetLastError(), 0u);
    CloseHandle(m);
  }
  harness::Device second;
  ASSERT_TRUE(second.InstallProgram(kProgram, harness::TestProgram("named_program")));
  HANDLE mine = CreateMutex(nullptr, FALSE, u"Varnel");
  ASSERT_NE(second.Run(kProgram, {"mutex", "Varnel"}), 0u);
  EXPECT_TRUE(second.WaitTrace("\"what\":\"mutex\",\"error\":183"));
  CloseHandle(mine);
}

}  // namespace
