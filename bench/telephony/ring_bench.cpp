// A ringing phone shows who is calling: from the offering call on the line to the call screen's
// first frame on the panel, with the real service and lock screen on a booted 480 x 800 device
// (unlocked, CallerID 1, a contact with a picture), against the phone program's own incoming
// dialog reaching the panel on a device without the suite (the anchor). The breakdown: the
// service (offering to its WM_RunCaller), the lock screen with the message (WM_RunCaller to the
// first frame), and the load of a contact's picture alone. The panel is read from its shared
// mapping; device time runs at real speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/protocol.h"
#include "graphics/screen.h"
#include "graphics/surface.h"
#include "platform/display/panel.h"
#include "platform/ipc/client.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"
#include "tests/imaging/encoders.h"

namespace {

constexpr const char* SettingsKey = "HKCU\\Software\\Tolvane\\Varnel";
constexpr const char* Number = "5551234567";
constexpr LONG ProbeX = 240, ProbeY = 600;  // below the caller's picture, above the buttons

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The probe pixel as 8-bit channels.
uint32_t Probe(const panel::Mapping& panel) {
  WORD p;
  std::memcpy(&p, panel.PixelAt(ProbeX, ProbeY), 2);
  return uint32_t((p >> 11) << 3) << 16 | uint32_t((p >> 5 & 0x3F) << 2) << 8 |
         uint32_t((p & 0x1F) << 3);
}

bool Black(uint32_t c) { return (c >> 16) < 16 && (c >> 8 & 0xFF) < 16 && (c & 0xFF) < 16; }
// The phone program's dialog: its dark blue-grey.
bool DialogColour(uint32_t c) {
  return !Black(c) && (c >> 16) < 40 && (c & 0xFF) >= 32 && (c & 0xFF) < 56;
}

// The device time (ms) when the probe first satisfies `shown`, -1 after 5 s.
template <class Shown>
int64_t WaitProbe(const panel::Mapping& panel, Shown shown) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!shown(Probe(panel))) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
  }
  return int64_t(GetTickCount());
}

std::string ContactPicture(const harness::Device& device) {
  std::string path = device.folder() + "/alice.jpg";
  std::vector<uint8_t> jpeg = fixtures::Jpeg(400, 400, 240, 140, 40);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), long(jpeg.size()));
  return path;
}

bool Ring() {
  return ipc::Call<ipc::PhoneCall>({ipc::PhoneCallOp::In, u"5551234567", u"", 0, 0}).error == 0;
}

void Hangup(const harness::Device& device) {
  device.Phone({"call", "hangup"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the call's end has settled
}

// The trace time of the first line matching after `since`.
int64_t TraceAt(const harness::Device& device, const std::string& pattern, int64_t since) {
  std::string line;
  if (!device.WaitTrace(pattern, 5000, &line, since)) return -1;
  return harness::TraceTime(line);
}

void BM_RingToPhoneDialog(benchmark::State& state) {
  harness::Device device;
  panel::Mapping panel;
  if (!device.booted() || !panel.Open(device.folder() + "/" + panel::kFileName))
    return state.SkipWithError("no device");
  std::vector<double> samples;
  for (auto _ : state) {
    int64_t since = device.LastTraceTime();
    if (!Ring()) return state.SkipWithError("no call");
    int64_t shown = WaitProbe(panel, DialogColour);
    int64_t offered = TraceAt(device, "\"ev\":\"call\",.*\"state\":\"offering\"", since);
    if (shown < 0 || offered < 0) return state.SkipWithError("the dialog did not show");
    samples.push_back(double(shown - offered));
    state.SetIterationTime(double(shown - offered) / 1000);
    Hangup(device);
  }
  state.counters["median_ms"] = Median(samples);
}

void BM_RingToCallScreen(benchmark::State& state) {
  harness::Device device;
  panel::Mapping panel;
  if (!device.booted() || !panel.Open(device.folder() + "/" + panel::kFileName))
    return state.SkipWithError("no device");
  device.Phone({"install"});
  device.Phone(
      {"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend", "REG_DWORD", "0"});
  device.Phone({"reg", "set", SettingsKey, "DebugOn", "REG_BINARY", "00"});
  device.Phone({"reg", "set", SettingsKey, "CallerID", "REG_BINARY", "01"});
  device.Phone({"contact", "add", "Alice", Number, "--picture", ContactPicture(device)});
  device.Run("\\Program Files\\Varnel\\Kestrin.exe");
  if (!device.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_RefreshBattery),
                        8000))
    return state.SkipWithError("the suite did not start");
  std::vector<double> total, service, screen;
  for (auto _ : state) {
    int64_t since = device.LastTraceTime();
    if (!Ring()) return state.SkipWithError("no call");
    int64_t shown = WaitProbe(panel, Black);
    int64_t offered = TraceAt(device, "\"ev\":\"call\",.*\"state\":\"offering\"", since);
    int64_t posted =
        TraceAt(device, harness::MessageTrace("post", "Kestrin", "Varnel", WM_RunCaller), since);
    if (shown < 0 || offered < 0 || posted < 0)
      return state.SkipWithError("the call screen did not show");
    total.push_back(double(shown - offered));
    service.push_back(double(posted - offered));
    screen.push_back(double(shown - posted));
    state.SetIterationTime(double(shown - offered) / 1000);
    Hangup(device);
  }
  state.counters["median_ms"] = Median(total);
  state.counters["service_ms"] = Median(service);
  state.counters["lockscreen_ms"] = Median(screen);
}

// The lock screen's load of the caller's picture: found by number, decoded into its square.
void BM_ContactPictureLoad(benchmark::State& state) {
  harness::Device device;
  if (!device.booted()) return state.SkipWithError("no device");
  device.Phone({"contact", "add", "Alice", Number, "--picture", ContactPicture(device)});
  static WORD buffer[480 * 800];
  Screen screen;
  screen.backBuffer = buffer;
  screen.screenWidth = 480;
  screen.screenHeight = 800;
  screen.UsePixelFormat(SCREEN_FORMAT_RGB565);
  std::vector<double> samples;
  for (auto _ : state) {
    Surface picture;
    WCHAR name[260];
    auto start = std::chrono::steady_clock::now();
    bool ok = picture.LoadContactPictureByNumber(screen, u"5551234567", 120, FMCF_FINDPHONE, name);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!ok) return state.SkipWithError("no picture");
    samples.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  screen.backBuffer = nullptr;  // not the Screen's to free
  state.counters["median_ms"] = Median(samples);
}

}  // namespace

BENCHMARK(BM_RingToPhoneDialog)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingToCallScreen)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactPictureLoad)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
