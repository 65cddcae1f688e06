// The lock screen's drawing and input modules on their own: the program's other modules are
// stand-ins that record what they were asked, and the display is a back buffer in memory.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

namespace drawing_test {

// What the stand-ins were asked, in order ("RequestUnlock 0", "SetTimer 1055 500", ...).
extern std::vector<std::string> g_calls;
extern int g_presents;
extern BYTE g_displayAngle;
extern DWORD g_tick;  // GetTickCount of the stand-in clock
// Called by the stand-in clock block (once in each lock-screen frame) with its top and opacity.
extern void (*g_onClockBlock)(int y, BYTE opacity);

// Resets every global the modules read to its start value, with a display of w x h pixels at
// resolution shift `shift`, the theme's slider pictures sized for it, and the layout computed.
void ResetProgram(int w, int h, BYTE shift);
// Whether the stand-ins recorded `call`, and how often.
int CallCount(const std::string& call);

}  // namespace drawing_test
