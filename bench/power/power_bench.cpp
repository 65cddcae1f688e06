// From the power button to the power notification in a program's queue: once through the phone
// command (`phone key power`, which starts a process each time) and once as the bare request. Each
// press toggles the device between on and suspend; the time runs until the transition arrives.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "platform/ipc/client.h"
#include "platform/power/power.h"
#include "tests/harness/harness.h"

namespace {

struct Setup {
  std::unique_ptr<harness::Device> device;
  HANDLE queue = nullptr;
};

// One device for the whole run: a process talks to the first device it connects to.
Setup& Device() {
  static Setup setup = [] {
    Setup s;
    s.device = std::make_unique<harness::Device>();
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), 0, 0, 44, TRUE};
    s.queue = CreateMsgQueue(nullptr, &options);
    RequestPowerNotifications(s.queue, PBT_TRANSITION);
    return s;
  }();
  return setup;
}

// Waits for the transition that ends a press: to "on" or to "suspend".
bool AwaitPress(HANDLE queue) {
  for (;;) {
    uint8_t buffer[44];
    DWORD read = 0, flags = 0;
    if (!ReadMsgQueue(queue, buffer, sizeof buffer, &read, 5000, &flags)) return false;
    POWER_BROADCAST header;
    std::memcpy(&header, buffer, 12);
    if (header.Flags == POWER_STATE_ON || header.Flags == POWER_STATE_SUSPEND) return true;
  }
}

void BM_PhoneKeyPowerToNotification(benchmark::State& state) {
  Setup& s = Device();
  for (auto _ : state) {
    s.device->Phone({"key", "power"});
    if (!AwaitPress(s.queue)) state.SkipWithError("no transition");
  }
}
BENCHMARK(BM_PhoneKeyPowerToNotification)->Unit(benchmark::kMicrosecond);

void BM_PowerButtonRequestToNotification(benchmark::State& state) {
  Setup& s = Device();
  for (auto _ : state) {
    ipc::Call<ipc::PowerButton>();
    if (!AwaitPress(s.queue)) state.SkipWithError("no transition");
  }
}
BENCHMARK(BM_PowerButtonRequestToNotification)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
