// The thumbnail of a 1600 x 1200 JPEG against libjpeg-turbo's own 1/8-scaled decode of the same
// file (the floor); the first screen of a folder of 200 such pictures and the whole folder at
// 100, 200 and 400 pictures; a frame of the grid while it scrolls at 480 x 800 against a plain copy
// of the back buffer, with the memory it asks for per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "browser/browsing.h"
#include "browser/grid.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/scrolling.h"
#include "browser/skin.h"
#include "browser/thumbnail_worker.h"
#include "common/protocol.h"
#include "graphics/blit.h"
#include "platform/base/utf.h"
#include "platform/kernel/device_clock.h"
#include "tests/harness/harness.h"

namespace {

namespace fs = std::filesystem;

std::atomic<long> g_allocations{0};
// Only the drawing thread's requests count: the worker and the platform's own threads are not
// the frame's.
thread_local bool t_counted = false;

constexpr const char16_t* kPhoto = u"\\Bench\\photo.jpg";  // 1600 x 1200

// The device, the browser's window in this process and the folders of photos.
struct Bench {
  std::unique_ptr<harness::Device> device;
  bool ready = false;

  std::string Host(const std::u16string& path) const {
    std::string host = device->folder() + "/root";
    for (char c : utf::ToUtf8(path)) host += c == '\\' ? '/' : c;
    return host;
  }

  void Folder(const std::u16string& folder, int count) const {
    fs::create_directories(Host(folder));
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/p%04d.jpg", i);
      fs::copy_file(Host(kPhoto), Host(folder) + name, fs::copy_options::overwrite_existing);
    }
  }

  Bench() {
    setenv("VARNEL_EXE", "\\Program Files\\Varnel\\varnelc.exe", 1);
    device = std::make_unique<harness::Device>();
    if (!device->booted() || device->Phone({"install"}) != 0) return;
    device_clock::Attach(device->folder() + "/clock");
    fs::create_directories(Host(u"\\Bench"));
    fs::copy_file(fs::path(harness::BuildDir()) / "content" / "My Documents" / "My Pictures" /
                      "Holiday" / "beach 01.jpg",
                  Host(kPhoto), fs::copy_options::overwrite_existing);
    for (int n : {100, 200, 400}) Folder(u"\\Bench\\F" + utf::ToUtf16(std::to_string(n)), n);
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = SettingsWindowName;
    RegisterClass(&wc);
    CreateWindowEx(0, SettingsWindowName, SettingsWindowName, 0, 0, 0, 10, 10, nullptr, nullptr,
                   nullptr, nullptr);
    ready = StartWorker() && InitInstance(nullptr, u"\\Bench");
    harness::Pump([] { return !Browser.RequestPending; });
    StopWorker();
  }
  ~Bench() {
    StopWorker();
    ExitBrowser();
  }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

// Lists `folder` as the grid does and starts the worker's pass.
void StartGrid(const std::u16string& folder) {
  StopWorker();
  wcscpy_s(Request.BrowseFolder, MAX_PATH, folder.c_str());
  LoadTN(false);
  StartPass();
}

double WaitPainted(int count, std::chrono::steady_clock::time_point started) {
  while (Worker.Painted < count && (Worker.WorkerBusy || Worker.PassWanted))
    std::this_thread::yield();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
      .count();
}

// The floor: the file read and decoded by libjpeg-turbo at 1/8 of its size.
void DecodeEighth(const std::string& file, std::vector<unsigned char>& row) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 8;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  row.resize(size_t(cinfo.output_width) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  benchmark::DoNotOptimize(row.data());
}

// The worker's thumbnail of one picture: decoded at the thumbnail's size and its cell's window
// copied into the grid picture.
void Thumbnail(Surface& thumb) {
  const int side = Grid.ThumbSize;
  thumb.Load(Program.Display, kPhoto, 2, side, side, false);
  Surface::Compose(Grid.GridPicture, Program.Display, thumb, 2, 400, side, side,
                   (thumb.width - side) / 2, 0, SRCCOPY, 32);
  benchmark::DoNotOptimize(Grid.GridPicture.pixels[0]);
}

// Each iteration times the floor and the thumbnail one after the other, so that the ratio holds
// on a busy machine; the iteration's time is the thumbnail's.
void BM_ThumbnailAgainstFloor(benchmark::State& state) {
  if (!TheBench().ready) return state.SkipWithError("no device");
  const std::string file = TheBench().Host(kPhoto);
  std::vector<unsigned char> row;
  Surface thumb;
  double floorMs = 0, thumbMs = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto a = Clock::now();
    DecodeEighth(file, row);
    const auto b = Clock::now();
    Thumbnail(thumb);
    const auto c = Clock::now();
    floorMs += std::chrono::duration<double, std::milli>(b - a).count();
    const double ms = std::chrono::duration<double, std::milli>(c - b).count();
    thumbMs += ms;
    state.SetIterationTime(ms / 1000);
  }
  const double n = double(std::max<int64_t>(state.iterations(), 1));
  state.counters["floor_ms"] = floorMs / n;
  state.counters["thumb_ms"] = thumbMs / n;
  state.counters["ratio"] = floorMs > 0 ? thumbMs / floorMs : 0;
  state.counters["width"] = thumb.width;
  state.counters["height"] = thumb.height;
}
BENCHMARK(BM_ThumbnailAgainstFloor)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// From opening the folder to the thumbnails of the first screen painted.
void BM_FirstScreenOf200(benchmark::State& state) {
  if (!TheBench().ready) return state.SkipWithError("no device");
  const int visible =
      Grid.GridColumns * ((Layout.BottomBarTop - (50 << Layout.Shift)) / Grid.CellStep + 1);
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    StartGrid(u"\\Bench\\F200");
    state.SetIterationTime(WaitPainted(visible, started) / 1000);
    StopWorker();
  }
  state.counters["cells"] = visible;
}
BENCHMARK(BM_FirstScreenOf200)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The whole folder: the time a picture grows by shows whether the pass is linear.
void BM_WholeFolder(benchmark::State& state) {
  if (!TheBench().ready) return state.SkipWithError("no device");
  const int count = int(state.range(0));
  const std::u16string folder = u"\\Bench\\F" + utf::ToUtf16(std::to_string(count));
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    StartGrid(folder);
    state.SetIterationTime(WaitPainted(count, started) / 1000);
  }
  state.counters["per_picture_ms"] = benchmark::Counter(
      double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeFolder)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// A frame of a filled grid of 400 pictures while it scrolls: what the animation timer draws.
void BM_GridFrameScrolling(benchmark::State& state) {
  if (!TheBench().ready) return state.SkipWithError("no device");
  StartGrid(u"\\Bench\\F400");
  WaitPainted(400, std::chrono::steady_clock::now());
  Browser.Mode = BrowseMode::Grid;
  for (int i = 0; i < 10; ++i) DrawContent();
  const long before = g_allocations.load();
  int offset = 0;
  t_counted = true;
  for (auto _ : state) {
    offset = (offset - 7) % 4000;
    Scroll.ScrollOffset = offset;
    DrawContent();
    benchmark::DoNotOptimize(Program.Display.backBuffer[0]);
  }
  t_counted = false;
  state.counters["allocs_per_frame"] =
      double(g_allocations.load() - before) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_GridFrameScrolling)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The anchor of the frame: a plain copy of a 480 x 800 back buffer.
void BM_CopyBackBuffer(benchmark::State& state) {
  t_counted = true;
  const long before = g_allocations.load();
  std::vector<WORD> from(480 * 800, 0x1234), to(480 * 800);
  // The two buffers show that the count sees the drawing thread's requests.
  state.counters["setup_allocs"] = double(g_allocations.load() - before);
  t_counted = false;
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(WORD));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyBackBuffer)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// Every request for memory in the process is counted.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* malloc(size_t n) {
  if (t_counted) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void* realloc(void* p, size_t n) {
  if (t_counted) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
extern "C" void* calloc(size_t n, size_t size) {
  if (t_counted) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
#endif

BENCHMARK_MAIN();
