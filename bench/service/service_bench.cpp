// From the display going off to the lock screen on the panel, minus the configured wake-up delay:
// the device-time median over repeated locks. The lock screen is the build's own when it exists,
// else the tests' stand-in; the end point is the lock screen reporting itself locked (WM_Locked),
// which the real one posts when its fade-in has run.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "platform/platform.h"
#include "platform/window/window.h"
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
  // No first-start notices and no device-lock notice: the settings key exists, the system lock is
  // off.
  device.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DebugOn", "REG_BINARY", "00"});
  device.Phone(
      {"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend", "REG_DWORD", "0"});
  int64_t since = device.LastTraceTime();
  device.Run("\\Program Files\\Varnel\\Kestrin.exe");
  if (!device.WaitTrace("\"ev\":\"start\".*varnel\\.exe", 5000, nullptr, since)) {
    state.SkipWithError("the lock screen was not started");
    return;
  }
  const std::string locked = harness::MessageTrace("post", "Varnel", "Kestrin", WM_Locked);
  const std::string unlocked =
      harness::MessageTrace("post", "Kestrin", "Varnel", WM_LockState) + "\"wParam\":0";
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

double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

uint32_t PidOf(const std::string& line) {
  size_t at = line.find("\"pid\":");
  return at == std::string::npos ? 0 : uint32_t(std::stoul(line.substr(at + 6)));
}

// The lock screen killed while the phone is locked: from its end to the new one covering the panel
// (its full-screen window up), and to it reporting itself locked (its fly-in done), in device time.
// The anchor, in the same samples, is the new lock screen's own start (its process start to the
// panel covered): what the watch adds is the rest.
void BM_LockScreenDeathWhileLocked(benchmark::State& state) {
  harness::Device device;
  device.Phone({"install"});
  device.InstallProgram("\\Program Files\\Varnel\\varnel.exe", LockScreenBinary());
  device.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DebugOn", "REG_BINARY", "00"});
  device.Phone(
      {"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend", "REG_DWORD", "0"});
  const std::string started = "\"ev\":\"start\".*varnel\\.exe";
  const std::string covered = "\"ev\":\"fullscreen\"";
  const std::string locked = harness::MessageTrace("post", "Varnel", "Kestrin", WM_Locked);
  int64_t since = device.LastTraceTime();
  device.Run("\\Program Files\\Varnel\\Kestrin.exe");
  std::string start;
  if (!device.WaitTrace(started, 5000, &start, since) ||
      !device.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_RefreshBattery), 5000,
                        nullptr, since)) {
    state.SkipWithError("the lock screen was not started");
    return;
  }
  since = device.LastTraceTime();
  device.Phone({"power"});  // the power button locks, the display goes off
  if (!device.WaitTrace(locked, 5000, nullptr, since)) {
    state.SkipWithError("the phone did not lock");
    return;
  }
  device.Phone({"power"});
  std::vector<double> to_covered, to_locked, own_start;
  for (auto _ : state) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(1200));  // past the watch's restart spacing
    since = device.LastTraceTime();
    uint32_t pid = PidOf(start);
    ::kill(pid_t(pid), SIGKILL);
    std::string exit, cover, up;
    bool ok =
        device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid), 3000, &exit, since) &&
        device.WaitTrace(started, 3000, &start, since) &&
        device.WaitTrace(covered, 3000, &cover, since) &&
        device.WaitTrace(locked, 3000, &up, since);
    if (!ok) {
      state.SkipWithError("the lock screen did not come back");
      return;
    }
    to_covered.push_back(double(harness::TraceTime(cover) - harness::TraceTime(exit)));
    to_locked.push_back(double(harness::TraceTime(up) - harness::TraceTime(exit)));
    own_start.push_back(double(harness::TraceTime(cover) - harness::TraceTime(start)));
  }
  state.counters["death_to_covered_ms"] = Median(to_covered);
  state.counters["death_to_locked_ms"] = Median(to_locked);
  state.counters["own_start_ms"] = Median(own_start);
  state.counters["ratio"] = Median(own_start) > 0 ? Median(to_covered) / Median(own_start) : 0;
}

BENCHMARK(BM_LockScreenDeathWhileLocked)->Iterations(9)->Unit(benchmark::kMillisecond);

// The service killed: from its end to the new one running (its window found), started by the lock
// screen's watch, in device time. The anchor, in the same samples, is the new service's own start
// (its process start to its window).
void BM_ServiceDeath(benchmark::State& state) {
  harness::Device device;
  device.Phone({"install"});
  device.InstallProgram("\\Program Files\\Varnel\\varnel.exe", LockScreenBinary());
  device.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DebugOn", "REG_BINARY", "00"});
  device.Phone(
      {"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend", "REG_DWORD", "0"});
  const std::string service_started = "\"ev\":\"start\".*Kestrin\\.exe";
  int64_t since = device.LastTraceTime();
  uint32_t pid = device.Run("\\Program Files\\Varnel\\Kestrin.exe");
  if (!device.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_RefreshBattery), 5000,
                        nullptr, since)) {
    state.SkipWithError("the lock screen was not started");
    return;
  }
  std::vector<double> to_running, own_start;
  for (auto _ : state) {
    since = device.LastTraceTime();
    ::kill(pid_t(pid), SIGKILL);
    std::string exit, start;
    bool ok =
        device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid), 3000, &exit, since) &&
        device.WaitTrace(service_started, 5000, &start, since) &&
        harness::Pump([] { return FindWindow(ServiceWindowName, ServiceWindowName) != nullptr; },
                      3000);
    DWORD running = GetTickCount();
    if (!ok) {
      state.SkipWithError("the service did not come back");
      return;
    }
    pid = PidOf(start);
    to_running.push_back(double(int64_t(running) - harness::TraceTime(exit)));
    own_start.push_back(double(int64_t(running) - harness::TraceTime(start)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  state.counters["death_to_running_ms"] = Median(to_running);
  state.counters["own_start_ms"] = Median(own_start);
  state.counters["ratio"] = Median(own_start) > 0 ? Median(to_running) / Median(own_start) : 0;
}

BENCHMARK(BM_ServiceDeath)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
