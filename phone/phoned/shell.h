// The shell family's interface to the rest of phoned: the notifications the device itself shows
// (a message that arrives, a missed call), kept with those the programs add. Loop thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/gdi.h"

namespace shell {

struct Notification {
  std::u16string class_id;  // "{8-4-4-4-12}"
  uint32_t id = 0;
  uint32_t priority = 0;
  uint32_t duration_s = 0;
  uint32_t flags = 0;  // SHNF_*
  uint32_t sink = 0;   // the window told of the user's answers
  int64_t lparam = 0;
  std::u16string title;
  std::u16string html;
  uint32_t pid = 0;  // who added it (0: the device)
};

// Win32 errors: ERROR_ALREADY_EXISTS for a class and id that are shown, ERROR_NOT_FOUND for
// one that is not.
uint32_t AddNotification(const Notification& note);
uint32_t RemoveNotification(const std::u16string& class_id, uint32_t id);

// Draws into one of phoned's own windows through its backing store: `paint` gets a DC and the
// window's area from (0, 0); the display is told what was drawn.
void PaintDeviceWindow(uint32_t hwnd, const std::function<void(HDC dc, const RECT& area)>& paint);
// The height of the shell's bars (the task bar, a soft-key bar) on this panel.
int BarHeight();

}  // namespace shell
