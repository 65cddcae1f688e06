// What the shell family needs of the window family: windows that phoned itself owns (the task
// bar, the start menu, the notification bubble) beside the desktop, and the messages that reach
// them when no program subclasses them. Loop thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.h"

namespace windows {

// A top-level window of phoned's own. It never becomes the active window (the desktop does).
uint32_t CreateDeviceWindow(const std::u16string& window_class, const std::u16string& title,
                            const RECT& rect, bool topmost, bool visible);
// One with more of a window's properties: an owner (`parent`, or the parent of a child),
// extended styles, and whether it can become the active window (the phone program's can).
struct DeviceWindowSpec {
  std::u16string window_class;
  std::u16string title;
  RECT rect{};  // relative to the parent for a child
  uint32_t parent = 0;
  bool child = false;
  uint32_t ex_style = 0;
  bool visible = false;
  bool activates = false;
};
uint32_t CreateDeviceWindow(const DeviceWindowSpec& spec);
uint32_t Desktop();
// Shows (without activating) or hides one of phoned's own windows; false for any other window.
bool ShowDeviceWindow(uint32_t hwnd, bool shown);
bool MoveDeviceWindow(uint32_t hwnd, const RECT& rect);
bool SetDeviceWindowText(uint32_t hwnd, const std::u16string& title);
// Shows one of phoned's own windows at the top of its band; with `activate` it becomes the
// foreground window and has the focus.
bool RaiseDeviceWindow(uint32_t hwnd, bool activate);
// Any window's screen rectangle, and whether it is shown with all its parents.
bool WindowPlace(uint32_t hwnd, RECT* rect, bool* visible);

// Receives what is posted, sent or notified to phoned's own windows. It runs inside the window
// family's work: it must not call back into it (hand such work on with server::Post). Each
// family adds one and answers for its own windows; a message's result is the first that is not 0.
using DeviceMessageHandler = int64_t (*)(uint32_t hwnd, uint32_t message, uint64_t wparam,
                                         int64_t lparam);
void OnDeviceWindowMessage(DeviceMessageHandler handler);

}  // namespace windows
