// Until the PIN keypad is built: the unshuffled key map and no other buttons.
#include "lockscreen/screens/pin_keypad.h"
#include "common/log.h"
#include "common/pin_digest.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/drawing/input.h"

PinKeypadState PinPad;

int PadKeyLabel(int index) {
  // Bottom row: emergency (10), 0, cancel (11); then 1..9 upward.
  static constexpr int kDefaultLabels[kPadKeys] = {10, 0, 11, 7, 8, 9, 4, 5, 6, 1, 2, 3};
  if (index < 0 || index >= kPadKeys) return -1;
  return kDefaultLabels[index];
}

void PasswordKey(int) {}
bool PadButtonsPenDown(int, int) { return false; }
void PadButtonsPenUp(int, int, bool) {}
void PasswordPadCallKey(UINT) {}
void DrawPasswordPad(BYTE, BYTE) {}


void LoadPasswordSettings() {
  PinPad.PasswordLock = ReadSettingByte(u"PasswordLock", 0);
  if (PinPad.PasswordLock && !StoredPinReadable()) LogMessage(u"PW stored PIN unreadable");
}

bool LoadPasswordPad() {
  DebugLog(u"PW loading gfx");
  return true;
}

void LoadPasswordKeys() { DebugLog(u"PW Keys loading gfx"); }
void SlideInPasswordPad(BYTE) {}

void SlideOutPasswordPad(BYTE) {
  if (State.ScreenState != SCREEN_PIN && State.ScreenState != SCREEN_DIAL_PAD) return;
  UnloadPasswordPad();
  ClearDragState();
  Input.KnobLatched = 0;
  Slider.KnobX = KnobRest();
}

void ClosePasswordPad(BYTE, BYTE) {
  if (State.ScreenState == SCREEN_PIN) UnloadPasswordPad();
}

void UnloadPasswordPad() {
  DebugLog(u"PW Unloading gfx");
  ReloadClock();
  if (State.ScreenState == SCREEN_PIN || State.ScreenState == SCREEN_DIAL_PAD) State.ScreenState = SCREEN_LOCK;
}
