// Until the dial pad is built: always idle, keys go nowhere.
#include "lockscreen/screens/dial_pad.h"
#include "lockscreen/program/screen_state.h"

bool DialPadIdle() { return true; }
void DialPadKey(int) {}
void DialPadErase(bool) {}
void DialPadCallKey(UINT) {}
void StopStatusBlink() {}

bool DialPadCallPlaced() { return false; }
void HangUpDialPad() {}

void ReleaseDialPad() {
  if (State.ScreenState == SCREEN_DIAL_PAD) State.ScreenState = SCREEN_LOCK;
}

void OnDialPadEvent(UINT) {}
void DialPadTick() {}
