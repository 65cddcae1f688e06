#include "lockscreen/screens/power_off.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/timers.h"
#include "common/protocol.h"

// Stand-in: the slider's end does nothing until the power-off slider is built.
void ConfirmShutDown() {}

// Stand-in: no cancel button until the power-off slider is built.
bool ShutDownPenDown(int, int) { return false; }

// Stand-in: no cancel button until the power-off slider is built.
void ShutDownPenUp() {}

// Stand-in: nothing drawn until the power-off slider is built.
void DrawShutDown(BYTE) {}

namespace {
ScreenStateValue CoveredState = SCREEN_LOCK;
}

// Stand-in: the slider is its state, which saves the state it covers, and its close timer.
void LoadShutDown() {
  CoveredState = State.ScreenState;
  State.ScreenState = SCREEN_SHUTDOWN;
  PostToService(WM_ShutDown, 0, 0);
  SetLockTimer(LockTimer::ShutdownClose, 20000);
  SetScreenTimer(0);
}

// Stand-in: restores the covered state and tells the service, with no pictures to release.
void ShutDown2Normal(BYTE) {
  if (State.ScreenState != SCREEN_SHUTDOWN) return;
  KillLockTimer(LockTimer::ShutdownClose);
  State.ScreenState = CoveredState;
  PostToService(WM_ShutDown, 1, 0);
}
