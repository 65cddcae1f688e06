#include "lockscreen/screens/pin_keypad.h"
#include "common/log.h"
#include "common/pin_digest.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/drawing/input.h"

PinKeypadState PinPad;

// Stand-in: the unshuffled key map, until the PIN keypad is built.
int PadKeyLabel(int index) {
  if (index < 0 || index >= kPadKeys) return -1;
  return kDefaultPadLabels[index];
}

// Stand-in: keys go nowhere until the PIN keypad is built.
void PasswordKey(int) {}

// Stand-in: the pad has no buttons of its own until the PIN keypad is built.
bool PadButtonsPenDown(int, int) { return false; }

// Stand-in: the pad has no buttons of its own until the PIN keypad is built.
void PadButtonsPenUp(int, int, bool) {}

// Stand-in: the call keys do nothing until the PIN keypad is built.
void PasswordPadCallKey(UINT) {}

// Stand-in: nothing drawn until the PIN keypad is built.
void DrawPasswordPad(BYTE, BYTE) {}

void LoadPasswordSettings() {
  PasswordLockReading lock = ReadPasswordLock();
  PinPad.PasswordLock = PasswordLockOn(lock);
  if (lock == PasswordLockReading::Damaged) LogMessage(u"PW PasswordLock damaged: the PIN stays on");
  if (PinPad.PasswordLock && !StoredPinReadable()) LogMessage(u"PW stored PIN unreadable");
}

// Stand-in: the pad "loads" without pictures, so the PIN state is entered, until it is built.
bool LoadPasswordPad() {
  DebugLog(u"PW loading gfx");
  return true;
}

// Stand-in: no key pictures until the PIN keypad is built.
void LoadPasswordKeys() { DebugLog(u"PW Keys loading gfx"); }

// Stand-in: no slide-in until the PIN keypad is built.
void SlideInPasswordPad(BYTE) {}

// Stand-in: leaves the pad's state at once, the knob back at its rest, until the PIN keypad is
//   built.
void SlideOutPasswordPad(BYTE) {
  if (State.ScreenState != SCREEN_PIN && State.ScreenState != SCREEN_DIAL_PAD) return;
  UnloadPasswordPad();
  ClearDragState();
  Input.KnobLatched = 0;
  Slider.KnobX = KnobRest();
}

// Stand-in: leaves the PIN state at once until the PIN keypad is built.
void ClosePasswordPad(BYTE, BYTE) {
  if (State.ScreenState == SCREEN_PIN) UnloadPasswordPad();
}

// Stand-in: leaves the pads' states for the locked screen; no pictures to release.
void UnloadPasswordPad() {
  DebugLog(u"PW Unloading gfx");
  ReloadClock();
  if (State.ScreenState == SCREEN_PIN || State.ScreenState == SCREEN_DIAL_PAD) State.ScreenState = SCREEN_LOCK;
}
