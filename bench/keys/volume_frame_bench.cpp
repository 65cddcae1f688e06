// The volume control's first frame after the volume key, with the real Kestrin and Varnel on a
// booted 480 x 800 device and a program in front: from the key's input request to the panel's first
// change. The anchor, in the same run on the same device: the lock screen's own first frame after
// the service's show request (WM_SETFOCUS 0 to its window). The panel is read from its shared
// mapping; medians of each and their ratio are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "platform/display/panel.h"
#include "platform/ipc/client.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAfterUnlockMs =
    4500;  // past the service's and the lock screen's guards after an unlock

struct Setup {
  std::unique_ptr<harness::Device> device;
  panel::Mapping panel;
  HWND lock = nullptr;
  double anchor_ms = 0;
};

Setup& S() {
  static Setup setup = [] {
    Setup s;
    s.device = std::make_unique<harness::Device>();
    s.device->Phone({"install"});  // after the boot: the service starts below, with its settings
    const std::string key = "HKCU\\Software\\Tolvane\\Varnel";
    s.device->Phone(
        {"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend", "REG_DWORD", "0"});
    s.device->Phone({"reg", "set", key, "VolumeControl", "REG_BINARY", "01"});
    s.device->Phone({"reg", "set", key, "NoKeyBoardHook", "REG_BINARY", "00"});
    s.device->Run("\\Program Files\\Varnel\\Kestrin.exe");
    s.device->WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_RefreshBattery),
                        8000);
    s.device->Phone({"app", "iexplore.exe", "--class", "IEFrame", "--title", "Browser"});
    s.device->WaitTrace("\"ev\":\"app\",\"class\":\"IEFrame\",\"event\":\"window\"", 5000);
    s.lock = FindWindow(u"Varnel", u"Varnel");
    s.panel.Open(s.device->folder() + "/" + panel::kFileName);
    harness::PumpFor(500);
    return s;
  }();
  return setup;
}

// From `start` until the panel differs from `before`; negative after 5 s.
double MsUntilChange(const Setup& s, const std::vector<BYTE>& before, Clock::time_point start) {
  while (std::memcmp(s.panel.pixels(), before.data(), before.size()) == 0) {
    if (Clock::now() - start > std::chrono::seconds(5)) return -1;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

template <typename Trigger, typename Undo>
void Measure(benchmark::State& state, Trigger trigger, Undo undo, double* median) {
  Setup& s = S();
  if (!s.lock || !s.panel.valid()) return state.SkipWithError("no lock screen or panel");
  std::vector<BYTE> before(s.panel.pixel_bytes());
  std::vector<double> frames;
  for (auto _ : state) {
    std::memcpy(before.data(), s.panel.pixels(), before.size());
    Clock::time_point start = Clock::now();
    trigger(s);
    double ms = MsUntilChange(s, before, start);
    if (ms < 0) return state.SkipWithError("no frame");
    state.SetIterationTime(ms / 1000);
    frames.push_back(ms);
    undo(s);
  }
  *median = Median(frames);
  state.counters["median_ms"] = *median;
}

void BM_LockScreenShowFirstFrame(benchmark::State& state) {
  Measure(
      state, [](Setup& s) { PostMessage(s.lock, WM_SETFOCUS, 0, 0); },
      [](Setup& s) {
        harness::PumpFor(600);  // the fade-in ends
        PostMessage(s.lock, WM_Unlock, 1, 0);
        harness::PumpFor(kAfterUnlockMs);
      },
      &S().anchor_ms);
}

void BM_VolumeKeyToFirstFrame(benchmark::State& state) {
  double median = 0;
  Measure(
      state,
      [](Setup&) {
        ipc::Call<ipc::InputKey>({VK_F6, 0});
      },
      [](Setup& s) {
        harness::PumpFor(200);
        PostMessage(s.lock, WM_VolumeControl, 0, 0);  // closed at once, the browser in front again
        harness::PumpFor(500);
      },
      &median);
  if (S().anchor_ms > 0) state.counters["ratio"] = median / S().anchor_ms;
}

}  // namespace

BENCHMARK(BM_LockScreenShowFirstFrame)
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VolumeKeyToFirstFrame)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
