// The lock window's handlers of the programs' protocol: one function a message it receives
// (common/messages.def), called by the window procedure through DispatchProtocolMessage.
#pragma once

#include "common/protocol.h"
#include "platform/platform.h"

VARNEL_LOCKSCREEN_MESSAGES(VARNEL_DECLARE_HANDLER, VARNEL_DECLARE_HANDLER)

// Runs the handler of `message`; false for a number the lock window does not receive.
bool DispatchProtocolMessage(UINT message, WPARAM wParam, LPARAM lParam);
