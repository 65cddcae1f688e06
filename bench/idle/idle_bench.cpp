// Wake-ups a second of phoned, Kestrin and the lock screen on a booted 480 x 800 device with the
// real programs, counted from the voluntary context switches of every thread in /proc over 20 s:
// first locked with the display off and nothing happening, then with the locked screen shown and
// left alone once its animations have ended. The device is driven by the phone command only, so
// that this process adds nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "tests/harness/harness.h"

namespace {

constexpr auto kWindow = std::chrono::seconds(20);
constexpr auto kSettle = std::chrono::seconds(3);      // fades and start-up work end
constexpr auto kSweepsEnd = std::chrono::seconds(12);  // the slider label's sweeps run ~10 s

struct Pids {
  int phoned = 0, kestrin = 0, varnel = 0;
};

struct Setup {
  std::unique_ptr<harness::Device> device;
  Pids pids;
  std::string error;
};

std::string Post(const char* from, const char* to, unsigned message) {
  return "\"ev\":\"post\",\"from\":\"" + std::string(from) + "\",\"to\":\"" + to +
         "\",\"msg\":" + std::to_string(message) + ",";
}

// The pid of the newest program started from a device path matching `path`.
int StartedPid(const harness::Device& device, const std::string& path) {
  int pid = 0;
  std::regex start("\"ev\":\"start\",\"pid\":([0-9]+).*" + path);
  for (const std::string& line : device.Trace()) {
    std::smatch m;
    if (std::regex_search(line, m, start)) pid = std::stoi(m[1]);
  }
  return pid;
}

int PhonedPid(const harness::Device& device) {
  std::ifstream in(device.folder() + "/phoned.lock");
  int pid = 0;
  in >> pid;
  return pid;
}

// Every thread's voluntary context switches: each is a wait that ended.
long VoluntarySwitches(int pid) {
  long total = 0;
  std::error_code ec;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream in(task.path() / "status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
  }
  return total;
}

Setup& Device() {
  static Setup setup = [] {
    Setup s;
    s.device = std::make_unique<harness::Device>();
    harness::Device& d = *s.device;
    // Installed after the boot, so that the service starts here with its settings already there.
    if (!d.booted() || d.Phone({"install"}) != 0) {
      s.error = "no device";
      return s;
    }
    d.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend", "REG_DWORD", "0"});
    d.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DebugOn", "REG_BINARY", "00"});
    // The lock screen's own display-off delay would end the shown screen after 17 s.
    d.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "OffLCD", "REG_BINARY", "00"});
    d.Run("\\Program Files\\Varnel\\Kestrin.exe");
    if (!d.WaitTrace(Post("Varnel", "Kestrin", 0x8000 + 4), 5000)) {
      s.error = "the lock screen did not start";
      return s;
    }
    s.pids = {PhonedPid(d), StartedPid(d, "Kestrin\\.exe"), StartedPid(d, "varnel\\.exe")};
    return s;
  }();
  return setup;
}

void Count(benchmark::State& state, const Pids& pids) {
  for (auto _ : state) {
    long before[3] = {VoluntarySwitches(pids.phoned), VoluntarySwitches(pids.kestrin),
                      VoluntarySwitches(pids.varnel)};
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kWindow);
    auto elapsed = std::chrono::steady_clock::now() - start;
    double seconds = std::chrono::duration<double>(elapsed).count();
    state.SetIterationTime(seconds);
    state.counters["phoned_per_s"] = double(VoluntarySwitches(pids.phoned) - before[0]) / seconds;
    state.counters["kestrin_per_s"] = double(VoluntarySwitches(pids.kestrin) - before[1]) / seconds;
    state.counters["varnel_per_s"] = double(VoluntarySwitches(pids.varnel) - before[2]) / seconds;
  }
}

// The idle timeout turns the display off; the service locks; then nothing happens.
void BM_DisplayOff(benchmark::State& state) {
  Setup& s = Device();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  harness::Device& d = *s.device;
  int64_t since = d.LastTraceTime();
  d.Phone({"power", "timeout", "500"});
  bool locked = d.WaitTrace(Post("Varnel", "Kestrin", 0x8000 + 25), 5000, nullptr, since);
  d.Phone({"power", "timeout", "0"});
  if (!locked) return state.SkipWithError("the device did not lock");
  std::this_thread::sleep_for(kSettle);
  Count(state, s.pids);
}

// A key turns the display on: the locked screen is shown and left alone.
void BM_LockedScreenShown(benchmark::State& state) {
  Setup& s = Device();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  harness::Device& d = *s.device;
  int64_t since = d.LastTraceTime();
  d.Phone({"key", "action"});
  if (!d.WaitTrace("\"ev\":\"power\",\"state\":\"on\"", 3000, nullptr, since))
    return state.SkipWithError("the display did not come on");
  std::this_thread::sleep_for(kSweepsEnd);
  Count(state, s.pids);
}

}  // namespace

BENCHMARK(BM_DisplayOff)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LockedScreenShown)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
