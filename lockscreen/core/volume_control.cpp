// Until the volume control is built: nothing to press, nothing drawn.
#include "lockscreen/core/volume_control.h"
#include "lockscreen/core/screen_state.h"
#include "lockscreen/core/settings.h"
#include "lockscreen/core/timers.h"
#include "common/protocol.h"

void ChangeVibrate() {}
bool VolumeControlPenDown(int, int) { return false; }
void VolumeControlPenMove(int, int) {}
void VolumeControlPenUp() {}
void VolumeControlKey(UINT) {}
int CurrentCallVolume() { return 0; }
void DrawVolumeControl(BYTE) {}

// Calling this again while the control is shown restarts the three seconds, since the timer id is
// the same.
void LoadVolumeControl() {
  ScreenState = CallTalking || CallDialing ? SCREEN_VOLUME_IN_CALL : SCREEN_VOLUME;
  PostToService(WM_VolumeControl, 1, 0);
  SetTimer(LockWindow, TIMER_VOLUME_CLOSE, 3000, nullptr);
  SetScreenTimer(0);
}

void VolumeControl2Normal() {
  // A late close tick must not change a screen that has since replaced the control.
  if (ScreenState != SCREEN_VOLUME && ScreenState != SCREEN_VOLUME_IN_CALL) return;
  // An outgoing call still dialing gets its screen back; anything else returns to the lock screen.
  bool heldOutgoing = CallerID && LastCallKind == CALL_OUTGOING && CallDialing;
  ScreenState = heldOutgoing ? SCREEN_OUTGOING_CALL : SCREEN_LOCK;
  PostToService(WM_VolumeControl, 0, 0);
}
