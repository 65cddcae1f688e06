// The lock screen's start with the real service on a booted 480 x 800 device: from the lock
// screen's process start to its first message to the service once its window is up, in device
// time (real speed), with an ordinary language pack (the anchor) and with a 20 MB lang.ini. A
// device is booted for each start, outside the measured time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "common/protocol.h"
#include "tests/harness/harness.h"

namespace {

enum LangSize { kOrdinary, kHuge };

constexpr const char* kLangKeys[] = {
    "s_In",         "s_Day",      "s_Days",      "s_Hour",        "s_Hours",
    "s_Minute",     "s_Minutes",  "s_NoService", "s_FlightMode",  "s_Tomorrow",
    "s_Yesterday",  "s_Cancel",   "s_Connected", "s_Dialing",     "s_S2DDismiss",
    "s_S2DCancel",  "s_S2DView",  "s_S2DSnooze", "s_CVelkText",   "s_VelkText",
    "s_RimbleText", "s_DremText", "s_S2RText",   "s_CancelHints", "s_Owner"};

// Every label of the lock screen translated; the huge file has them at its end, past 20 MB of
// lines that hold none.
std::string LangFile(LangSize size) {
  std::u16string text = u"\ufeff";
  if (size == kHuge) {
    const std::u16string filler =
        u"l_Filler=a line of a language pack that holds no wanted key\r\n";
    while (text.size() * 2 < (20u << 20)) text += filler;
  }
  for (const char* key : kLangKeys) {
    std::string line = std::string(key) + "=x" + key + "\r\n";
    text += std::u16string(line.begin(), line.end());
  }
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

void BM_LockScreenStart(benchmark::State& state) {
  const std::string lang = LangFile(LangSize(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    harness::Device device;
    if (!device.booted() || device.Phone({"install"}) != 0) return state.SkipWithError("no device");
    device.Phone(
        {"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend", "REG_DWORD", "0"});
    device.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DebugOn", "REG_BINARY", "00"});
    std::ofstream(device.folder() + "/root/Program Files/Varnel/lang.ini", std::ios::binary)
        << lang;
    device.Run("\\Program Files\\Varnel\\Kestrin.exe");
    std::string started, up;
    const bool ran =
        device.WaitTrace("\"ev\":\"start\",\"pid\":[0-9]+,\"path\":\"[^\"]*varnel\\.exe\"", 5000,
                         &started) &&
        device.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_RefreshBattery),
                         300000, &up);
    state.ResumeTiming();
    if (!ran) return state.SkipWithError("the lock screen did not come up");
    state.SetIterationTime(double(harness::TraceTime(up) - harness::TraceTime(started)) / 1000);
  }
}

}  // namespace

BENCHMARK(BM_LockScreenStart)
    ->ArgName("huge")
    ->Arg(kOrdinary)
    ->Arg(kHuge)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
