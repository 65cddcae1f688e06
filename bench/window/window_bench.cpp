// Message latency between two programs on one device: a post from this process until the peer
// dispatches it, and a SendMessage round trip. Each reports the median of its samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/kernel/sync.h"
#include "platform/window/window.h"
#include "tests/harness/harness.h"
#include "tests/programs/window_peer.h"

namespace {

constexpr const char* kPeerPath = "\\Program Files\\Test\\peer.exe";

struct Setup {
  std::unique_ptr<harness::Device> device;
  HWND peer = nullptr;
  HWND mine = nullptr;
};

LRESULT Quiet(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProc(hwnd, message, wparam, lparam);
}

Setup Boot() {
  Setup setup;
  setup.device = std::make_unique<harness::Device>();
  setup.device->InstallProgram(kPeerPath, harness::TestProgram("window_program"));
  setup.device->Run(kPeerPath, {"Peer"});
  for (int i = 0; i < 5000 && !setup.peer; ++i) {
    setup.peer = FindWindow(u"Peer", nullptr);
    if (!setup.peer) Sleep(1);
  }
  WNDCLASS wc{};
  wc.lpfnWndProc = Quiet;
  wc.lpszClassName = u"Bench";
  RegisterClass(&wc);
  setup.mine = CreateWindowEx(0, u"Bench", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  return setup;
}

// One device for the whole run, halted at exit.
Setup& Get() {
  static Setup setup = Boot();
  return setup;
}

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ReportMedian(benchmark::State& state, std::vector<double>& samples_us) {
  if (samples_us.empty()) return;
  std::nth_element(samples_us.begin(), samples_us.begin() + long(samples_us.size() / 2), samples_us.end());
  state.counters["median_us"] = samples_us[samples_us.size() / 2];
}

void BM_PostUntilDispatched(benchmark::State& state) {
  Setup& s = Get();
  if (!s.peer || !s.mine) {
    state.SkipWithError("no peer");
    return;
  }
  std::vector<double> samples;
  for (auto _ : state) {
    PostMessage(s.peer, peer::kStamp, WPARAM(s.mine), LPARAM(SteadyNs()));
    MSG msg;
    while (GetMessage(&msg, s.mine, peer::kStamped, peer::kStamped) > 0 && msg.message != peer::kStamped) {
    }
    samples.push_back(double(msg.wParam) / 1000.0);
  }
  ReportMedian(state, samples);
}
BENCHMARK(BM_PostUntilDispatched)->Iterations(2000);

void BM_SendRoundTrip(benchmark::State& state) {
  Setup& s = Get();
  if (!s.peer) {
    state.SkipWithError("no peer");
    return;
  }
  std::vector<double> samples;
  for (auto _ : state) {
    int64_t start = SteadyNs();
    benchmark::DoNotOptimize(SendMessage(s.peer, peer::kEcho, 1, 0));
    samples.push_back(double(SteadyNs() - start) / 1000.0);
  }
  ReportMedian(state, samples);
}
BENCHMARK(BM_SendRoundTrip)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
