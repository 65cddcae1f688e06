// From `phone run` of the settings program to the first frame of its main menu on the panel (the
// light title bar appears), on a booted 480 x 800 device at real speed, against a program that
// shows one full-screen frame through GDI. The panel is read from its shared mapping.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/display/panel.h"
#include "tests/harness/harness.h"

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The panel's pixel (x, y) of a 480-wide RGB565 panel.
uint16_t Pixel(const panel::Mapping& panel, int x, int y) {
  const uint16_t* pixels = reinterpret_cast<const uint16_t*>(panel.pixels());
  return pixels[y * 480 + x];
}

bool TitleBarShown(const panel::Mapping& panel) {
  uint16_t p = Pixel(panel, 160, 3), q = Pixel(panel, 330, 3);
  return p == q && (p >> 11) >= 28 && ((p >> 5) & 63) >= 56 && (p & 31) >= 28;
}

void Measure(benchmark::State& state, const std::string& program, std::vector<std::string> args,
             bool (*shown)(const panel::Mapping&, const std::vector<uint8_t>&)) {
  harness::BootOptions options;
  harness::Device device(options);
  if (!device.booted()) return state.SkipWithError("no device");
  device.Phone({"install"});
  device.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DebugOn", "REG_BINARY", "00"});
  // The program alone on the device: no service starts with the boots between the runs.
  std::filesystem::remove(device.folder() + "/root/Windows/StartUp/Kestrin.lnk");
  device.InstallProgram("\\Program Files\\Test\\display.exe",
                        harness::TestProgram("display_program"));
  panel::Mapping panel;
  if (!panel.Open(device.folder() + "/" + panel::kFileName)) return state.SkipWithError("no panel");
  std::vector<double> times;
  for (auto _ : state) {
    std::vector<uint8_t> before(panel.pixels(), panel.pixels() + panel.pixel_bytes());
    auto start = std::chrono::steady_clock::now();
    uint32_t pid = device.Run(program, args);
    if (!pid) return state.SkipWithError("not started");
    // What the programs draw reaches the panel by itself.
    while (!shown(panel, before)) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
        return state.SkipWithError("no frame");
      }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    times.push_back(seconds * 1000);
    device.Phone({"halt"});
    device.Boot(options);
    panel.Open(device.folder() + "/" + panel::kFileName);
  }
  state.counters["median_ms"] = Median(times);
}

void BM_RunToMenuFrame(benchmark::State& state) {
  Measure(state, "\\Program Files\\Varnel\\VarnelSettings.exe", {},
          [](const panel::Mapping& panel, const std::vector<uint8_t>&) {
            return TitleBarShown(panel);
          });
}
BENCHMARK(BM_RunToMenuFrame)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_RunToGdiFrame(benchmark::State& state) {
  Measure(state, "\\Program Files\\Test\\display.exe", {"gdi"},
          [](const panel::Mapping& panel, const std::vector<uint8_t>& before) {
            return !std::equal(before.begin(), before.end(), panel.pixels());
          });
}
BENCHMARK(BM_RunToGdiFrame)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
