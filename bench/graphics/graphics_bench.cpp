// Full-screen blits and clears on a 480 x 800 screen, each also reported as a multiple of a memcpy
// of the same bytes (vs_memcpy), pixman's fastest path for the alpha blit as the outside
// yardstick, and the bottom curtain's stretched column against rows of the same size.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "graphics/blit.h"
#include "tests/graphics/test_screen.h"

namespace {

constexpr LONG kWidth = 480;
constexpr LONG kHeight = 800;
constexpr size_t kBytes = size_t(kWidth) * kHeight * 2;

double g_memcpyNs = 0;  // one memcpy of the frame, measured first

// A picture with every pixel colour and every alpha 0..32, so no loop can lean on skips.
void MakeFrame(Surface& picture, bool withAlpha) {
  picture.GrowPixels(int64_t(kWidth) * kHeight);
  picture.width = kWidth;
  picture.height = kHeight;
  for (LONG i = 0; i < kWidth * kHeight; ++i) picture.pixels[i] = WORD(i * 2654435761u >> 16);
  picture.alphaBytes = 0;
  if (!withAlpha) return;
  picture.GrowAlpha(int64_t(kWidth) * kHeight);
  for (LONG y = 0; y < kHeight; ++y) {
    for (LONG x = 0; x < kWidth; ++x) picture.alpha[y * kWidth + x] = BYTE((x + y) % 33);
  }
}

// Sets vs_memcpy, or (for the memcpy itself, measured first) the yardstick.
template <typename Body>
void Measure(benchmark::State& state, Body body, bool yardstick = false) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  if (yardstick)
    g_memcpyNs = ns;
  else
    state.counters["vs_memcpy"] = ns / g_memcpyNs;
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<WORD> from(kBytes / 2, 0x1234), to(kBytes / 2);
  Measure(
      state,
      [&] {
        memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
      },
      true);
}

void BM_Blit(benchmark::State& state, bool withAlpha, DWORD rop, BYTE opacity) {
  TestScreen t(kWidth, kHeight);
  Surface picture;
  MakeFrame(picture, withAlpha);
  if (rop == DRAW_COLORKEY) picture.pixels[0] = picture.pixels[7];
  Measure(state, [&] {
    picture.DrawPart(t.screen, 0, 0, 0, 0, 0, 0, rop, opacity);
    benchmark::DoNotOptimize(t.screen.backBuffer);
    benchmark::ClobberMemory();
  });
}

void BM_Clear(benchmark::State& state, WORD colour) {
  TestScreen t(kWidth, kHeight);
  Measure(state, [&] {
    t.screen.Clear(colour);
    benchmark::DoNotOptimize(t.screen.backBuffer);
    benchmark::ClobberMemory();
  });
}

// The bottom curtain: a picture one pixel wide with an alpha plane, stretched across 480 x 120
// (Draw), against a picture that is already 480 x 120 (DrawPart), measured first: vs_row.
double g_rowNs = 0;

void BM_Curtain(benchmark::State& state, bool stretched) {
  TestScreen t(kWidth, kHeight);
  Surface picture;
  const LONG width = stretched ? 1 : kWidth, height = 120;
  picture.GrowPixels(int64_t(width) * height);
  picture.GrowAlpha(int64_t(width) * height);
  picture.width = width;
  picture.height = height;
  for (LONG i = 0; i < width * height; ++i) {
    picture.pixels[i] = WORD(i / width * 2654435761u >> 16);
    picture.alpha[i] = BYTE(i / width % 33);
  }
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (stretched)
      picture.Draw(t.screen, 0, 680, 0, kWidth, 0, DRAW_OPACITY, 24);
    else
      picture.DrawPart(t.screen, 0, 680, 0, 0, 0, 0, DRAW_OPACITY, 24);
    benchmark::DoNotOptimize(t.screen.backBuffer);
    benchmark::ClobberMemory();
  }
  double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      double(state.iterations());
  if (!stretched)
    g_rowNs = ns;
  else if (g_rowNs > 0)
    state.counters["vs_row"] = ns / g_rowNs;
  state.counters["vs_memcpy"] = ns / (g_memcpyNs * 120 / kHeight);  // of its 480 x 120 bytes
}

// The same alpha picture as straight a8r8g8b8, composited OVER onto an r5g6b5 frame.
void BM_PixmanOver8888To0565(benchmark::State& state) {
  Surface picture;
  MakeFrame(picture, true);
  std::vector<uint32_t> argb(size_t(kWidth) * kHeight);
  for (size_t i = 0; i < argb.size(); ++i) {
    WORD p = picture.pixels[i];
    uint32_t a = picture.alpha[i] * 255u / 32u;
    uint32_t r = (p >> 11) * 255u / 31u, g = ((p >> 5) & 63) * 255u / 63u,
             b = (p & 31) * 255u / 31u;
    // pixman takes premultiplied colour
    argb[i] = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
  }
  std::vector<uint16_t> frame(size_t(kWidth) * kHeight, 0x1234);
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, argb.data(), kWidth * 4);
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_r5g6b5, kWidth, kHeight, reinterpret_cast<uint32_t*>(frame.data()), kWidth * 2);
  Measure(state, [&] {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  });
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

BENCHMARK(BM_Memcpy);
BENCHMARK_CAPTURE(BM_Blit, Copy32, false, DRAW_OPACITY, BYTE(32));
BENCHMARK_CAPTURE(BM_Blit, SrcCopy, false, DWORD(SRCCOPY), BYTE(32));
BENCHMARK_CAPTURE(BM_Blit, Opacity16, false, DRAW_OPACITY, BYTE(16));
BENCHMARK_CAPTURE(BM_Blit, ColorKey, false, DRAW_COLORKEY, BYTE(32));
BENCHMARK_CAPTURE(BM_Blit, AlphaPlane, true, DRAW_OPACITY, BYTE(32));
BENCHMARK_CAPTURE(BM_Blit, AlphaPlaneOpacity20, true, DRAW_OPACITY, BYTE(20));
BENCHMARK(BM_PixmanOver8888To0565);
BENCHMARK_CAPTURE(BM_Clear, Black, WORD(0));
BENCHMARK_CAPTURE(BM_Clear, Colour, WORD(0x1234));
BENCHMARK_CAPTURE(BM_Curtain, Rows, false);
BENCHMARK_CAPTURE(BM_Curtain, StretchedColumn, true);

}  // namespace

BENCHMARK_MAIN();
