// Until the volume control is built: nothing to press, nothing drawn.
#include "lockscreen/screens/volume_control.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/timers.h"
#include "common/protocol.h"

void ChangeVibrate() {}
bool VolumeControlPenDown(int, int) { return false; }
void VolumeControlPenMove(int, int) {}
void VolumeControlPenUp() {}
void VolumeControlKey(UINT) {}
int CurrentCallVolume() { return 0; }
void DrawVolumeControl(BYTE) {}

void LoadVolumeControl() {
  State.ScreenState = State.CallTalking || State.CallDialing ? SCREEN_VOLUME_IN_CALL : SCREEN_VOLUME;
  PostToService(WM_VolumeControl, 1, 0);
  SetLockTimer(LockTimer::VolumeClose, 3000);
  SetScreenTimer(0);
}

void VolumeControl2Normal() {
  if (State.ScreenState != SCREEN_VOLUME && State.ScreenState != SCREEN_VOLUME_IN_CALL) return;
  bool heldOutgoing = Settings.CallerID && State.LastCallKind == CALL_OUTGOING && State.CallDialing;
  State.ScreenState = heldOutgoing ? SCREEN_OUTGOING_CALL : SCREEN_LOCK;
  PostToService(WM_VolumeControl, 0, 0);
}
