/*
 * Makes the shared device on first use and destroys it in the test environment's teardown, while
 * gtest still runs, rather than during static destruction.
 */
#include "tests/registry/device_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<harness::Device> g_device;

class DeviceEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { g_device.reset(); }
};

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);

}  // namespace

harness::Device& TheDevice() {
  if (!g_device) g_device = std::make_unique<harness::Device>();
  return *g_device;
}
