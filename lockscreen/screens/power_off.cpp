/*
 * Runs the power-off slider from opening to closing on the lock screen's own slider, knob and
 * layout. LoadShutDown saves the covered state, layout and front window, captures the screen, then
 * places the controls and slides them in. The screen ends in ShutDown2Normal, which gives all of
 * that back, or in ConfirmShutDown, which asks the service to act and falls back to
 * ShutDown2Normal when the phone is still running a second later. Because the slider is shared,
 * what the opening changes in Slider, Layout and SliderImages has to be undone on closing.
 */
#include "lockscreen/screens/power_off.h"

#include <algorithm>

#include "common/langfile.h"
#include "common/log.h"
#include "common/protocol.h"
#include "graphics/helpers.h"
#include "graphics/blit.h"
#include "graphics/text.h"
#include "lockscreen/drawing/fly.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"

ShutDownState ShutDown;
ShutDownPictures ShutDownImages;

namespace {

constexpr UINT kCloseAfterMs = 20000;
constexpr DWORD kFrameMs = 60;
constexpr int kFrames = 6;
constexpr BYTE kBackgroundLevel = 9;
constexpr COLORREF kBlack = 0x000000;
constexpr LPCWSTR kMakerLibrary = u"\\Windows\\HtcUtil.dll";

int Shifted(int base) { return base << LayoutShift(); }

// The picture holds the normal and the pressed cell side by side, so the button is half its width.
// On a 480 wide screen a 200 wide cell starts at (240 - 200) / 2 = 20; a 300 wide one would give
// -30 and is put at 0.
RECT CancelRect() {
  const int w = int(ShutDownImages.CancelButton.width / 2),
            h = int(ShutDownImages.CancelButton.height);
  // Centred in the left half; a cell wider than that half starts at the edge rather than off it.
  const int x = std::max(0, (Layout.ScreenWidth / 2 - w) / 2);
  return RECT{x, ShutDown.CancelTop, x + w, ShutDown.CancelTop + h};
}

// The screen as it is now, at 9/32 and grey.
void CaptureBackground() {
  Surface& background = ShutDownImages.Background;
  if (!background.CaptureScreen(Display, Program.LockWindow)) return;
  background.CopyToBackBuffer(Display, kBackgroundLevel);
  Display.ToGrey();
  background.Load(Display, nullptr, 0, 0, 0, false);
}

// Without SliderPosition the knob is the single picture arrowR.png at the track's left end; a
// missing one draws nothing and the knob keeps its size, so the slider still works.
void LoadShutDownKnob() {
  // Saved before the early return, because RestoreKnob may need it either way.
  ShutDown.SavedKnobWidth = Slider.KnobWidth;
  if (Settings.SliderPosition) return;
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\arrowR.png", Program.ProgramFolder);
  Surface& knob = SliderImages.KnobPicture;
  if (FileExists(path) && knob.LoadFile(Display, path, 0, 0, 0) && knob.width > 0) {
    // KnobWidth is a single byte: the cap turns a width of 300 into 127, where the cast alone
    // would leave 44.
    Slider.KnobWidth = BYTE(std::min<LONG>(knob.width, 127));
    Sizes.knobHeight = int(knob.height);
  } else {
    knob.Release(false);
  }
}

void RestoreKnob() {
  LoadKnobPicture();
  if (SliderImages.KnobPicture.width == 0) Slider.KnobWidth = ShutDown.SavedKnobWidth;
}

// The layout for state 13: the track near the top, the Cancel row at the bottom.
void LayOutShutDown() {
  CalcLayout();
  ShutDown.PadTop = Shifted(16);
  ShutDown.CancelTop = Layout.ScreenHeight - Shifted(47);
  ShutDown.BottomCurtainTop = Layout.ScreenHeight - int(Pictures.BottomCurtainPicture.height);
  Slider.KnobX = KnobRest();
}

// The tops that slide. ReadMoving and WriteMoving must keep the same index order, or a frame would
// put one part at another's place.
struct Moving {
  int top[5];     // pad top, track, knob, the two slider texts
  int bottom[2];  // bottom curtain, Cancel row
};

Moving ReadMoving() {
  return Moving{{ShutDown.PadTop, Layout.SliderRowTop, Layout.KnobTop,
                 SliderImages.LeftLabel.GetTop(), SliderImages.RightLabel.GetTop()},
                {ShutDown.BottomCurtainTop, ShutDown.CancelTop}};
}

void WriteMoving(const Moving& m) {
  ShutDown.PadTop = m.top[0];
  Layout.SliderRowTop = m.top[1];
  Layout.KnobTop = m.top[2];
  SliderImages.LeftLabel.SetTop(m.top[3]);
  SliderImages.RightLabel.SetTop(m.top[4]);
  ShutDown.BottomCurtainTop = m.bottom[0];
  ShutDown.CancelTop = m.bottom[1];
}

// Position of frame k (1..6) coming in from off the screen: the upper ones from -60 shifted, the
// lower ones from the bottom edge.
Moving FramePositions(const Moving& place, int k) {
  Moving m;
  const int off = Shifted(60), H = Layout.ScreenHeight;
  for (int i = 0; i < 5; ++i) m.top[i] = -off + k * ((place.top[i] + off) / kFrames);
  for (int i = 0; i < 2; ++i) m.bottom[i] = H - k * ((H - place.bottom[i]) / kFrames);
  return m;
}

void DrawSliderTexts(BYTE opacity) {
  const bool held = Input.KnobGrabbed || Input.KnobLatched;
  const int sweep = Slider.LabelSweepPos / kSweepStep;
  const BYTE labels = std::min(opacity, Slider.LabelOpacity);
  SliderImages.LeftLabel.Draw(0, 0, sweep, held, labels);
  SliderImages.RightLabel.Draw(0, 0, sweep, held, labels);
  UpdateLabelAlpha();
}

void DrawShutDownFrame(BYTE opacity, BYTE background) {
  ShutDownImages.Background.CopyToBackBuffer(Display, background);
  DrawTopBar(32);
  Surface& credit = Pictures.CreditLinePicture;
  credit.DrawPart(Display, 0, Layout.BottomTextY, 0, 0, 0, 0, DRAW_COLORKEY, 28);
  if (Settings.TopCurtain == 1 && ShutDownImages.TopStrip.width != 0)
    ShutDownImages.TopStrip.Draw(Display, 0, ShutDown.PadTop, 0, Layout.ScreenWidth, 0,
                                 DRAW_OPACITY, Settings.CurtainAlpha);
  Pictures.TrackPicture.DrawPart(Display, Layout.TrackLeft, Layout.SliderRowTop, 0, 0, 0, 0,
                                 DRAW_OPACITY, 14);
  DrawSliderTexts(opacity);
  SliderImages.KnobPicture.DrawPart(Display, Slider.KnobX, Layout.KnobTop, Slider.KnobWidth, 0, 0,
                                    0, DRAW_OPACITY, opacity);
  if (Settings.BottomCurtain && Pictures.BottomCurtainPicture.width != 0) {
    Pictures.BottomCurtainPicture.Draw(Display, 0, ShutDown.BottomCurtainTop, 0, Layout.ScreenWidth,
                                       0, DRAW_OPACITY, Settings.CurtainAlpha);
  }
  Surface& button = ShutDownImages.CancelButton;
  if (button.width != 0) {
    const RECT r = CancelRect();
    const int w = r.right - r.left;
    button.DrawPart(Display, r.left, r.top, w, 0, 0, 0, DRAW_OPACITY, opacity);
    if (ShutDown.CancelPressed)
      button.DrawPart(Display, r.left, r.top, w, 0, w, 0, DRAW_OPACITY, opacity);
    Surface& label = ShutDownImages.CancelLabel;
    label.DrawPart(Display, r.left + (w - int(label.width)) / 2,
                   r.top + (r.bottom - r.top - int(label.height)) / 2, 0, 0, 0, 0, DRAW_COLORKEY,
                   opacity);
  }
  // While the knob is latched the sweep stands still, both during the slide and after a confirmed
  // one.
  if (Input.KnobLatched) return;
  Slider.LabelSweepPos += kSweepStep;
  if (Slider.LabelSweepPos > kSweepEnd) Slider.LabelSweepPos = 0;
}

// The lock window goes back under the window that was in front; a lock screen that is up stays.
void GiveBackTheFront() {
  HWND front = ShutDown.FrontWindow;
  if (front && IsWindowVisible(front)) {
    ShowWindow(front, SW_SHOW);
    SetForegroundWindow(front);
  }
  if (front == Program.LockWindow || State.LockScreenUp) {
    SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
  } else {
    KillAllTimer(1);
    ShowWindow(Program.LockWindow, SW_HIDE);
  }
}

// The saved layout fits only the orientation it was made in, so a turned screen gets a newly
// computed one. The label tops live in the label pictures and not in Layout, which is why copying
// it back is followed by PlaceSliderLabels.
void RestoreLayout() {
  const bool turned = Layout.LayoutOrientation != ShutDown.SavedLayout.LayoutOrientation;
  if (turned) {
    CalcLayout();
  } else {
    Layout = ShutDown.SavedLayout;
    PlaceSliderLabels();
  }
}

}  // namespace

bool CanPowerOff() {
  if (FileExists(kMakerLibrary)) return true;
  WCHAR program[MAX_PATH];
  return ReadSettingString(u"ShutDownEXE", program, MAX_PATH) && program[0] && FileExists(program);
}

void LoadShutDown() {
  PostToService(WM_ShutDown, 0, 0);
  ShutDown.SavedState = State.ScreenState;
  ShutDown.SavedLayout = Layout;
  ShutDown.FrontWindow = GetForegroundWindow();
  Display.Resume();
  CaptureBackground();
  State.ScreenState = SCREEN_SHUTDOWN;
  UpdateTime2();
  DebugLog(u"Start Load Shut Down");
  SetScreenTimer(0);
  SHFullScreen(Program.LockWindow, FULLSCREEN_HIDE);
  ShowWindow(Program.LockWindow, SW_SHOW);
  SetForegroundWindow(Program.LockWindow);
  LoadShutDownKnob();
  LoadPicture(ShutDownImages.CancelButton, u"buttonG.png");
  if (!DrawPlainText(ShutDownImages.CancelLabel, Display, Shifted(18), 700, kBlack, s_Cancel, 0, 0,
                     0, 0, 0xFFFFFF))
    ShutDownImages.CancelLabel.Release(false);
  if (Settings.TopCurtain == 1)
    ColumnPicture(ShutDownImages.TopStrip, Pictures.TopBarPicture, Shifted(60));
  LayOutShutDown();
  SetSliderText(CanPowerOff() ? s_DremText : s_S2RText);
  SetLockTimer(LockTimer::ShutdownClose, kCloseAfterMs);
  Slider.LabelSweepPos = 0;
  ShutDown.CancelPressed = 0;
  AnimateShutDown(1, 1);
  Timers.RepeatCounter = 0;
  SetLockTimer(LockTimer::WM_StartRepeatCallerLock, 200);
}

// Slides in with a positive direction, out otherwise. Opening draws opacities 5, 10 and so on to
// 30, then a last frame at 32; closing runs from 25 down to 0 and adds none. With `fade` the
// background follows these levels, otherwise it stays at 32.
void AnimateShutDown(BYTE fade, int direction) {
  DebugLog(u"AnimateShutDown");
  const bool suspended = Display.suspended;
  if (suspended) Display.Resume();
  Slider.LabelSweepPos = 0;
  SetOffLCD(0, 0);
  Input.KnobLatched = 1;
  const Moving place = ReadMoving();
  for (int k = 1; k <= kFrames; ++k) {
    const DWORD start = GetTickCount();
    const bool in = direction > 0;
    WriteMoving(FramePositions(place, in ? k : kFrames - k));
    const BYTE opacity = BYTE(in ? 5 * k : 30 - 5 * k);
    DrawShutDownFrame(opacity, fade ? opacity : 32);
    Display.Present();
    PaceTransitionFrame(start, kFrameMs);
  }
  WriteMoving(place);
  if (direction > 0) {
    DrawShutDownFrame(32, 32);
    Display.Present();
  }
  Input.KnobLatched = 0;
  if (suspended) Display.Suspend();
}

void DrawShutDownScreen(BYTE opacity) { DrawShutDownFrame(opacity, 32); }

// A second call does nothing, since the state has changed by then. The animation draws the
// pictures, so it runs before they are released. Knob and layout are restored before KnobRest is
// asked, so that its answer fits the slider being given back.
void ShutDown2Normal(BYTE noAnimation) {
  if (State.ScreenState != SCREEN_SHUTDOWN) return;
  DebugLog(u"ShutDown2Normal %0X slide=%0X", WindowNumber(ShutDown.FrontWindow),
           unsigned(ShutDown.SavedState));
  if (!noAnimation) AnimateShutDown(1, -1);
  GiveBackTheFront();
  KillLockTimer(LockTimer::ShutdownClose);
  KillLockTimer(LockTimer::WM_StartRepeatCallerLock);
  State.ScreenState = ScreenStateValue(ShutDown.SavedState);
  for (Surface* s : {&ShutDownImages.CancelButton, &ShutDownImages.CancelLabel,
                     &ShutDownImages.Background, &ShutDownImages.TopStrip})
    s->Release(true);
  ReloadBackground();
  RestoreKnob();
  RestoreLayout();
  Slider.KnobX = KnobRest();
  SetSliderTextByMode();
  SetLockMode(LOCKMODE_NONE);
  Slider.LabelSweepPos = 0;
  Input.KnobLatched = 0;
  ClearDragState();
  SetScreenTimer(0);
  PostToService(WM_ShutDown, 1, 0);
  DebugLog(u"ShutDown2Normal End");
}

// Snaps the knob to the end on its side of the middle, the exact middle counting as left.
// SendMessage waits until the service has handled the request, and the sleep then blocks this
// thread for another second; a service that is not found leads to the same way back.
void ConfirmShutDown() {
  PressFeedback();
  Slider.KnobX = Slider.KnobX > Layout.KnobMiddle ? Layout.KnobRightEnd : Layout.KnobLeftEnd;
  Input.KnobLatched = 1;
  Slider.LabelSweepPos = kSweepPastEnd;
  ClearDragState();
  DrawShutDownFrame(32, 32);
  Display.Present();
  Display.FadeOut(4);
  KillAllTimer(1);
  if (HWND service = FindWindow(ServiceWindowName, nullptr))
    SendMessage(service, WM_PowerDown, 0, 0);
  Sleep(1000);
  // Still here: the phone neither powered off nor reset. The screen comes back rather than
  // staying black.
  LogMessage(u"Power off did not happen");
  Display.Resume();
  ShutDown2Normal(1);
  // ShutDown2Normal may have hidden the lock window; only one still showing gets back the timers
  // stopped above.
  if (IsWindowVisible(Program.LockWindow)) SetAllTimer();
}

bool ShutDownPenDown(int x, int y) {
  if (ShutDownImages.CancelButton.width == 0) return false;
  const RECT r = CancelRect();
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
  ShutDown.CancelPressed = 1;
  PressFeedback();
  return true;
}

void ShutDownCancelRelease(int x, int y) {
  const RECT r = CancelRect();
  const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  // Cancel closes through the timer, set to 0 ms, and so takes the same way as the timeout.
  // CancelPressed stays 1, which keeps the button drawn pressed while the controls slide out.
  if (ShutDown.CancelPressed && inside) {
    SetLockTimer(LockTimer::ShutdownClose, 0);
    return;
  }
  ShutDown.CancelPressed = 0;
  SetLockTimer(LockTimer::ShutdownClose, kCloseAfterMs);
}
