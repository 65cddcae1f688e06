// The service window's handlers of the programs' protocol: one function a message it receives
// (common/messages.def), called by the window procedure through DispatchProtocolMessage.
#pragma once

#include "common/protocol.h"

// The other programs' messages and the service's own reminder checks.
#define SERVICE_WINDOW_MESSAGES(MESSAGE, ALSO) \
  VARNEL_SERVICE_MESSAGES(MESSAGE, ALSO) VARNEL_SERVICE_OWN_MESSAGES(MESSAGE, ALSO)

SERVICE_WINDOW_MESSAGES(VARNEL_DECLARE_HANDLER, VARNEL_DECLARE_HANDLER)

// Runs the handler of `message`; false for a number the service window does not receive.
bool DispatchProtocolMessage(UINT message, WPARAM wParam, LPARAM lParam);
