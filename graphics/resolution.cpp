/*
 * Derives the layout shift from the screen's horizontal dpi: 96 gives 0, 192 gives 1.
 */
#include "graphics/resolution.h"

#include "platform/gdi/gdi.h"

BYTE ShiftForDpi(int dpi) { return dpi >= 192 ? 1 : 0; }

BYTE InitResolutionShift() {
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  BYTE shift = ShiftForDpi(GetDeviceCaps(screen, LOGPIXELSX));
  ReleaseDC(nullptr, screen);
  return shift;
}
