#include "lockscreen/screens/dial_pad.h"
#include "lockscreen/program/screen_state.h"

// Stand-in: always idle: the dial pad never places a call until it is built.
bool DialPadIdle() { return true; }

// Stand-in: keys go nowhere until the dial pad is built.
void DialPadKey(int) {}

// Stand-in: nothing to erase until the dial pad is built.
void DialPadErase(bool) {}

// Stand-in: the call keys do nothing until the dial pad is built.
void DialPadCallKey(UINT) {}

// Stand-in: no status line to blink until the dial pad is built.
void StopStatusBlink() {}

// Stand-in: no call is ever placed until the dial pad is built.
bool DialPadCallPlaced() { return false; }

// Stand-in: no call to hang up until the dial pad is built.
void HangUpDialPad() {}

// Stand-in: leaves the dial pad's state for the locked screen; no pictures to release.
void ReleaseDialPad() {
  if (State.ScreenState == SCREEN_DIAL_PAD) State.ScreenState = SCREEN_LOCK;
}

// Stand-in: the call events change nothing until the dial pad is built.
void OnDialPadEvent(UINT) {}

// Stand-in: no call time to count until the dial pad is built.
void DialPadTick() {}
