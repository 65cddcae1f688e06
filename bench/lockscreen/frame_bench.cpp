// DrawScreen of the locked screen at 480 x 800 (resolution shift 1) against a plain copy of the
// back buffer, and the memory it asks for per frame (none is the goal).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/langfile.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/wallpaper.h"
#include "tests/lockscreen/drawing_fakes.h"
#include "lockscreen/program/screen_state.h"

namespace {

std::atomic<long> g_allocations{0};

// A picture of w x h in one colour with an alpha ramp at its edges, like the theme's PNGs.
void MakeThemePicture(Surface& s, int w, int h, WORD colour) {
  s.Fill(Display, w, h, colour, true, 32);
  for (int y = 0; y < h; ++y) {
    s.alpha[int64_t(y) * w] = 8;
    s.alpha[int64_t(y) * w + w - 1] = 8;
  }
}

void SetUpLockedScreen() {
  drawing_test::ResetProgram(480, 800, 1);
  MakeThemePicture(WallpaperPicture(), 480, 800, Display.MakeColor(40, 60, 90));
  WallpaperPicture().alphaBytes = 0;
  MakeThemePicture(Pictures.TrackPicture, 404, 88, Display.MakeColor(20, 20, 20));
  MakeThemePicture(SliderImages.KnobPicture, 192, 80, Display.MakeColor(200, 200, 200));
  MakeThemePicture(Pictures.NoticePicture, 504, 56, Display.MakeColor(250, 200, 0));
  MakeThemePicture(Pictures.BadgePicture, 80, 32, Display.MakeColor(255, 0, 0));
  MakeThemePicture(Pictures.TopBarPicture, 480, 320, Display.MakeColor(0, 0, 0));
  Surface::Scale(Pictures.BottomCurtainPicture, Display, Pictures.TopBarPicture, 1, 120, false, false);
  ScaleCurtainPicture(300);
  Frame.BadgeWidth = 40;
  CalcLayout();
  SliderImages.LeftLabel.Init(Display, 96);
  SliderImages.RightLabel.Init(Display, 96);
  wcscpy_s(s_VelkText, 30, u"slide to unlock");
  SetSliderTextByMode();
  Notices.NoticeCount[2] = 3;
  Notices.NoticeCount[4] = 12;
  // Steady state: the fades are done and the credit line has gone.
  Slider.LabelFade = Frame.ClockFade = 32;
  State.LabelSweepCount = 1;
  Frame.CreditLinePos = -1e9;
  for (int i = 0; i < 10; ++i) DrawScreen(32, 32);
}

void BM_DrawLockedScreen(benchmark::State& state) {
  SetUpLockedScreen();
  long before = g_allocations.load();
  for (auto _ : state) {
    Slider.LabelSweepPos = (Slider.LabelSweepPos + kSweepStep) % 3248;  // the light sweep runs
    Slider.KnobX = Layout.KnobLeftEnd + int(state.iterations() % 150);  // and the knob moves
    DrawScreen(32, 32);
    benchmark::DoNotOptimize(Display.backBuffer[0]);
  }
  state.counters["allocs_per_frame"] =
      double(g_allocations.load() - before) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_DrawLockedScreen)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CopyBackBuffer(benchmark::State& state) {
  const long before = g_allocations.load();
  std::vector<WORD> from(480 * 800, 0x1234), to(480 * 800);
  // The two buffers show that the count sees the program's requests.
  state.counters["setup_allocs"] = double(g_allocations.load() - before);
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

BENCHMARK_MAIN();
