// Waits against a published device clock. Publishing replaces the process's clock, so these tests
// live in their own binary.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/kernel/device_clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"

namespace {

using namespace std::chrono_literals;

// Gives each test its own temporary folder for the clock file. A test must publish its clock
// before it starts a wait, since speed and stepping come from there.
class DeviceClockWaits : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a mutable string;
    // afterwards it holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-sync-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The speed is in thousandths of host speed: 1000 runs level with the host, 10000 ten times
  // faster. A stepped clock moves only through Advance.
  bool Publish(uint32_t speed_milli, bool stepped) {
    return device_clock::Publish((folder_ / "clock").string(), 5000, 1'700'000'000'000, speed_milli,
                                 stepped, 0);
  }

  std::filesystem::path folder_;
};

// Gives up after 5 s of host time, so a thread that never blocks fails the test instead of hanging
// it. The polling uses a host sleep, which works even while a stepped device clock stands still.
bool AwaitBlocked(size_t count) {
  auto give_up = std::chrono::steady_clock::now() + 5s;
  while (kernel::BlockedThreadCount() < count) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(200us);
  }
  return true;
}

TEST_F(DeviceClockWaits, SpeedTenMakesASecondTakeATenth) {
  ASSERT_TRUE(Publish(10000, false));
  // Nothing sets this event, so a wait on it can end only by its timeout.
  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  const std::function<void()> waits[] = {
      [] { Sleep(1000); }, [&] { EXPECT_EQ(WaitForSingleObject(never, 1000), WAIT_TIMEOUT); }};
  for (const auto& wait : waits) {
    auto host_start = std::chrono::steady_clock::now();
    uint64_t device_start = device_clock::NowMs();
    wait();
    auto host_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - host_start);
    EXPECT_GE(device_clock::NowMs() - device_start, 1000u);
    // 1000 device ms at speed ten are 100 host ms. The lower bound leaves a little slack, and the
    // upper one tolerates a busy machine yet stays well under a full second.
    EXPECT_GE(host_ms.count(), 95);
    EXPECT_LT(host_ms.count(), 400);
  }
  CloseHandle(never);
}

TEST_F(DeviceClockWaits, SteppedWaitsEndOnlyWhenTimeIsAdvanced) {
  ASSERT_TRUE(Publish(1000, true));
  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  const std::function<DWORD()> waits[] = {[] {
                                            Sleep(500);
                                            return DWORD(WAIT_TIMEOUT);
                                          },
                                          [&] { return WaitForSingleObject(never, 500); }};
  for (const auto& wait : waits) {
    std::atomic<bool> done{false};
    auto run = [&] {
      DWORD result = wait();
      done = true;
      return result;
    };
    // A capturing lambda cannot be a thread procedure, so its address travels through the LPVOID.
    // The body lives in this loop pass, so the thread must end before the pass does.
    std::function<DWORD()> body = run;
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID p) { return (*static_cast<std::function<DWORD()>*>(p))(); }, &body, 0,
        nullptr);
    // The deadline counts from the moment the wait begins. Advancing before the thread is parked
    // would leave it short of time.
    ASSERT_TRUE(AwaitBlocked(1));
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(done) << "host time alone does not move the device";
    // The wait is for 500 ms, so 499 must leave it blocked and the single millisecond below must
    // end it.
    ASSERT_TRUE(device_clock::Advance(499));
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(done);
    ASSERT_TRUE(device_clock::Advance(1));
    // An infinite wait needs no device time, so it can finish while the stepped clock stands
    // still.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, DWORD(WAIT_TIMEOUT));
    CloseHandle(thread);
  }
  CloseHandle(never);
}

// The waits a thread ended in: each voluntary context switch is one wake-up.
long VoluntarySwitchesOfThisThread() {
  // Reads the counters of the calling thread, so the wait being measured must run on that same
  // thread.
  std::ifstream in("/proc/thread-self/status");
  std::string line;
  // The prefix is 24 characters long and must match at position 0, which keeps out the
  // "nonvoluntary" line. The result is -1 if no line matches.
  while (std::getline(in, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

TEST_F(DeviceClockWaits, ATimedWaitSleepsUntilItsDeadline) {
  ASSERT_TRUE(Publish(1000, false));
  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  const std::function<void()> waits[] = {[] { Sleep(300); },
                                         [&] { WaitForSingleObject(never, 300); }};
  for (const auto& wait : waits) {
    long before = VoluntarySwitchesOfThisThread();
    wait();
    // One switch is the wait itself and one is spare. A wait that polled would add a switch for
    // each round.
    EXPECT_LE(VoluntarySwitchesOfThisThread() - before, 2) << "woke before its deadline";
  }
  CloseHandle(never);
}

TEST_F(DeviceClockWaits, ASpeedChangeMovesTheDeadlineOfAWaitUnderWay) {
  ASSERT_TRUE(Publish(1000, false));
  struct Case {
    uint32_t speed_milli;
    int min_host_ms, max_host_ms;  // the whole 1000 device ms
  };
  // About 50 device ms pass before the change, leaving 950. At speed 100 these take 9.5 host ms,
  // about 60 in all; at half speed they take 1900, about 1950 in all.
  const Case cases[] = {{100000, 50, 400},   // faster: ends long before the old deadline
                        {500, 1200, 3500}};  // slower: not at the old deadline
  for (const Case& c : cases) {
    // The previous case left its own speed behind, so each case starts again at host speed.
    ASSERT_TRUE(device_clock::SetSpeed(1000));
    auto start = std::chrono::steady_clock::now();
    std::thread waiter([] { Sleep(1000); });
    ASSERT_TRUE(AwaitBlocked(1));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(device_clock::SetSpeed(c.speed_milli));
    waiter.join();
    auto host_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_GE(host_ms.count(), c.min_host_ms) << c.speed_milli;
    EXPECT_LT(host_ms.count(), c.max_host_ms) << c.speed_milli;
  }
}

}  // namespace
