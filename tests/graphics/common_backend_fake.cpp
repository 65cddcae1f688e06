// The Screen's back end as the common-library tests need it: nothing is opened or presented, and
// the display orientation is the test's.
#include "tests/graphics/common_fixture.h"

BYTE common_test::g_displayOrientation = 0;

int Screen::Init(HWND, BYTE&) { return -1; }
BOOL Screen::InitGdi() { return 1; }
BOOL Screen::InitRawFrameBuffer() { return 0; }
BOOL Screen::InitDirectDraw() { return 0; }
void Screen::Close() {}
BOOL Screen::Shutdown() { return 1; }
BOOL Screen::Present() { return !suspended; }
BOOL Screen::Suspend() {
  suspended = true;
  return 1;
}
BOOL Screen::Resume() {
  suspended = false;
  return 1;
}
void Screen::RestoreSurface() {}
BYTE GetDisplayOrientation() { return common_test::g_displayOrientation; }
HRESULT IDirectDraw::RestoreAllSurfaces() { return DD_OK; }
