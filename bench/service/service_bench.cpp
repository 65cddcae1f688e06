// From the display going off to the lock screen on the panel, minus the configured wake-up delay:
// the device-time median over repeated locks. The lock screen is the build's own when it exists,
// else the tests' stand-in; the end point is the lock screen reporting itself locked (WM_Locked),
// which the real one posts when its fade-in has run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "tests/harness/harness.h"

namespace {

constexpr int WakeUpDelayMs = 500;  // the default WakeUpDelayMS


std::string LockScreenBinary() {
  std::string real = harness::BuildDir() + "/lockscreen/varnel";
  if (std::filesystem::exists(real)) return real;
  return harness::BuildDir() + "/tests/service/service_standin_lockscreen";
}

void BM_DisplayOffToLockScreen(benchmark::State& state) {
  harness::Device device;
  device.Phone({"install"});
  device.InstallProgram("\\Program Files\\Varnel\\varnel.exe", LockScreenBinary());
  // No first-start notices and no device-lock notice: the settings key exists, the system lock is off.
  device.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DebugOn", "REG_BINARY", "00"});
  device.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend", "REG_DWORD", "0"});
  int64_t since = device.LastTraceTime();
  device.Run("\\Program Files\\Varnel\\Kestrin.exe");
  if (!device.WaitTrace("\"ev\":\"start\".*varnel\\.exe", 5000, nullptr, since)) {
    state.SkipWithError("the lock screen was not started");
    return;
  }
  const std::string locked = harness::MessageTrace("post", "Varnel", "Kestrin", WM_Locked);
  const std::string unlocked = harness::MessageTrace("post", "Kestrin", "Varnel", WM_LockState) + "\"wParam\":0";
  std::vector<double> samples;
  for (auto _ : state) {
    since = device.LastTraceTime();
    device.Phone({"power", "timeout", "200"});
    std::string off, up;
    bool ok = device.WaitTrace("\"ev\":\"power\",\"state\":\"screenoff\"", 5000, &off, since) &&
              device.WaitTrace(locked, 5000, &up, since);
    device.Phone({"power", "timeout", "0"});
    if (!ok) {
      state.SkipWithError("the lock screen did not come up");
      return;
    }
    samples.push_back(double(harness::TraceTime(up) - harness::TraceTime(off) - WakeUpDelayMs));
    int64_t wake = device.LastTraceTime();
    device.Phone({"key", "action"});
    // The knob at rest on the default profile, dragged to the track's end.
    device.Phone({"drag", "88", "737", "440", "737", "--ms", "300"});
    device.WaitTrace(unlocked, 5000, nullptr, wake);
    // The service does not lock again within the wake-up delay + 3000 ms of an unlock.
    std::this_thread::sleep_for(std::chrono::milliseconds(WakeUpDelayMs + 3100));
  }
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples.empty() ? 0 : samples[samples.size() / 2];
  state.counters["max_ms"] = samples.empty() ? 0 : samples.back();
}

BENCHMARK(BM_DisplayOffToLockScreen)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
