// What the input family needs of the window family: where the pen lands, where keys go, and
// queueing an input message for a window's thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.h"

namespace windows {

// The topmost visible window at the screen point (a child if one is there), or 0.
uint32_t WindowAt(int32_t x, int32_t y);
// The screen position of the window's top-left corner; false for an invalid window.
bool ScreenOrigin(uint32_t hwnd, POINT* origin);
// The window that keys go to: the focus window, else the foreground window; 0 for none.
uint32_t KeyWindow();
// The program that owns the window (0: phoned's own or no such window), and its class.
uint32_t OwnerOf(uint32_t hwnd);
std::u16string ClassOf(uint32_t hwnd);
bool IsEnabled(uint32_t hwnd);
// Queues a message for the window's thread (its subclasser first), as posted input; not traced
// as a post. False for an invalid window.
bool PostInput(uint32_t hwnd, uint32_t message, uint64_t wparam, int64_t lparam);

}  // namespace windows
