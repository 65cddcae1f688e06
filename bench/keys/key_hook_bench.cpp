// The latency the service's keyboard hook adds to every key of the phone: a key pressed (the
// input request) until its press and release have reached the window in front, first with no hook
// on the device (the anchor), then through a hook that only hands the key on, on a thread of its
// own (what any hook costs on this phone: the trip to the hook's thread and back), then through
// the real Kestrin's hook (VolumeControl on, NoKeyBoardHook off; the lock screen is the hidden
// stand-in). All on one booted device in one run; the median of each and the hooks' shares are
// reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc/client.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

int g_keys_seen = 0;

LRESULT CountKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN || message == WM_KEYUP) ++g_keys_seen;
  return DefWindowProc(window, message, wParam, lParam);
}

struct Setup {
  std::unique_ptr<harness::Device> device;
  HWND window = nullptr;
  bool service = false;
  double without_hook_us = 0;
};

LRESULT HandOn(int code, WPARAM message, LPARAM key) {
  return CallNextHookEx(nullptr, code, message, key);
}

// A hook that hands every key on, on its own thread with its own message loop, as a service's.
struct EmptyHook {
  std::atomic<HWND> quit_window{nullptr};
  std::thread thread;
};

LRESULT QuitOnClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

void RunEmptyHook(EmptyHook* hook) {
  HHOOK handle = SetWindowsHookEx(WH_KEYBOARD_LL, HandOn, nullptr, 0);
  WNDCLASS wc{};
  wc.lpfnWndProc = QuitOnClose;
  wc.lpszClassName = u"EmptyHookQuit";
  RegisterClass(&wc);
  hook->quit_window =
      CreateWindowEx(0, u"EmptyHookQuit", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  UnhookWindowsHookEx(handle);
}

Setup& S() {
  static Setup setup = [] {
    Setup s;
    s.device = std::make_unique<harness::Device>();
    WNDCLASS wc{};
    wc.lpfnWndProc = CountKeys;
    wc.lpszClassName = u"KeyTarget";
    RegisterClass(&wc);
    s.window = CreateWindowEx(0, u"KeyTarget", u"KeyTarget", 0, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
    ShowWindow(s.window, SW_SHOW);
    SetForegroundWindow(s.window);
    return s;
  }();
  return setup;
}

void StartService(Setup& s) {
  const std::string key = "HKCU\\Software\\Tolvane\\Varnel";
  s.device->Phone({"install"});
  s.device->InstallProgram("\\Program Files\\Varnel\\varnel.exe",
                           harness::BuildDir() + "/tests/service/service_standin_lockscreen");
  s.device->Phone(
      {"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend", "REG_DWORD", "0"});
  s.device->Phone({"reg", "set", key, "VolumeControl", "REG_BINARY", "01"});
  s.device->Phone({"reg", "set", key, "NoKeyBoardHook", "REG_BINARY", "00"});
  s.device->Run("\\Program Files\\Varnel\\Kestrin.exe");
  s.device->WaitTrace("\"ev\":\"start\".*varnel\\.exe", 5000);
  harness::PumpFor(1000);
  SetForegroundWindow(s.window);
  harness::PumpFor(200);
  s.service = true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

constexpr UINT_PTR GuardTimer = 1;  // a key that does not arrive in 2 s

// One key: its press and release through the chain to our window. The queue is waited on (no
// polling), so the time is the chain's and not a poll's period.
double KeyMicroseconds(benchmark::State& state) {
  HWND window = S().window;
  int before = g_keys_seen;
  auto start = std::chrono::steady_clock::now();
  ipc::Call<ipc::InputKey>({'5', 0});
  SetTimer(window, GuardTimer, 2000, nullptr);
  MSG msg;
  bool late = false;
  while (g_keys_seen < before + 2 && !late && GetMessage(&msg, nullptr, 0, 0) > 0) {
    late = msg.message == WM_TIMER && msg.wParam == GuardTimer;
    DispatchMessage(&msg);
  }
  auto end = std::chrono::steady_clock::now();
  KillTimer(window, GuardTimer);
  if (g_keys_seen < before + 2) {
    state.SkipWithError("the key did not arrive");
    return 0;
  }
  return std::chrono::duration<double, std::micro>(end - start).count();
}

enum class HookKind { None, Empty, Service };

void RunKeys(benchmark::State& state, HookKind kind) {
  Setup& s = S();
  if (kind == HookKind::Service && !s.service) StartService(s);
  EmptyHook empty;
  if (kind == HookKind::Empty) {
    empty.thread = std::thread(RunEmptyHook, &empty);
    harness::Pump([&] { return empty.quit_window.load() != nullptr; });
  }
  std::vector<double> times;
  for (auto _ : state) {
    double us = KeyMicroseconds(state);
    state.SetIterationTime(us / 1e6);
    times.push_back(us);
  }
  if (kind == HookKind::Empty) {
    PostMessage(empty.quit_window, WM_CLOSE, 0, 0);
    empty.thread.join();
  }
  double median = Median(times);
  state.counters["median_us"] = median;
  if (kind == HookKind::None) s.without_hook_us = median;
  if (kind != HookKind::None && s.without_hook_us > 0) {
    state.counters["added_us"] = median - s.without_hook_us;
    state.counters["ratio"] = median / s.without_hook_us;
  }
}

void BM_KeyWithoutHook(benchmark::State& state) { RunKeys(state, HookKind::None); }
void BM_KeyThroughEmptyHook(benchmark::State& state) { RunKeys(state, HookKind::Empty); }
void BM_KeyThroughServiceHook(benchmark::State& state) { RunKeys(state, HookKind::Service); }

}  // namespace

BENCHMARK(BM_KeyWithoutHook)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyThroughEmptyHook)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyThroughServiceHook)
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
