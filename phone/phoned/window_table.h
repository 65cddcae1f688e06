// What the display family needs of the window family: the top-level windows in z-order, and
// turning the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/types.h"

namespace windows {

struct Placed {
  uint32_t hwnd;
  uint32_t pid;  // 0: phoned's own
  RECT rect;     // screen coordinates
  bool shown;    // visible
};

// The top-level windows, top of the z-order first.
std::vector<Placed> TopLevelWindows();

// The screen turned from `old_screen` to `new_screen`: the windows that covered the old screen
// are fitted to the new one (WM_SIZE, WM_WINDOWPOSCHANGED), then every top-level window gets
// WM_SETTINGCHANGE with `setting`.
void ScreenTurned(const RECT& old_screen, const RECT& new_screen, uint64_t setting);

}  // namespace windows
