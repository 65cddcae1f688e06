/*
 * Moves the knob, runs the action of the end it reaches and keeps the labels and the knob picture
 * in step with it. End actions fire only from MoveKnob, which StepKnob feeds for the D-pad and
 * InertiaStep for a flick; the spring-back changes KnobX directly. What an end does depends on the
 * screen, the last call's kind, TwoWaySlider and the settings, and the rest positions and label
 * texts follow related conditions, so these must change together. KnobLatched and EndActionGuard
 * hold both tick functions still after an action.
 */
#include "lockscreen/drawing/slider.h"

#include <cstdlib>

#include "graphics/helpers.h"
#include "common/langfile.h"
#include "common/log.h"
#include "lockscreen/screens/call_screens.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/screens/power_off.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/screens/volume_control.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/status_bar.h"
#include "platform/platform.h"
#include "common/protocol.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/program/startup.h"

SliderState Slider;
SliderPictures SliderImages;

namespace {

constexpr COLORREF kLabelGrey = 0x969696;  // (150, 150, 150)
constexpr COLORREF kLabelWhite = 0xFFFFFF;
constexpr BYTE kVibrateProfile = 3;

// The call screens' slider acts only on the screen it belongs to: a call kind left over from a
// call that ended behind another screen must not turn the lock screen's ends into call buttons.
bool OnOutgoingCall() {
  return State.ScreenState == SCREEN_OUTGOING_CALL && State.LastCallKind == CALL_OUTGOING;
}
bool OnAnswerSlider() { return State.ScreenState == SCREEN_INCOMING_CALL && IsAnswerSlider(); }
bool OnCallScreen() {
  return State.ScreenState == SCREEN_INCOMING_CALL || State.ScreenState == SCREEN_OUTGOING_CALL;
}

// While the flag is set, StepKnob and InertiaStep do not move the knob and LoadSliderArrows leaves
// it where it is, so a tick cannot fire a second end action. MoveKnob itself does not look at the
// flag.
void Guard(UINT ms) {
  SetLockTimer(LockTimer::EndGuard, ms);
  Timers.EndActionGuard = 1;
}

// The first matching case wins: call screens, then a two-way prompt, then the ordinary lock
// screen.
void LeftEndAction() {
  if (OnOutgoingCall()) {
    RequestUnlock(0);
    return;
  }
  if (OnAnswerSlider()) {
    // Without Slide2End the left end is the answer slider's rest, so arriving there means nothing;
    // with it the knob starts in the middle and left answers while right ends the call.
    if (Settings.Slide2End) ResetKnobAndAnswer(Layout.KnobLeftEnd);
    return;
  }
  if (Slider.TwoWaySlider) {
    if (State.ScreenState == SCREEN_REMINDER) {
      KillLockTimer(LockTimer::ReminderPrompt);
      KillLockTimer(LockTimer::ReminderClose);
      Guard(500);
      SnoozeNotification();
      State.ScreenState = SCREEN_LOCK;
    } else {
      RequestUnlock(0);
    }
    ClearDragState();
    return;
  }
  // With SliderPosition 0 the knob rests at the left end, so being there is no gesture.
  if (!Settings.SliderPosition) return;
  if (State.ScreenState == SCREEN_SHUTDOWN) {
    ConfirmShutDown();
    return;
  }
  if (State.CallBlockMode != 2 && State.LockMode == 0 && Settings.Slide2Ring) {
    Guard(400);
    ChangeVibrate();
    MessageBeep(MB_OK);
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
    // The right end answers only when the left end does not; compare LeftEndAction.
    if (Settings.Slide2End) {
      EndCallKey();
    } else {
      ResetKnobAndAnswer(Layout.KnobRightEnd);
    }
    return;
  }
  if (State.ScreenState == SCREEN_SHUTDOWN) {
    ConfirmShutDown();
    return;
  }
  if (Slider.TwoWaySlider) {
    if (Settings.SliderPosition) Guard(500);
    DismissNotification();
    ClearDragState();
    State.ScreenState = SCREEN_LOCK;
    return;
  }
  // Matches the labels SetSliderTextByMode shows for this mode: unlock on the left, end on the
  // right.
  if (Settings.SliderPosition && State.CallBlockMode == 2) {
    Guard(500);
    EndCall();
    return;
  }
  RequestUnlock(0);
}

// Latching the knob keeps StepKnob from springing it back, so it stays at the given position; the
// sweep is put past its end so that the labels show no light.
void ResetKnob(int rest) {
  ClearDragState();
  Slider.KnobX = rest;
  Slider.LabelSweepPos = kSweepPastEnd;
  Input.KnobLatched = 1;
}

void RenderLabel(TextReveal& label, LPCWSTR text, bool right, bool mirrored) {
  label.Render(text, Settings.SlideTextHeight, 500, kLabelGrey, kLabelWhite, right, mirrored);
}

// An empty left text gives a slider with one label. Each change restarts the fade at 0 and places
// the labels again after both are rendered.
void SetLabels(LPCWSTR left, LPCWSTR right) {
  RenderLabel(SliderImages.LeftLabel, left, false, Settings.SlideTextMirror != 0);
  RenderLabel(SliderImages.RightLabel, right, true, false);
  Slider.LabelFade = 0;
  PlaceSliderLabels();
}

// The pixel distance is divided by the resolution scale, then each unit costs 2 of 32. With shift
// 1, 20 pixels are 10 units and give 12; 15 units give 2, and from 16 on the label is hidden and
// its light sweep starts over.
BYTE OpacityForDistance(int distance) {
  const int units = std::abs(distance) / (1 << LayoutShift());
  if (2 * units > 30) {
    Slider.LabelSweepPos = 0;
    return 0;
  }
  return BYTE(32 - 2 * units);
}

// Two knob images side by side: a picture narrower than two pixels has none to show, and the
// default theme's knob stands in (without a knob the screen could never be unlocked).
bool LoadKnobFile(LPCWSTR name) {
  Surface& knob = SliderImages.KnobPicture;
  if (!LoadPicture(knob, name)) return false;
  if (knob.width >= 2 || (LoadDefaultThemePicture(knob, name) && knob.width >= 2)) return true;
  knob.Release(false);
  return false;
}

void TakeKnobSize() {
  // The field is a BYTE, hence the cap: a picture 120 wide gives 60, one 300 wide gives 127
  // instead of 150.
  Slider.KnobWidth = BYTE(std::min<LONG>(SliderImages.KnobPicture.width / 2, 127));
  Sizes.knobHeight = SliderImages.KnobPicture.height;
  PlaceKnobMiddle();
}

}  // namespace

// Looks only at the call kind, which can outlast the call, so a caller that acts on the result has
// to check the screen as well.
bool IsAnswerSlider() {
  const BYTE kind = State.LastCallKind;
  return (Settings.Slide2Answer == 2 &&
          (kind == CALL_INCOMING_LOCKED || kind == CALL_INCOMING_UNLOCKED)) ||
         (Settings.Slide2Answer != 0 && kind == CALL_INCOMING_LOCKED);
}

int KnobRest() {
  if (Settings.SliderPosition || Slider.TwoWaySlider) return Layout.KnobMiddle;
  if (OnCallScreen() && IsAnswerSlider() && Settings.Slide2End) return Layout.KnobMiddle;
  return Layout.KnobLeftEnd;
}

// Unlike KnobRest, an outgoing call also rests in the middle here, and an answer slider without
// Slide2End springs to the left end even when SliderPosition is set. Once AnswerPressed is set,
// KnobRest decides.
int KnobSpringRest() {
  const bool outgoing = State.LastCallKind == CALL_OUTGOING;
  if (OnCallScreen() && (IsAnswerSlider() || outgoing) && !Pressed.AnswerPressed) {
    return Settings.Slide2End || outgoing ? Layout.KnobMiddle : Layout.KnobLeftEnd;
  }
  return KnobRest();
}

int KnobRestForLayout() {
  if (Settings.SliderPosition || (IsAnswerSlider() && Settings.Slide2End)) return Layout.KnobMiddle;
  return Layout.KnobLeftEnd;
}

// Zeroing both inertia values matters: StepKnob does not spring back while either is non-zero.
void ClearDragState() {
  Input.KnobGrabbed = 0;
  Input.HeldKey = 0;
  Input.SpeedX[0] = Input.SpeedX[1] = Input.SpeedY[0] = Input.SpeedY[1] = 0;
  Input.InertiaD = Input.InertiaDy = 0;
  Input.InertiaT = Input.InertiaTy = 0;
}

// Positions at or beyond an end are clamped to it and run its action. With ends at 10 and 200, x =
// 215 puts the knob at 200 and calls RightEndAction.
void MoveKnob(int x) {
  if (x > Layout.KnobLeftEnd && x < Layout.KnobRightEnd) {
    Slider.KnobX = x;
    DrawScreen(32, 32);
    return;
  }
  const bool left = x <= Layout.KnobLeftEnd;
  Slider.KnobX = left ? Layout.KnobLeftEnd : Layout.KnobRightEnd;
  // Dropped before the action, or the next StepKnob could run the same end again. The draw comes
  // first so the knob is seen at its end.
  Input.HeldKey = 0;
  DrawScreen(32, 32);
  if (left) {
    LeftEndAction();
  } else {
    RightEndAction();
  }
}

// One tick, in order of priority: a latch or guard stops everything, a held key steps, a pen hold
// or inertia suspends the spring-back, and otherwise the knob returns to its rest.
void StepKnob() {
  if (Input.KnobLatched || Timers.EndActionGuard) return;
  if (Input.HeldKey) {
    const int step = Input.HeldKey == VK_LEFT ? -Lengths.DpadStep : Lengths.DpadStep;
    DebugLog(u"DpadPressed %0x %d(%d-%d)", int(Input.HeldKey), Slider.KnobX + step,
             Layout.KnobLeftEnd, Layout.KnobRightEnd);
    MoveKnob(Slider.KnobX + step);
    return;
  }
  if (Input.KnobGrabbed || Input.InertiaD != 0 || Input.InertiaT != 0) return;
  // The spring-back only moves the knob: reaching its rest is not an end action.
  const int rest = KnobSpringRest();
  // The clamp prevents overshoot: from 90 with rest 100 and step 32 the knob lands on 100, not
  // 122, and the next line then has nothing to do.
  if (Slider.KnobX < rest) Slider.KnobX = std::min(Slider.KnobX + Lengths.SpringStep, rest);
  if (Slider.KnobX > rest) Slider.KnobX = std::max(Slider.KnobX - Lengths.SpringStep, rest);
}

// The distance shrinks to 0.6 a tick. If SliderInertia * 100 / InertiaT is 1 and InertiaD is 20,
// the steps are 20, 12, 7, 4, 2, 1 and then 0. A positive InertiaD moves the knob left.
void InertiaStep() {
  if (Input.KnobGrabbed || Input.InertiaD == 0 || Input.InertiaT == 0) return;
  const int step = int(Settings.SliderInertia * 100 * Input.InertiaD / Input.InertiaT);
  // Clearing both values here is what lets StepKnob begin the spring-back.
  if (step == 0) {
    Input.InertiaD = 0;
    Input.InertiaT = 0;
    return;
  }
  if (!Input.KnobLatched && !Timers.EndActionGuard) MoveKnob(Slider.KnobX - step);
  Input.InertiaD *= 0.6;
}

// The repeat-lock, render and clock timers are stopped before the answer timer is started, and
// RenderTimerOn is cleared along with its timer.
void AnswerCall() {
  SetOffLCD(0, 0);
  KillLockTimer(LockTimer::WM_StartRepeatLock);
  KillLockTimer(LockTimer::Render);
  DebugLog(u"Kill Screen Timer");
  Timers.RenderTimerOn = 0;
  KillLockTimer(LockTimer::Clock);
  DebugLog(u"KillAllTimer s=%d", 0);
  SetLockTimer(LockTimer::Answer, 0);
  Timers.RepeatCounter = 10;
}

void ResetKnobAndAnswer(int rest) {
  ResetKnob(rest);
  Slider.AnswerStarted = 1;
  AnswerCall();
}

// Ends the call through the EndKey timer with the knob latched at the right end, whereas EndCall
// posts to the service and leaves the knob alone.
void EndCallKey() {
  ResetKnob(Layout.KnobRightEnd);
  SetLockTimer(LockTimer::EndKey, 0);
  // The counter alone does not stop the repeat-lock timer.
  KillLockTimer(LockTimer::WM_StartRepeatLock);
  Timers.RepeatCounter = 10;
}

void EndCall() {
  DebugLog(u"End Call");
  PostToService(WM_EndCall, 0, 0);
  KillLockTimer(LockTimer::WM_StartRepeatLock);
  Timers.RepeatCounter = 10;
}

void SetSliderTextByMode() {
  if (Settings.SliderPosition && State.CallBlockMode == 2) {
    SetCallSliderText();
    return;
  }
  if (!Settings.SliderPosition) {
    SetLabels(u"", s_VelkText);
    return;
  }
  const bool vibrate = ReadSoundProfile() == kVibrateProfile;
  // The left label offers the opposite of the current profile: the ringer text while on vibrate,
  // the vibrate text otherwise.
  SetLabels(Settings.Slide2Ring ? (vibrate ? s_ringer : s_vibrate) : s_VelkText, s_VelkText);
}

void SetSliderText(LPCWSTR text) { SetLabels(Settings.SliderPosition ? text : u"", text); }

void SetCallSliderText() { SetLabels(s_VelkText, s_End); }

void SetSliderLabels(LPCWSTR leftText, LPCWSTR rightText) { SetLabels(leftText, rightText); }

void SetTwoWayText(LPCWSTR leftText, LPCWSTR rightText) {
  Slider.TwoWaySlider = 1;
  // With SliderPosition set, LoadKnobPicture already prefers this picture. The size has to be
  // taken before KnobMiddle is read below, because it moves the middle rest.
  if (!Settings.SliderPosition && LoadKnobFile(u"arrows2.png")) TakeKnobSize();
  SetLabels(leftText, rightText);
  Slider.KnobX = Layout.KnobMiddle;
}

void LoadSliderArrows() {
  if (!Settings.SliderPosition && LoadKnobFile(u"arrows.png")) TakeKnobSize();
  // Cleared before KnobRest, which would otherwise still answer with the middle.
  Slider.TwoWaySlider = 0;
  if (!Timers.EndActionGuard) Slider.KnobX = KnobRest();
  PlaceSliderLabels();
}

bool LoadKnobNamed(LPCWSTR name) {
  if (!LoadKnobFile(name)) return false;
  TakeKnobSize();
  return true;
}

// Falls back from the two-way picture to the one-way one; with neither, the knob's size is zero.
void LoadKnobPicture() {
  const bool twoWay = Settings.SliderPosition && LoadKnobFile(u"arrows2.png");
  if (twoWay || LoadKnobFile(u"arrows.png")) {
    TakeKnobSize();
  } else {
    Slider.KnobWidth = 0;
    Sizes.knobHeight = 0;
  }
}

void UpdateLabelAlpha() {
  const int rest =
      Settings.SliderPosition || Slider.TwoWaySlider ? Layout.KnobMiddle : Layout.KnobLeftEnd;
  Slider.LabelOpacity = OpacityForDistance(Slider.KnobX - rest);
}

// Like UpdateLabelAlpha, but measured from the call slider's rest, which is the middle for an
// outgoing call whatever the settings.
void UpdateCallLabelAlpha() {
  const int rest = Settings.Slide2End || State.LastCallKind == CALL_OUTGOING ? Layout.KnobMiddle
                                                                             : Layout.KnobLeftEnd;
  Slider.LabelOpacity = OpacityForDistance(Slider.KnobX - rest);
}
