// A Screen over a back buffer with guard pixels on both sides, laid out as a raw frame buffer
// (pixel step 2, row step 2 x width), and the back end's stand-in that the tests drive.
#pragma once

#include <functional>
#include <vector>

#include "graphics/screen.h"
#include "graphics/surface.h"

// What the stand-in back end (screen_backend_fake.cpp) records and answers.
struct FakeBackend {
  int presents = 0;
  int initGdiCalls = 0;
  LONG gdiWidth = 0;  // the size InitGdi reads from the system
  LONG gdiHeight = 0;
  std::function<void(Screen&)> onPresent;
};
extern FakeBackend g_fake;

constexpr WORD kGuard = 0xA5A5;
constexpr size_t kGuardPixels = 64;

class TestScreen {
 public:
  TestScreen(LONG width, LONG height, DWORD format = SCREEN_FORMAT_RGB565,
             BYTE mode = DISPLAY_RAWFB);
  ~TestScreen() { screen.backBuffer = nullptr; }

  bool GuardsIntact() const;
  // The back-buffer pixel that view pixel (x, y) of the current rotation shows.
  WORD& View(LONG x, LONG y);

  Screen screen;
  std::vector<WORD> memory;
};

// A picture of w x h pixels, pixel (x, y) = first + y * w + x; alpha plane when `alphaValue` >= 0.
void MakePicture(Surface& s, LONG w, LONG h, WORD first, int alphaValue = -1);
