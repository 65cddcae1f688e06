// Until the power-off slider is built: its slider end and cancel button do nothing.
#include "lockscreen/core/power_off.h"
#include "lockscreen/core/screen_state.h"
#include "lockscreen/core/settings.h"
#include "lockscreen/core/timers.h"
#include "common/protocol.h"

void ConfirmShutDown() {}
bool ShutDownPenDown(int, int) { return false; }
void ShutDownPenUp() {}
void DrawShutDown(BYTE) {}

namespace {
BYTE CoveredState = SCREEN_LOCK;
}

void LoadShutDown() {
  CoveredState = ScreenState;
  ScreenState = SCREEN_SHUTDOWN;
  PostToService(WM_ShutDown, 0, 0);
  SetTimer(LockWindow, TIMER_SHUTDOWN_CLOSE, 20000, nullptr);
  SetScreenTimer(0);
}

void ShutDown2Normal(BYTE) {
  if (ScreenState != SCREEN_SHUTDOWN) return;
  KillTimer(LockWindow, TIMER_SHUTDOWN_CLOSE);
  ScreenState = CoveredState;
  PostToService(WM_ShutDown, 1, 0);
}
