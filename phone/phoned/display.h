// The display family's interface to the rest of phoned (on its loop thread).
#pragma once

#include <cstdint>

#include "platform/base/types.h"
#include "platform/gdi/surface.h"

namespace display {

// The power manager's display state. The panel is lit only while this is on and the display
// power escape has not switched it off; moving to on also ends an escape's off.
void PowerManagerDisplay(bool on);
// The display switched off (or on again) as the device's own programs do it through the power
// escape: the phone program while something is near the sensor during a call.
void PanelOff(bool off);

// The screen as the user sees it now: (0, 0) to the logical width and height.
RECT ScreenRect();

// The panel's dots per inch, and the system's build number from the device profile.
uint32_t Dpi();
uint32_t OsBuild();

// The backing store of one of phoned's own windows, to draw in (made at first use; empty when it
// cannot be made), and telling the display what was drawn there (window coordinates).
gdi::Surface DeviceWindowStore(uint32_t hwnd);
void DeviceWindowDrawn(uint32_t hwnd, const RECT& area);

// A window was made, moved, shown, hidden, destroyed or changed its place in the z-order: the
// panel follows at the end of the loop's turn.
void WindowsChanged();

// The program that took all hardware keys (AllKeys, GXOpenInput), or 0.
uint32_t KeysHolder();

}  // namespace display
