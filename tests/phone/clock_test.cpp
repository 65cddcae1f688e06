// A program's timed waits on a booted device sleep until their deadline in host time; phoned
// wakes them when `phone clock` steps the stepped clock or changes the clock's speed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/sync.h"
#include "tests/harness/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* what;
  bool stepped;
  std::vector<std::string> command;  // given while a Sleep(2000) waits
};

TEST(ClockWaits, PhonedSteppingOrSpeedingTheClockEndsAWaitAtItsNewDeadline) {
  const Case cases[] = {
      {"a step past the deadline", true, {"clock", "advance", "2000"}},
      {"a hundred times the speed", false, {"clock", "speed", "100"}},
  };
  for (const Case& c : cases) {
    harness::BootOptions options;
    options.stepped = c.stepped;
    harness::Device device(options);
    ASSERT_TRUE(device.booted());
    auto start = Clock::now();
    std::thread waiter([] { Sleep(2000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(device.Phone(c.command), 0) << c.what;
    waiter.join();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(ms, 1500) << c.what;
  }
}

}  // namespace
