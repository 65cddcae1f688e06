// What the display family's files share inside the platform.
#pragma once

#include "platform/base/types.h"
#include "platform/display/panel.h"

namespace display {

// The device's panel, mapped at first use; null without a device. Stays valid for the process's
// life (a process that moves to another device folder, as a test does, gets that one's).
const panel::Mapping* Panel();

// The window of a DC that GetDC gave (NULL for the screen's DC or any other DC).
HWND WindowOfDC(HDC dc);
// Whether the DC is one that GetDC gave (a window's or the screen's).
bool IsDisplayDC(HDC dc);

// The window's program writes the panel itself from now on (raw frame buffer, DirectDraw).
void NoteDirect(HWND window);

}  // namespace display
