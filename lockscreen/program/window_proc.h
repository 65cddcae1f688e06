// The lock window's procedure: the system's messages, the timers and the service's protocol.
#pragma once

#include "lockscreen/program/globals.h"

LRESULT LockWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
