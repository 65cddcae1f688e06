// The HTC navigation wheel's library (HTCAPI.dll, present on the devices whose profile lists it):
// a program opens the wheel for its window and sets its mode; the driver then posts the wheel's
// turns to that window as WM_HTC_NAVWHEEL. Our own declarations.
#pragma once

#include "platform/base/types.h"

#define WM_HTC_NAVWHEEL 0x04C8u
// wParam & 0xF00 of WM_HTC_NAVWHEEL.
#define HTC_NAV_CLOCKWISE 0x800u
#define HTC_NAV_ANTICLOCKWISE 0x900u

// 1 when the wheel is opened for `window`.
int HTCNavOpen(HWND window, int flags);
int HTCNavSetMode(HWND window, DWORD mode);
int HTCNavClose(DWORD mode);
// The window the wheel's turns go to, null while it is closed.
HWND HTCNavWindow();
