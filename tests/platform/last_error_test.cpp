/*
 * Checks that the last error belongs to one thread: a new thread reads 0.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/platform.h"

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_MORE_DATA);
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
}
