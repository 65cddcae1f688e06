#include "lockscreen/screens/volume_control.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/timers.h"
#include "common/protocol.h"

// Stand-in: the ring mode stays as it is until the volume control is built.
void ChangeVibrate() {}

// Stand-in: nothing to press until the volume control is built.
bool VolumeControlPenDown(int, int) { return false; }

// Stand-in: no bars to follow the pen until the volume control is built.
void VolumeControlPenMove(int, int) {}

// Stand-in: nothing to release until the volume control is built.
void VolumeControlPenUp() {}

// Stand-in: the keys change no volume until the volume control is built.
void VolumeControlKey(UINT) {}

// Stand-in: volume 0 until the volume control is built.
int CurrentCallVolume() { return 0; }

// Stand-in: nothing drawn until the volume control is built.
void DrawVolumeControl(BYTE) {}

// Stand-in: the control is its state and its close timer, with no pictures.
void LoadVolumeControl() {
  State.ScreenState = State.CallTalking || State.CallDialing ? SCREEN_VOLUME_IN_CALL : SCREEN_VOLUME;
  PostToService(WM_VolumeControl, 1, 0);
  SetLockTimer(LockTimer::VolumeClose, 3000);
  SetScreenTimer(0);
}

// Stand-in: leaves the control's state and tells the service, with no pictures to release.
void VolumeControl2Normal() {
  if (State.ScreenState != SCREEN_VOLUME && State.ScreenState != SCREEN_VOLUME_IN_CALL) return;
  bool heldOutgoing = Settings.CallerID && State.LastCallKind == CALL_OUTGOING && State.CallDialing;
  State.ScreenState = heldOutgoing ? SCREEN_OUTGOING_CALL : SCREEN_LOCK;
  PostToService(WM_VolumeControl, 0, 0);
}
