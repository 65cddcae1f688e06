// The PIN keypad of the real lock screen at 480 x 800: the program started in this process on a
// booted default device beside a stand-in service window, locked, its keypad opened by an unlock.
//
// - BM_CheckPin/Digest and BM_CheckPin/FourDigits: CheckPin until its worker's answer is queued,
//   with the stored digest and with the older four digits; the second is everything in the check
//   but the digest, reported as a share of the first (rest_vs_digest).
// - BM_PadFrame/Idle and BM_PadFrame/WhileChecking: one frame of the keypad drawn and presented,
//   alone and while a digest runs on the worker; the slowest frame against the 50 ms pacing.
// - BM_SlideInFrame: the drawing of one of the slide-in's 8 frames (lock body, keypad at its x,
//   top bar), as a multiple of a memcpy of the frame (vs_memcpy) and in ms (the goal: under 1).
//
// The resolution shift is fixed while static objects are built, so the device is booted first and
// this binary runs itself again with the device in its environment.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/pin_digest.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/screens/pin_keypad.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* kChildVariable = "VARNEL_PADS_BENCH_CHILD";
constexpr const char* kPin = "2580";
bool g_locked = false;

LRESULT StandInService(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_Locked) g_locked = true;
  return DefWindowProc(window, message, wParam, lParam);
}

void SetByte(LPCWSTR name, BYTE value) {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                 nullptr);
  RegSetValueEx(key, name, 0, REG_BINARY, &value, 1);
  RegCloseKey(key);
}

void SetLegacyPin() {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                 nullptr);
  RegSetValueEx(key, u"SavedPassword", 0, REG_BINARY, reinterpret_cast<const BYTE*>(kPin), 4);
  RegCloseKey(key);
}

// Locked, then the keypad opened by an unlock request.
bool OpenKeypad() {
  WNDCLASS wc = {};
  wc.lpfnWndProc = StandInService;
  wc.lpszClassName = ServiceWindowName;
  RegisterClass(&wc);
  CreateWindowEx(0, ServiceWindowName, ServiceWindowName, 0, 0, 0, 10, 10, nullptr, nullptr,
                 nullptr, nullptr);
  SetByte(u"DebugOn", 0);
  SetByte(u"OffLCD", 0);
  SetByte(u"PasswordLock", 1);
  if (!SavePinDigest(kPin, 4)) return false;
  wcscpy_s(Program.ProgramFolder, MAX_PATH, u"\\Program Files\\Varnel");
  Program.StartHidden = 1;
  if (!InitInstance(nullptr)) return false;
  PostMessage(Program.LockWindow, WM_SETFOCUS, 0, 0);
  if (!harness::Pump([] { return g_locked; }, 10000)) return false;
  PostMessage(Program.LockWindow, WM_Unlock, 0, 0);
  return harness::Pump([] { return State.ScreenState == SCREEN_PIN; }, 10000);
}

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A check of a wrong entry started; its answer taken from the queue without the shake.
void StartCheck() {
  std::memcpy(PinPad.Entry, "1111", kPinDigits);
  CheckPin();
}
bool TakeAnswer(int timeout_ms) {
  MSG msg;
  const double end = Seconds() + timeout_ms / 1e3;
  while (Seconds() < end) {
    if (PeekMessage(&msg, Program.LockWindow, WM_PinChecked, WM_PinChecked, PM_REMOVE)) {
      PinPad.Checking = 0;
      std::fill(std::begin(PinPad.Entry), std::end(PinPad.Entry), 0);
      return true;
    }
    Sleep(0);
  }
  return false;
}

double g_digest_seconds = 0;

void CheckPinOnce(benchmark::State& state, bool digest) {
  if (!digest) SetLegacyPin();
  double total = 0;
  for (auto _ : state) {
    const double start = Seconds();
    StartCheck();
    if (!TakeAnswer(5000)) state.SkipWithError("no answer from the check");
    const double seconds = Seconds() - start;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double mean = total / double(std::max<int64_t>(state.iterations(), 1));
  state.counters["ms"] = mean * 1e3;
  if (digest)
    g_digest_seconds = mean;
  else if (g_digest_seconds > 0)
    state.counters["rest_vs_digest"] = mean / g_digest_seconds;
  if (!digest) SavePinDigest(kPin, 4);
}

// One keypad frame as the render timer draws it.
void PadFrame() {
  DrawPadFrame(32, 32);
  Display.Present();
}

void BM_PadFrame(benchmark::State& state, bool checking) {
  double slowest = 0, total = 0;
  for (auto _ : state) {
    if (checking && !PinPad.Checking) StartCheck();
    const double start = Seconds();
    PadFrame();
    const double seconds = Seconds() - start;
    state.SetIterationTime(seconds);
    slowest = std::max(slowest, seconds);
    total += seconds;
    if (checking) {
      MSG msg;
      if (PeekMessage(&msg, Program.LockWindow, WM_PinChecked, WM_PinChecked, PM_REMOVE))
        PinPad.Checking = 0;
    }
  }
  if (PinPad.Checking) TakeAnswer(5000);
  state.counters["mean_ms"] = total / double(std::max<int64_t>(state.iterations(), 1)) * 1e3;
  state.counters["slowest_vs_50ms"] = slowest / 0.050;
}

double MemcpySeconds() {
  static std::vector<WORD> from(480 * 800, 0x1234), to(480 * 800);
  constexpr int kCopies = 50;
  const double start = ThreadCpuSeconds();
  for (int i = 0; i < kCopies; ++i) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(WORD));
    benchmark::ClobberMemory();
  }
  return (ThreadCpuSeconds() - start) / kCopies;
}

// The drawing of slide-in frame i (0..7): the lock body fading, the keypad coming in from the left.
void BM_SlideInFrame(benchmark::State& state) {
  const double memcpy_seconds = MemcpySeconds();
  const int W = Layout.ScreenWidth;
  int frame = 0;
  const double start = ThreadCpuSeconds();
  for (auto _ : state) {
    const int i = frame++ % 8;
    DrawBackground(32);
    DrawLockBody(BYTE(28 - 4 * i));
    DrawTopBar(32);
    DrawPasswordPad(-W + (i + 1) * (W / 8), 0, BYTE(4 + 4 * i), 0);
  }
  const double seconds =
      (ThreadCpuSeconds() - start) / double(std::max<int64_t>(state.iterations(), 1));
  state.counters["cpu_ms"] = seconds * 1e3;
  state.counters["vs_memcpy"] = seconds / memcpy_seconds;
}

int RunInDevice(int argc, char** argv) {
  if (!OpenKeypad()) {
    std::fprintf(stderr, "pads bench: the keypad did not open\n");
    return 1;
  }
  benchmark::RegisterBenchmark("BM_CheckPin/Digest", CheckPinOnce, true)
      ->UseManualTime()
      ->Iterations(20)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CheckPin/FourDigits", CheckPinOnce, false)
      ->UseManualTime()
      ->Iterations(200)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_PadFrame/Idle", BM_PadFrame, false)
      ->UseManualTime()
      ->Iterations(200)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_PadFrame/WhileChecking", BM_PadFrame, true)
      ->UseManualTime()
      ->Iterations(200)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_SlideInFrame", BM_SlideInFrame)
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(3)
      ->ReportAggregatesOnly(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kChildVariable)) return RunInDevice(argc, argv);
  harness::Device device;
  // The theme, installed after the boot so that the real service does not start.
  if (!device.booted() || device.Phone({"install"}) != 0) {
    std::fprintf(stderr, "pads bench: no device\n");
    return 1;
  }
  setenv(kChildVariable, "1", 1);
  pid_t child = fork();
  if (child == 0) {
    execv("/proc/self/exe", argv);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
