// Presenting one full 480 x 800 frame through each back end on a booted default device, each
// also reported as a multiple of a memcpy of the same bytes (vs_memcpy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/display/display.h"
#include "platform/gdi/gdi.h"
#include "platform/ipc/client.h"
#include "platform/kernel/modules.h"
#include "platform/window/window.h"
#include "tests/harness/harness.h"

namespace {

constexpr LONG kWidth = 480;
constexpr LONG kHeight = 800;
// A pixel is one 16-bit WORD, so a frame is 480 * 800 * 2 = 768000 bytes.
constexpr size_t kBytes = size_t(kWidth) * kHeight * 2;

double g_memcpy_ns = 0;  // one memcpy of the frame, measured first

std::vector<WORD> Frame() {
  std::vector<WORD> frame(size_t(kWidth) * kHeight);
  // Keeps bits 16 to 31 of the product, so neighbouring pixels differ: i = 1 gives 0x9E37 and i =
  // 2 gives 0x3C6E.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = WORD(i * 2654435761u >> 16);
  return frame;
}

template <typename Body>
void Measure(benchmark::State& state, Body body, bool yardstick = false) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      double(state.iterations());
  // Stored before the division below, so the yardstick reports 1 for itself. When it has not run,
  // the value is still 0 and the counter is left out.
  if (yardstick) g_memcpy_ns = ns;
  if (g_memcpy_ns > 0) state.counters["vs_memcpy"] = ns / g_memcpy_ns;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void Memcpy(benchmark::State& state) {
  std::vector<WORD> frame = Frame(), target(frame.size());
  Measure(
      state,
      [&] {
        std::memcpy(target.data(), frame.data(), kBytes);
        benchmark::DoNotOptimize(target.data());
      },
      true);
}

void RawFrameBuffer(benchmark::State& state) {
  std::vector<WORD> frame = Frame();
  HDC dc = GetDC(nullptr);
  RAWFRAMEBUFFERINFO info{};
  // After SkipWithError the loop in Measure runs no bodies, so the null pFramePointer is never
  // written to.
  if (ExtEscape(dc, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)) <=
      0)
    state.SkipWithError("no raw frame buffer");
  ReleaseDC(nullptr, dc);
  Measure(state, [&] {
    std::memcpy(info.pFramePointer, frame.data(), kBytes);
    benchmark::ClobberMemory();
  });
}

void DirectDraw(benchmark::State& state) {
  std::vector<WORD> frame = Frame();
  auto create = reinterpret_cast<DirectDrawCreateProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(LoadLibrary(u"ddraw.dll"), u"DirectDrawCreate")));
  IDirectDraw* dd = nullptr;
  IDirectDrawSurface* surface = nullptr;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
  // The order matters: each test uses the pointer that the one before it checked or filled in.
  if (!create || create(nullptr, &dd, nullptr) != DD_OK ||
      dd->SetCooperativeLevel(nullptr, 0) != DD_OK ||
      dd->CreateSurface(&desc, &surface, nullptr) != DD_OK) {
    state.SkipWithError("no DirectDraw");
    return;
  }
  Measure(state, [&] {
    // Each frame takes lpSurface afresh from its own Lock, as the pointer holds only until Unlock.
    if (surface->Lock(nullptr, &desc, 4, nullptr) != DD_OK) return;
    std::memcpy(desc.lpSurface, frame.data(), kBytes);
    surface->Unlock(nullptr);
    benchmark::ClobberMemory();
  });
  surface->Release();
  dd->Release();
}

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProc(hwnd, message, wparam, lparam);
}

// As the GDI back end presents: SetBitmapBits, then BitBlt from a memory DC to the window DC.
// With `compose`, phoned also composes the window into the panel, as a shot or ReleaseDC does.
void Gdi(benchmark::State& state, bool compose) {
  std::vector<WORD> frame = Frame();
  WNDCLASS wc{};
  wc.lpfnWndProc = Procedure;
  wc.lpszClassName = u"DisplayBench";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, u"DisplayBench", u"", WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                               nullptr, nullptr, nullptr);
  HDC window_dc = GetDC(window);
  // At 16 bits a pixel a row takes 960 bytes without padding, so the bitmap's bits match `frame`
  // and kBytes exactly.
  HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 16, nullptr);
  if (!window_dc || !bitmap) {
    state.SkipWithError("no window DC");
    return;
  }
  Measure(state, [&] {
    // The memory DC is made and deleted within the timed body, so its cost counts towards each
    // frame, while the bitmap is reused.
    HDC memory = CreateCompatibleDC(window_dc);
    SetBitmapBits(bitmap, DWORD(kBytes), frame.data());
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(window_dc, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
    // The bitmap must leave this DC before the next frame selects it into a new one, as a bitmap
    // can be in only one DC at a time.
    SelectObject(memory, old);
    DeleteDC(memory);
    if (compose) ipc::Call<ipc::DisplayCompose>();
  });
  DeleteObject(bitmap);
  ReleaseDC(window, window_dc);
  DestroyWindow(window);
}

}  // namespace

// Benchmarks run in the order of registration, so this one must stay first for the others to have
// their yardstick.
BENCHMARK(Memcpy);
BENCHMARK(RawFrameBuffer);
BENCHMARK(DirectDraw);
BENCHMARK_CAPTURE(Gdi, into_the_window, false);
// The gap between this result and the previous one is the cost of the DisplayCompose call.
BENCHMARK_CAPTURE(Gdi, composed_into_the_panel, true);

int main(int argc, char** argv) {
  // Declared here so that one device is up before the first benchmark and outlasts the last.
  harness::Device device;
  if (!device.booted()) {
    std::fprintf(stderr, "display_bench: the device did not boot\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
