// One frame of the Power page while it scrolls, at 480 x 800, against a plain copy of the back
// buffer, and the memory a frame asks for (none is the goal); the list control's frame with 40
// rows while it scrolls, and how many rows it renders a frame (none once they are prepared).
// The program runs in this process on a booted 480 x 800 device; this process computed its
// resolution shift before the device was up (0), so the theme of that shift is installed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/log.h"
#include "common/protocol.h"
#include "platform/kernel/device_clock.h"
#include "settings/companions.h"
#include "settings/frame.h"
#include "settings/language_list.h"
#include "settings/layout.h"
#include "settings/list_box.h"
#include "settings/motion.h"
#include "settings/pages.h"
#include "settings/program.h"
#include "settings/screens.h"
#include "tests/harness/harness.h"

namespace {

std::atomic<long> g_allocations{0};

std::unique_ptr<harness::Device> g_device;

bool StartProgram() {
  static const bool ready = [] {
    harness::BootOptions options;
    options.speed = 10;
    g_device = std::make_unique<harness::Device>(options);
    if (!g_device->booted()) return false;
    g_device->Phone({"install", "--profile", "qvga"});
    g_device->Phone(
        {"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DebugOn", "REG_BINARY", "00"});
    device_clock::Attach(g_device->folder() + "/clock");
    ::setenv("VARNEL_EXE", "\\Program Files\\Varnel\\VarnelSettings.exe", 1);
    GetProgramFolder();
    if (!InitInstance(nullptr)) return false;
    return harness::Pump([] { return Program.started; });
  }();
  return ready;
}

// The frame as RenderFrame composes it, without presenting it.
void ComposeFrame() {
  DrawContent(0, 32);
  DrawTitleBar();
  DrawButtonBar(0, 32);
}

void BM_PageFrameWhileScrolling(benchmark::State& state) {
  if (!StartProgram()) return state.SkipWithError("the program did not start");
  KillAllTimer();
  Program.currentPage = Page_Power;
  DrawPageBackground(Page_Power);
  Program.SettingsScreen = State_Page;
  Motion.penHeld = true;  // the scroll bar shows, as under the pen
  for (int i = 0; i < 10; ++i) ComposeFrame();
  long before = g_allocations.load();
  int64_t frame = 0;
  for (auto _ : state) {
    Scroll.offset = -int(frame++ % 400);
    ComposeFrame();
    benchmark::DoNotOptimize(Display.backBuffer[0]);
  }
  state.counters["allocs_per_frame"] =
      double(g_allocations.load() - before) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PageFrameWhileScrolling)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ListFrameWith40Rows(benchmark::State& state) {
  if (!StartProgram()) return state.SkipWithError("the program did not start");
  KillAllTimer();
  ShowLanguageList();
  Program.SettingsScreen = State_Language;
  for (int i = 0; i < 10; ++i) List.Paint(0, 0);
  int rendered = List.renderedRows();
  long before = g_allocations.load();
  int64_t frame = 0;
  for (auto _ : state) {
    // Down and back within the list's ring: the rows entering the window are rendered again.
    int offset = -int(frame++ % 60);
    List.Paint(offset, 1.0);
    benchmark::DoNotOptimize(Display.backBuffer[0]);
  }
  double frames = double(std::max<int64_t>(state.iterations(), 1));
  state.counters["rows_rendered_per_frame"] = double(List.renderedRows() - rendered) / frames;
  state.counters["allocs_per_frame"] = double(g_allocations.load() - before) / frames;
}
BENCHMARK(BM_ListFrameWith40Rows)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CopyBackBuffer(benchmark::State& state) {
  std::vector<WORD> from(480 * 800, 0x1234), to(480 * 800);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(WORD));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyBackBuffer)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// Every request for memory in the process is counted.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* malloc(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void* realloc(void* p, size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
extern "C" void* calloc(size_t n, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
#endif

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_device.reset();
  return 0;
}
