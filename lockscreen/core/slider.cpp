/*
 * Moves the slider's knob, runs the action of the end it reaches, and keeps the end labels, knob
 * picture and resting place in step with the current mode. StepKnob and InertiaStep feed new
 * positions to MoveKnob, which clamps them, redraws and calls the left or right action. Those
 * actions choose by screen state first, then by slider kind and settings. KnobLatched and
 * EndActionGuard both hold the knob still after an action, until a timer tick in timers.cpp clears
 * them or moves the knob back to rest.
 */
#include "lockscreen/core/slider.h"

#include <cstdlib>

#include "graphics/helpers.h"
#include "common/langfile.h"
#include "common/log.h"
#include "lockscreen/core/call_screens.h"
#include "lockscreen/core/frame.h"
#include "lockscreen/core/globals.h"
#include "lockscreen/core/layout.h"
#include "lockscreen/core/power_off.h"
#include "lockscreen/core/screen_state.h"
#include "lockscreen/core/settings.h"
#include "lockscreen/core/show_unlock.h"
#include "lockscreen/core/timers.h"
#include "lockscreen/core/volume_control.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/status_bar.h"
#include "platform/platform.h"
#include "common/protocol.h"

int KnobX;
BYTE KnobWidth;
Surface KnobPicture;
BYTE TwoWaySlider;
BYTE AnswerStarted;
// Runs from 0, invisible, to 32, fully opaque; OpacityForDistance computes it from the knob's
// distance to its rest.
BYTE LabelOpacity = 32;
BYTE LabelFade;
int LabelSweepPos;
TextReveal LeftLabel, RightLabel;

namespace {

constexpr COLORREF kLabelGrey = 0x969696;  // (150, 150, 150)
constexpr COLORREF kLabelWhite = 0xFFFFFF;
constexpr BYTE kVibrateProfile = 3;

// The call screens' slider acts only on the screen it belongs to: a call kind left over from a
// call that ended behind another screen must not turn the lock screen's ends into call buttons.
bool OnOutgoingCall() {
  return ScreenState == SCREEN_OUTGOING_CALL && LastCallKind == CALL_OUTGOING;
}
bool OnAnswerSlider() { return ScreenState == SCREEN_INCOMING_CALL && IsAnswerSlider(); }
bool OnCallScreen() {
  return ScreenState == SCREEN_INCOMING_CALL || ScreenState == SCREEN_OUTGOING_CALL;
}

// While the flag is set StepKnob and InertiaStep leave the knob alone. OnEndGuardTick clears it
// and puts the knob at KnobRest, so the flag must not be set without its timer.
void Guard(UINT ms) {
  SetTimer(LockWindow, TIMER_END_GUARD, ms, nullptr);
  EndActionGuard = 1;
}

void LeftEndAction() {
  if (OnOutgoingCall()) {
    RequestUnlock(0);
    return;
  }
  if (OnAnswerSlider()) {
    // With Slide2End off, the answer slider springs back to the left end, so arriving there is no
    // action.
    if (Slide2End) ResetKnobAndAnswer(KnobLeftEnd);
    return;
  }
  if (TwoWaySlider) {
    if (ScreenState == SCREEN_REMINDER) {
      // The reminder's timers stop first, so that no later tick shows the prompt again or closes a
      // screen that has already gone.
      KillTimer(LockWindow, TIMER_REMINDER_PROMPT);
      KillTimer(LockWindow, TIMER_REMINDER_CLOSE);
      Guard(500);
      SnoozeNotification();
      ScreenState = SCREEN_LOCK;
    } else {
      RequestUnlock(0);
    }
    ClearDragState();
    return;
  }
  // A one-way slider rests at this end; only a slider that rests in the middle has a left action.
  if (!SliderPosition) return;
  if (ScreenState == SCREEN_SHUTDOWN) {
    ConfirmShutDown();
    return;
  }
  if (CallBlockMode != 2 && LockMode == 0 && Slide2Ring) {
    Guard(400);
    ChangeVibrate();
    return;
  }
  RequestUnlock(0);
}

void RightEndAction() {
  if (OnOutgoingCall()) {
    Guard(500);
    EndCall();
    return;
  }
  if (OnAnswerSlider()) {
    // With Slide2End the right end ends the call and the left one answers; without it the right
    // end answers.
    if (Slide2End) {
      EndCallKey();
    } else {
      ResetKnobAndAnswer(KnobRightEnd);
    }
    return;
  }
  if (ScreenState == SCREEN_SHUTDOWN) {
    ConfirmShutDown();
    return;
  }
  if (TwoWaySlider) {
    if (SliderPosition) Guard(500);
    DismissNotification();
    ClearDragState();
    ScreenState = SCREEN_LOCK;
    return;
  }
  if (SliderPosition && CallBlockMode == 2) {
    Guard(500);
    EndCall();
    return;
  }
  RequestUnlock(0);
}

// Latching makes StepKnob and InertiaStep skip the knob, so it stays at `rest` instead of
// springing back; the TIMER_ANSWER tick releases it.
void ResetKnob(int rest) {
  ClearDragState();
  KnobX = rest;
  LabelSweepPos = kSweepPastEnd;
  KnobLatched = 1;
}

void RenderLabel(TextReveal& label, LPCWSTR text, bool right, bool mirrored) {
  label.Render(text, SlideTextHeight, 500, kLabelGrey, kLabelWhite, right, mirrored);
}

// Setting LabelFade to 0 starts the fade again, and UpdateRenderTimer keeps the render timer alive
// while it is below 32.
void SetLabels(LPCWSTR left, LPCWSTR right) {
  RenderLabel(LeftLabel, left, false, SlideTextMirror != 0);
  RenderLabel(RightLabel, right, true, false);
  LabelFade = 0;
  PlaceSliderLabels();
}

// The distance is first scaled down by the layout shift. With a shift of 1, 20 pixels are 10 units
// and give 32 - 20 = 12; 30 pixels give 2; 32 pixels are 16 units, so the result is 0 and the
// label sweep starts over.
BYTE OpacityForDistance(int distance) {
  const int units = std::abs(distance) / (1 << LayoutShift());
  if (2 * units > 30) {
    LabelSweepPos = 0;
    return 0;
  }
  return BYTE(32 - 2 * units);
}

// A missing file returns before KnobPicture is touched, so the caller keeps the picture it had.
bool LoadKnobFile(LPCWSTR name) {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", ProgramFolder, name);
  if (!FileExists(path) || !KnobPicture.LoadFile(Display, path, 0, 0, 0)) return false;
  // Two knob images side by side: a picture narrower than two pixels has none to show.
  if (KnobPicture.width < 2) {
    KnobPicture.Release(false);
    return false;
  }
  return true;
}

void TakeKnobSize() {
  // Half the picture is one knob, capped at 127: a picture 300 wide gives 150, stored as 127.
  KnobWidth = BYTE(std::min<LONG>(KnobPicture.width / 2, 127));
  Sizes.knobHeight = KnobPicture.height;
  PlaceKnobMiddle();
}

}  // namespace

int KnobRest() {
  if (SliderPosition || TwoWaySlider) return KnobMiddle;
  if (OnCallScreen() && IsAnswerSlider() && Slide2End) return KnobMiddle;
  return KnobLeftEnd;
}

// Unlike KnobRest, this lets the call kind decide before SliderPosition until the answer is
// pressed. On an outgoing call with SliderPosition 0 and no two-way slider, KnobRest gives the
// left end but this gives the middle.
int KnobSpringRest() {
  const bool outgoing = LastCallKind == CALL_OUTGOING;
  if (OnCallScreen() && (IsAnswerSlider() || outgoing) && !AnswerPressed) {
    return Slide2End || outgoing ? KnobMiddle : KnobLeftEnd;
  }
  return KnobRest();
}

int KnobRestForLayout() {
  if (SliderPosition || (IsAnswerSlider() && Slide2End)) return KnobMiddle;
  return KnobLeftEnd;
}

// Zero inertia ends InertiaStep and lets StepKnob spring the knob back; a held key or speed left
// over would move it again after an action.
void ClearDragState() {
  KnobGrabbed = 0;
  HeldKey = 0;
  SpeedX[0] = SpeedX[1] = SpeedY[0] = SpeedY[1] = 0;
  InertiaD = InertiaDy = 0;
  InertiaT = InertiaTy = 0;
}

void MoveKnob(int x) {
  if (x > KnobLeftEnd && x < KnobRightEnd) {
    KnobX = x;
    DrawScreen(32, 32);
    return;
  }
  const bool left = x <= KnobLeftEnd;
  KnobX = left ? KnobLeftEnd : KnobRightEnd;
  // Cleared before the action runs, so a key still held does not trigger the same end again on the
  // next tick.
  HeldKey = 0;
  DrawScreen(32, 32);
  if (left) {
    LeftEndAction();
  } else {
    RightEndAction();
  }
}

void StepKnob() {
  if (KnobLatched || EndActionGuard) return;
  if (HeldKey) {
    const int step = HeldKey == VK_LEFT ? -Len24 : Len24;
    LogMessage(u"DpadPressed %0x %d(%d-%d)", int(HeldKey), KnobX + step, KnobLeftEnd, KnobRightEnd);
    MoveKnob(KnobX + step);
    return;
  }
  // The spring-back waits until the pen has let go and both inertia values are zero.
  if (KnobGrabbed || InertiaD != 0 || InertiaT != 0) return;
  // The spring-back only moves the knob: reaching its rest is not an end action.
  const int rest = KnobSpringRest();
  // The min and max stop at the rest: with a rest of 100 and a step of 32, a knob at 80 goes to
  // 100, not 112.
  if (KnobX < rest) KnobX = std::min(KnobX + Len32, rest);
  if (KnobX > rest) KnobX = std::max(KnobX - Len32, rest);
}

void InertiaStep() {
  if (KnobGrabbed || InertiaD == 0 || InertiaT == 0) return;
  const int step = int(SliderInertia * 100 * InertiaD / InertiaT);
  // The step shrinks with InertiaD and finally truncates to 0; clearing both values then hands the
  // knob to StepKnob's spring-back.
  if (step == 0) {
    InertiaD = 0;
    InertiaT = 0;
    return;
  }
  // A positive step moves left. Under a latch or guard the knob stays, but the inertia still
  // decays.
  if (!KnobLatched && !EndActionGuard) MoveKnob(KnobX - step);
  InertiaD *= 0.6;
}

void AnswerCall() {
  SetOffLCD(0, 0);
  KillTimer(LockWindow, WM_StartRepeatLock);
  KillTimer(LockWindow, TIMER_RENDER);
  LogMessage(u"Kill Screen Timer");
  // Must follow the KillTimer above: SetScreenTimer does nothing while this flag is set, so the
  // timer could not be started again.
  RenderTimerOn = 0;
  KillTimer(LockWindow, TIMER_CLOCK);
  LogMessage(u"KillAllTimer s=%d", 0);
  SetTimer(LockWindow, TIMER_ANSWER, 0, nullptr);
  // 10 is past the limits of both repeat timers, so each stops at its next tick.
  RepeatCounter = 10;
}

void ResetKnobAndAnswer(int rest) {
  ResetKnob(rest);
  AnswerStarted = 1;
  AnswerCall();
}

void EndCallKey() {
  ResetKnob(KnobRightEnd);
  SetTimer(LockWindow, TIMER_END_KEY, 0, nullptr);
  // The counter alone does not stop the repeat-lock timer.
  KillTimer(LockWindow, WM_StartRepeatLock);
  RepeatCounter = 10;
}

void EndCall() {
  LogMessage(u"End Call");
  PostToService(WM_EndCall, 0, 0);
  KillTimer(LockWindow, WM_StartRepeatLock);
  RepeatCounter = 10;
}

void SetSliderTextByMode() {
  if (SliderPosition && CallBlockMode == 2) {
    SetCallSliderText();
    return;
  }
  if (!SliderPosition) {
    SetLabels(u"", s_VelkText);
    return;
  }
  const bool vibrate = GetSoundProfile() == kVibrateProfile;
  SetLabels(Slide2Ring ? (vibrate ? s_ringer : s_vibrate) : s_VelkText, s_VelkText);
}

void SetSliderText(LPCWSTR text) { SetLabels(SliderPosition ? text : u"", text); }

void SetCallSliderText() { SetLabels(s_VelkText, s_End); }

// KnobX is set last because TakeKnobSize places the middle for the new picture.
void SetTwoWayText(LPCWSTR leftText, LPCWSTR rightText) {
  TwoWaySlider = 1;
  if (!SliderPosition && LoadKnobFile(u"arrows2.png")) TakeKnobSize();
  SetLabels(leftText, rightText);
  KnobX = KnobMiddle;
}

void LoadSliderArrows() {
  if (!SliderPosition && LoadKnobFile(u"arrows.png")) TakeKnobSize();
  // Cleared before KnobRest, which would otherwise still return the middle. Under a guard the knob
  // is left for OnEndGuardTick to move.
  TwoWaySlider = 0;
  if (!EndActionGuard) KnobX = KnobRest();
  PlaceSliderLabels();
}

void LoadKnobPicture() {
  // The two-way picture falls back to arrows.png; when neither loads, zero sizes leave no knob.
  const bool twoWay = SliderPosition && LoadKnobFile(u"arrows2.png");
  if (twoWay || LoadKnobFile(u"arrows.png")) {
    TakeKnobSize();
  } else {
    KnobWidth = 0;
    Sizes.knobHeight = 0;
  }
}

void UpdateLabelAlpha() {
  const int rest = SliderPosition || TwoWaySlider ? KnobMiddle : KnobLeftEnd;
  LabelOpacity = OpacityForDistance(KnobX - rest);
}

void UpdateCallLabelAlpha() {
  const int rest = Slide2End || LastCallKind == CALL_OUTGOING ? KnobMiddle : KnobLeftEnd;
  LabelOpacity = OpacityForDistance(KnobX - rest);
}
