// The back end as the tests see it: nothing is opened, presents are counted and handed to the
// test, InitGdi reads the size the test set as the system's.
#include "tests/graphics/test_screen.h"

FakeBackend g_fake;

int Screen::Init(HWND, BYTE&) { return -1; }

BOOL Screen::InitGdi() {
  ++g_fake.initGdiCalls;
  if (g_fake.gdiWidth > 0) {
    screenWidth = g_fake.gdiWidth;
    screenHeight = g_fake.gdiHeight;
  }
  hwXStep = 2;
  hwYStep = 2 * screenWidth;
  return 1;
}

BOOL Screen::InitRawFrameBuffer() { return 0; }
BOOL Screen::InitDirectDraw() { return 0; }
void Screen::Close() {}
BOOL Screen::Shutdown() { return 1; }

BOOL Screen::Present() {
  if (suspended) {
    lastError = SCREEN_ERR_SUSPENDED;
    return 0;
  }
  ++g_fake.presents;
  if (g_fake.onPresent) g_fake.onPresent(*this);
  return 1;
}

BOOL Screen::Suspend() {
  suspended = true;
  return 1;
}

BOOL Screen::Resume() {
  suspended = false;
  return 1;
}

void Screen::RestoreSurface() {}

BYTE GetDisplayOrientation() { return 0; }
