// Until the power-off slider is built: its slider end and cancel button do nothing.
#include "lockscreen/screens/power_off.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/timers.h"
#include "common/protocol.h"

void ConfirmShutDown() {}
bool ShutDownPenDown(int, int) { return false; }
void ShutDownPenUp() {}
void DrawShutDown(BYTE) {}

namespace {
ScreenStateValue CoveredState = SCREEN_LOCK;
}

void LoadShutDown() {
  CoveredState = State.ScreenState;
  State.ScreenState = SCREEN_SHUTDOWN;
  PostToService(WM_ShutDown, 0, 0);
  SetLockTimer(LockTimer::ShutdownClose, 20000);
  SetScreenTimer(0);
}

void ShutDown2Normal(BYTE) {
  if (State.ScreenState != SCREEN_SHUTDOWN) return;
  KillLockTimer(LockTimer::ShutdownClose);
  State.ScreenState = CoveredState;
  PostToService(WM_ShutDown, 1, 0);
}
