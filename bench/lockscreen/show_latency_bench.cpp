// From the service's show request (WM_SETFOCUS 0 to the hidden lock window) to the lock screen's
// first frame on the panel, with the real program on a booted 480 x 800 device, for each display
// back end (the argument is the DisplayMode setting: 0 raw frame buffer, 1 DirectDraw, 2 GDI).
// The panel is read from its shared mapping; the first frame is the panel's first change after
// the request. Device time runs at real speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "common/protocol.h"
#include "platform/display/panel.h"
#include "platform/window/window.h"
#include "tests/harness/harness.h"

namespace {

constexpr auto kAfterUnlock =
    std::chrono::milliseconds(1800);  // past the relock guard of an unlock

LRESULT Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

void PumpFor(std::chrono::milliseconds span) {
  auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until the panel differs from `from`; the moment in *at, false after 5 s.
bool WaitChange(const panel::Mapping& panel, const std::vector<BYTE>& from,
                std::chrono::steady_clock::time_point start,
                std::chrono::steady_clock::time_point* at) {
  while (std::memcmp(panel.pixels(), from.data(), from.size()) == 0) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) return false;
  }
  *at = std::chrono::steady_clock::now();
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_ShowToFirstFrame(benchmark::State& state) {
  harness::BootOptions options;
  options.install = true;
  harness::Device device(options);
  if (!device.booted()) return state.SkipWithError("no device");
  WNDCLASS wc = {};
  wc.lpfnWndProc = Recorder;
  wc.lpszClassName = u"Kestrin";
  RegisterClass(&wc);
  CreateWindowEx(0, u"Kestrin", u"Kestrin", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  char mode[3];
  std::snprintf(mode, sizeof(mode), "%02x", unsigned(state.range(0)));
  device.Phone(
      {"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DisplayMode", "REG_BINARY", mode});
  device.Run("\\Program Files\\Varnel\\varnel.exe", {"-hide"});
  HWND lock = nullptr;
  for (int i = 0; i < 500 && !(lock = FindWindow(u"Varnel", u"Varnel")); ++i)
    PumpFor(std::chrono::milliseconds(10));
  if (!lock) return state.SkipWithError("the lock screen did not start");
  panel::Mapping panel;
  if (!panel.Open(device.folder() + "/" + panel::kFileName)) return state.SkipWithError("no panel");
  std::vector<BYTE> before(panel.pixel_bytes());
  PumpFor(kAfterUnlock);
  std::vector<double> frames;
  for (auto _ : state) {
    std::memcpy(before.data(), panel.pixels(), before.size());
    auto start = std::chrono::steady_clock::now();
    PostMessage(lock, WM_SETFOCUS, 0, 0);
    std::chrono::steady_clock::time_point frameAt;
    if (!WaitChange(panel, before, start, &frameAt)) return state.SkipWithError("no frame");
    double seconds = std::chrono::duration<double>(frameAt - start).count();
    state.SetIterationTime(seconds);
    frames.push_back(seconds * 1000);
    PumpFor(std::chrono::milliseconds(500));  // the fade-in ends
    PostMessage(lock, WM_Unlock, 1, 0);
    PumpFor(kAfterUnlock);
  }
  state.counters["median_ms"] = Median(frames);
}

}  // namespace

BENCHMARK(BM_ShowToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
