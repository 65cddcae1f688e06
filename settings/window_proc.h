// The settings window's procedure, its timers and one handler a protocol message.
#pragma once

#include "common/protocol.h"
#include "platform/platform.h"

LRESULT SettingsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void OnTimer(UINT_PTR id);

VARNEL_SETTINGS_MESSAGES(VARNEL_DECLARE_HANDLER, VARNEL_DECLARE_HANDLER)
bool DispatchSettingsMessage(UINT message, WPARAM wParam, LPARAM lParam);
