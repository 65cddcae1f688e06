// Until the PIN keypad is built: the unshuffled key map and no other buttons.
#include "lockscreen/core/pin_keypad.h"
#include "common/log.h"
#include "common/pin_digest.h"
#include "lockscreen/core/screen_state.h"
#include "lockscreen/core/settings.h"
#include "lockscreen/core/slider.h"
#include "lockscreen/panels/clock.h"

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

BYTE PasswordLock = 0;

void LoadPasswordSettings() {
  PasswordLock = ReadSettingByte(u"PasswordLock", 0);
  if (PasswordLock && !StoredPinReadable()) LogMessage(u"PW stored PIN unreadable");
}

bool LoadPasswordPad() {
  DebugLog(u"PW loading gfx");
  return true;
}

void LoadPasswordKeys() { DebugLog(u"PW Keys loading gfx"); }
void SlideInPasswordPad(BYTE) {}

void SlideOutPasswordPad(BYTE) {
  if (ScreenState != SCREEN_PIN && ScreenState != SCREEN_DIAL_PAD) return;
  UnloadPasswordPad();
  ClearDragState();
  KnobLatched = 0;
  KnobX = KnobRest();
}

void ClosePasswordPad(BYTE, BYTE) {
  if (ScreenState == SCREEN_PIN) UnloadPasswordPad();
}

void UnloadPasswordPad() {
  DebugLog(u"PW Unloading gfx");
  ReloadClock();
  if (ScreenState == SCREEN_PIN || ScreenState == SCREEN_DIAL_PAD) ScreenState = SCREEN_LOCK;
}
