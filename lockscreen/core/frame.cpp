/*
 * Loads the lock screen's pictures and composes its frames. LoadGfx fills the shared pictures and
 * sizes first; DrawScreen then chooses the layers by ScreenState, draws them from back to front
 * and presents the result. Fades and opacities run from 0 to 32 and are kept in globals. Drawing
 * itself moves them on, so an extra frame also advances the animations, and FrameAnimating reports
 * whether the clock fade, prompt zoom, credit line or charging pulse still needs frames.
 */
#include "lockscreen/core/frame.h"

#include <algorithm>

#include "graphics/blit.h"
#include "graphics/helpers.h"
#include "common/log.h"
#include "graphics/text.h"
#include "lockscreen/core/call_screens.h"
#include "lockscreen/core/layout.h"
#include "lockscreen/core/pin_keypad.h"
#include "lockscreen/core/power_off.h"
#include "lockscreen/core/screen_state.h"
#include "lockscreen/core/settings.h"
#include "lockscreen/core/slider.h"
#include "lockscreen/core/timers.h"
#include "lockscreen/core/volume_control.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/panels/weather.h"

// A list shorter than kThemeCoreImageCount would end in null names, and a longer one would not
// compile.
const LPCWSTR ThemeCoreImages[kThemeCoreImageCount] = {
    u"topbar.png",     u"system.png",    u"arrows.png",    u"vcbutton.png",  u"vcbar.png",
    u"buttonB.png",    u"buttonR.png",   u"buttonL.png",   u"buttons.png",   u"s2earrows.png",
    u"ecasterik.png",  u"stbg.png",      u"starrow.png",   u"sttopbar.png",  u"stonoff.png",
    u"stlrL.png",      u"stlrs.png",     u"stbutton.png",  u"stsystem.png",  u"stbox.png",
    u"stfirstbox.png", u"stlastbox.png", u"sback.png",     u"exit.png",      u"ppressed.png",
    u"ptbox.png",      u"ptbutton.png",  u"pwbox.png",     u"pwkey.png",     u"pwasterik.png",
    u"pwback.png",     u"buttonG.png",   u"buttonLG.png",  u"tbaron.png",    u"tbaroff.png",
    u"srroll.png",     u"srcover.png",   u"subbutton.png", u"stbuttonL.png", u"iconfolder.png",
    u"zoominout.png",  u"sarrows.png",   u"smenu.png",     u"pbutton.png",
};

Surface SystemPicture, TopBarPicture, FullTopBarPicture, CurtainPicture, PressedPicture,
    NoticePicture, BadgePicture, TrianglePicture, TrackPicture, ConnectionPicture,
    BottomCurtainPicture, CreditLinePicture;
int BadgeWidth, ConnectionIconWidth;
int SignalBars;
BYTE ClockFade, WeatherFade, PromptZoom;
BYTE NoticeFade[kNoticeKinds], CounterFade[kNoticeKinds];
// Drawing clamps positions above 0 to the left edge, so the line stands still while this runs down
// from 100. At shift 0 that takes at least 6 seconds.
double CreditLinePos = 100.0;
DWORD LastCreditTick = GetTickCount();
double ChargingPulse = 3.0;
// 29 is the resting value that AdvanceFrameAnimations returns to when no sync is running.
BYTE SyncCounter = 29;
int LastCallOpacity = 32;
BYTE LastCallFadeStep;
Brush BlackBrush, GreyBrush, RedBrush;

namespace {

constexpr COLORREF kCreditColour = 0xC8C8C8;  // (200, 200, 200)
constexpr LPCWSTR kCreditText = u"Varnel v2.43 by Tolvane";
constexpr LPCWSTR kWrongResolution =
    u"You have installed the wrong resolution version of Varnel. Please reinstall the correct one.";

DWORD g_lastPulseTick = GetTickCount();

// Pictures of the notification counters, renewed when a count changes.
Surface g_counterText[kNoticeKinds];
// Starts at 0 with empty pictures, which is why RenderCounter also tests the picture's width.
int g_counterShown[kNoticeKinds];
Surface g_promptScaled;

// In these states the lock screen is drawn in full, with any prompt on top.
bool IsPromptOverLock(BYTE state) {
  return state == SCREEN_LOCK || state == SCREEN_BUSY_SMS_LOCK || state == SCREEN_REMINDER ||
         state == SCREEN_MESSAGE || state == SCREEN_MISSED_CALL || state == SCREEN_TASK ||
         state == SCREEN_APPOINTMENT;
}

BYTE Min(BYTE a, BYTE b) { return a < b ? a : b; }

// The sum is formed as an int and clamped before it becomes a byte: 28 + 8 gives 32, and 4 - 8
// gives 0 rather than 252.
BYTE Toward(BYTE value, bool up, BYTE step) {
  if (up) return BYTE(std::min(value + step, 32));
  return BYTE(std::max(value - step, 0));
}

void GfxPath(LPCWSTR name, LPWSTR path) {
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", ProgramFolder, name);
}

// A missing file also releases what the picture held, so an earlier image is not drawn in its
// place.
bool LoadPicture(Surface& picture, LPCWSTR name) {
  WCHAR path[MAX_PATH];
  GfxPath(name, path);
  if (!FileExists(path)) {
    picture.Release(false);
    return false;
  }
  return picture.LoadFile(Display, path, 0, 0, 0) != 0;
}

bool GfxExists(LPCWSTR name) {
  WCHAR path[MAX_PATH];
  GfxPath(name, path);
  return FileExists(path) != 0;
}

// Draws curtain, track, labels and knob in that order, so the knob covers the labels it passes.
void DrawSliderBand(BYTE a) {
  if (BottomCurtain && BottomCurtainPicture.width != 0) {
    BottomCurtainPicture.Draw(Display, 0, SliderBandTop, 0, ScreenWidth, 0, DRAW_OPACITY,
                              CurtainAlpha);
  }
  TrackPicture.DrawPart(Display, TrackLeft, SliderRowTop, 0, 0, 0, 0, DRAW_OPACITY, 14);
  const BYTE labelOpacity = Min(Min(a, LabelFade), LabelOpacity);
  // The labels sweep until LabelSweepCount reaches 6 or the position passes its end; after that
  // they are drawn as if the knob were held.
  const bool sweeping = LabelSweepCount < 6 && LabelSweepPos < kSweepPastEnd;
  const bool held = KnobGrabbed || !sweeping;
  LeftLabel.Draw(0, 0, LabelSweepPos / kSweepStep, held, labelOpacity);
  RightLabel.Draw(0, 0, LabelSweepPos / kSweepStep, held, labelOpacity);
  UpdateLabelAlpha();
  // The knob starts in the middle here: its second image is drawn in full and the first fades in
  // over it to the right. Halfway along the span gives 16 of 32.
  if (SliderPosition && CallBlockMode == 2) {
    KnobPicture.DrawPart(Display, KnobX, KnobTop, KnobWidth, 0, KnobWidth, 0, DRAW_OPACITY, a);
    const int span = KnobRightEnd - KnobMiddle;
    if (KnobX > KnobMiddle && span > 0) {
      const BYTE over = BYTE(std::min((KnobX - KnobMiddle) * 32 / span, 32));
      KnobPicture.DrawPart(Display, KnobX, KnobTop, KnobWidth, 0, 0, 0, DRAW_OPACITY, over);
    }
  } else {
    KnobPicture.DrawPart(Display, KnobX, KnobTop, KnobWidth, 0, 0, 0, DRAW_OPACITY,
                         Min(a, LabelFade));
  }
  // Takes effect from the next frame; a fade from 0 is complete after eight frames.
  LabelFade = Toward(LabelFade, true, 4);
}

// Renders the number only when the count has changed or no picture exists yet, as drawing text for
// each frame would be wasted work.
void RenderCounter(int kind) {
  if (g_counterShown[kind] == NoticeCount[kind] && g_counterText[kind].width != 0) return;
  g_counterShown[kind] = NoticeCount[kind];
  // Room for the longest int, eleven characters with its sign, and the terminator.
  WCHAR text[12];
  _snwprintf(text, 12, u"%d", NoticeCount[kind]);
  DrawPlainText(g_counterText[kind], Display, Len12, 700, TextColour, text, 0, 0, 0, 0, 0);
}

void DrawNoticeIcon(int kind, int x, BYTE a) {
  const int w = Sizes.iconWidth;
  NoticePicture.DrawPart(Display, x, IconRowTop, w, 0, kind * w, 0, DRAW_OPACITY,
                         Min(a, NoticeFade[kind]));
  // A count that drops to 0 keeps its last number picture, so the number can fade out with its
  // badge.
  if (NoticeCount[kind] > 0) RenderCounter(kind);
  // Offsets are given for shift 0 and double with each step: 10 and 17 become 20 and 34 at shift
  // 1.
  const int badgeX = x + (10 << LayoutShift()), badgeY = IconRowTop + (17 << LayoutShift());
  // From 10 upwards the badge is taken from the right half of its picture.
  const int half = NoticeCount[kind] >= 10 ? BadgeWidth : 0;
  const BYTE textOpacity = Min(a, CounterFade[kind]);
  BadgePicture.DrawPart(Display, badgeX, badgeY, BadgeWidth, 0, half, 0, DRAW_OPACITY, textOpacity);
  const Surface& text = g_counterText[kind];
  const int width = NoticeCount[kind] >= 10 ? 2 * BadgeWidth : BadgeWidth;
  g_counterText[kind].DrawPart(Display, badgeX + (width - text.width) / 2,
                               badgeY + (BadgePicture.height - text.height) / 2, 0, 0, 0, 0,
                               DRAW_COLORKEY, textOpacity);
  if (NoticePressed[kind]) {
    PressedPicture.DrawPart(Display, x + (w - PressedPicture.width) / 2,
                            IconRowTop + (Sizes.iconHeight - PressedPicture.height) / 2, 0, 0, 0, 0,
                            DRAW_OPACITY, a);
  }
}

void DrawNoticeIcons(BYTE a) {
  if (Sizes.iconWidth <= 0) return;
  int x = FirstIconX;
  // Slots are filled from the right, highest kind first; kind 8 takes part only when ShowTask is
  // set.
  for (int kind = ShowTask ? 8 : 7; kind >= 0; --kind) {
    const bool counted = NoticeCount[kind] > 0;
    NoticeFade[kind] = Toward(NoticeFade[kind], counted, 8);
    CounterFade[kind] = Toward(CounterFade[kind], counted, 8);
    // An icon keeps its slot until it has faded out; then the icons to its left move up.
    if (!counted && NoticeFade[kind] == 0) continue;
    DrawNoticeIcon(kind, x, a);
    x -= NoticeIconStep();
  }
}

// ftopbar.png keeps its top and bottom halves; its middle row fills the height between them.
void DrawFullTopBar() {
  Surface& bar = FullTopBarPicture;
  if (bar.width == 0) return;
  const int x = (ScreenWidth - bar.width) / 2, half = bar.height / 2;
  // For a bar 20 high and a curtain of 100 the middle is 80. A curtain lower than the bar gets no
  // middle instead of a negative height.
  const int middle = std::max(CurtainHeight - 2 * half, 0);
  bar.DrawPart(Display, x, CurtainTop, 0, half, 0, 0, DRAW_OPACITY, 32);
  bar.DrawRowStretch(Display, x, CurtainTop + half, half, middle, 0, DRAW_OPACITY, 32);
  bar.DrawPart(Display, x, CurtainTop + half + middle, 0, bar.height - half, 0, half, DRAW_OPACITY,
               32);
}

// Mode 1 draws the scaled curtain at CurtainAlpha, mode 2 the full top bar at full opacity, and
// other values nothing.
void DrawTopCurtain() {
  if (TopCurtain == 1) {
    CurtainPicture.DrawPart(Display, 0, CurtainTop, 0, 0, 0, 0, DRAW_OPACITY, CurtainAlpha);
  } else if (TopCurtain == 2) {
    DrawFullTopBar();
  }
}

void LoadTrack() {
  if (LoadPicture(TrackPicture, u"sliden.png") && TrackPicture.width > 0) return;
  // Without a usable track picture a strip 202 pixels wide at shift 0 and one pixel high stands
  // in, so LoadGfx still has a track size to store.
  TrackPicture.Fill(Display, 202 << LayoutShift(), 1, 0, false, 0);
}

void LoadNotice() {
  // Nine icons side by side: narrower than nine pixels there is no icon to show.
  if (!LoadPicture(NoticePicture, u"notice.png") || NoticePicture.width < 9) {
    NoticePicture.Release(false);
  }
  // DrawNoticeIcon finds an icon at kind x iconWidth, so the picture must hold its icons in the
  // order of the kinds 0 to 8. A width of 288 gives icons of 32.
  Sizes.iconWidth = NoticePicture.width / 9;
  Sizes.iconHeight = NoticePicture.height;
  if (!LoadPicture(BadgePicture, u"RedCircle.png") || BadgePicture.width < 2) {
    BadgePicture.Release(false);
  }
  // The badge picture holds two images side by side, chosen by DrawNoticeIcon.
  BadgeWidth = BadgePicture.width / 2;
}

void LoadCurtains() {
  LoadPicture(TopBarPicture, u"topbar.png");
  if (TopCurtain == 2) LoadPicture(FullTopBarPicture, u"ftopbar.png");
  if (BottomCurtain && TopBarPicture.width != 0) {
    // One column is enough because drawing passes ScreenWidth as the width. The top bar picture
    // must be loaded before this.
    Surface::Scale(BottomCurtainPicture, Display, TopBarPicture, 1, 60 << LayoutShift(), false,
                   false);
  }
}

void ReadSignalStrength() {
  DWORD raw = 0;
  if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Signal Strength Raw",
                              &raw))) {
    // A failed read keeps the bars from the last successful one.
    return;
  }
  // Adding 5 before the division moves each threshold down: 95 gives 100 / 20 = 5 bars. A raw
  // value of 255 wraps to 4 and gives 0.
  SignalBars = int((raw + 5) % 256 / 20);
}

void LoadConnectionIcons() {
  if (!LoadPicture(ConnectionPicture, u"conicon.png") || ConnectionPicture.width < 7) {
    ConnectionPicture.Release(false);
  }
  ConnectionIconWidth = ConnectionPicture.width / 7;
}

bool ClockFileExists(LPCWSTR folder, LPCWSTR ending) {
  WCHAR name[64];
  _snwprintf(name, 64, u"%s%s", folder, ending);
  return GfxExists(name);
}

void MoveCreditLine() {
  const DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps around.
  const DWORD elapsed = now - LastCreditTick;
  LastCreditTick = now;
  const double unit = double(1 << LayoutShift());
  // Moves one unit per 60 ms, but at most one unit per call, so a long pause causes no jump. At
  // shift 1, 30 ms moves the line by one pixel.
  CreditLinePos -= elapsed > 60 ? unit : unit * elapsed / 60.0;
}

// The call screen's slider: the knob's second image rests in the middle, and the first one fades
// in over it towards the end that hangs up.
void DrawCallSlider(BYTE a) {
  TrackPicture.DrawPart(Display, TrackLeft, SliderRowTop, 0, 0, 0, 0, DRAW_OPACITY, 14);
  const BYTE labelOpacity = Min(a, LabelOpacity);
  const bool held = KnobGrabbed || KnobLatched;
  LeftLabel.Draw(0, 0, LabelSweepPos / kSweepStep, held, labelOpacity);
  RightLabel.Draw(0, 0, LabelSweepPos / kSweepStep, held, labelOpacity);
  UpdateCallLabelAlpha();
  KnobPicture.DrawPart(Display, KnobX, KnobTop, KnobWidth, 0, KnobWidth, 0, DRAW_OPACITY, a);
  const int span = KnobRightEnd - KnobMiddle;
  // For other calls the knob keeps its second image along the whole track.
  const bool crossFade = Slide2End || LastCallKind == CALL_OUTGOING;
  if (crossFade && KnobX > KnobMiddle && span > 0) {
    // A span of 64 with the knob 16 past the middle gives 8; the limit holds the value at 32
    // beyond the end.
    const BYTE over = BYTE(std::min((KnobX - KnobMiddle) * 32 / span, 32));
    KnobPicture.DrawPart(Display, KnobX, KnobTop, KnobWidth, 0, 0, 0, DRAW_OPACITY, over);
  }
}

// b dims only the background, a everything above it. The prompt comes last so that it covers the
// rest.
void DrawLockScreenFrame(BYTE a, BYTE b) {
  DrawBackground(b);
  DrawLockBody(a);
  DrawTopBar(a);
  DrawPrompt(a);
}

}  // namespace

// Accepts 223 pixels shifted by the resolution, or one less: 446 or 445 at shift 1.
bool SystemPictureWidthFits(LONG width, BYTE shift) {
  const LONG full = LONG(17 + 206) << shift;
  return width == full || width == full - 1;
}

// Returns 0 while a relock is pending or the display cannot draw. a is the opacity of the
// contents, b that of the background where the two differ.
BOOL DrawScreen(BYTE a, BYTE b) {
  if (RelockPending || !Display.CanDraw()) return 0;
  const BYTE state = ScreenState;
  if (IsPromptOverLock(state)) {
    DrawLockScreenFrame(a, b);
  } else if (state == SCREEN_INCOMING_CALL || state == SCREEN_OUTGOING_CALL) {
    DrawCallScreen(a);
    AdvanceFrameAnimations();
  } else if (state == SCREEN_VOLUME || state == SCREEN_VOLUME_IN_CALL) {
    DrawVolumeControl(a);
    AdvanceFrameAnimations();
  } else if (state == SCREEN_PIN || state == SCREEN_DIAL_PAD) {
    DrawPasswordPad(a, b);
    AdvanceFrameAnimations();
  } else if (state == SCREEN_BUSY_SMS_APP) {
    // The captured application screen is the prompt's background.
    DrawPrompt(a);
  } else if (state == SCREEN_SHUTDOWN) {
    DrawShutDown(a);
    AdvanceFrameAnimations();
  } else {
    // Other states have nothing to draw here, which is not a failure; the back buffer is not
    // presented.
    return 1;
  }
  // Asked again because the display may have stopped accepting drawing while the frame was built.
  if (!Display.CanDraw()) return 0;
  return Display.Present();
}

void DrawCallScreen(BYTE a) {
  // Without a caller picture the wallpaper stays dim behind the caller's lines.
  DrawBackground(CallerID == 1 || CallerID == 3 ? Min(a, 20) : a);
  if (BottomCurtain && BottomCurtainPicture.width != 0) {
    BottomCurtainPicture.Draw(Display, 0, SliderBandTop, 0, ScreenWidth, 0, DRAW_OPACITY,
                              CurtainAlpha);
  }
  DrawTopCurtain();
  DrawTopBar(a);
  if (LastCallKind == CALL_OUTGOING || IsAnswerSlider()) DrawCallSlider(a);
  // A latched knob freezes the label sweep where it is; otherwise the sweep restarts from 0 past
  // its end.
  if (KnobLatched) return;
  LabelSweepPos += kSweepStep;
  if (LabelSweepPos > kSweepEnd) LabelSweepPos = 0;
}

void DrawBackground(BYTE b) {
  Surface& wallpaper = WallpaperPicture();
  if (wallpaper.width == 0) {
    // Without a wallpaper the buffer must still be cleared, or the previous frame would show
    // through.
    Display.Clear(0);
    return;
  }
  wallpaper.CopyToBackBuffer(Display, b);
}

void DrawLockBody(BYTE a) {
  if (!SlideUpUnlock) DrawSliderBand(a);
  if (ShowWeather) {
    // Without the slider band the weather sits lower, by 36 pixels at shift 0 and 72 at shift 1.
    DrawWeather(WeatherTop + (SlideUpUnlock ? 36 << LayoutShift() : 0), Min(a, WeatherFade));
  }
  DrawNoticeIcons(a);
  DrawTopCurtain();
  DrawAppointments(a);
  if (CallBlockMode != 0) DrawLastCallBlock(a);
  DrawClockBlock(CurtainTop + (7 << LayoutShift()), Min(a, ClockFade));
  // Raised after the clock is drawn, so the first frame uses the starting value and full opacity
  // comes eight steps after 0.
  ClockFade = Toward(ClockFade, true, 8);
  if (!KnobLatched) UpdateRenderTimer();
  DrawCreditLine();
  DrawDateLine(DateX, DateTop, a);
  if (MusicPanelShown()) DrawMusicPanel(a);
}

void DrawCreditLine() {
  // At minus its own width the line has left the screen on the left; from then on it is neither
  // drawn nor moved.
  if (CreditLinePos <= -double(CreditLinePicture.width)) return;
  CreditLinePicture.DrawPart(Display, int(std::min(CreditLinePos, 0.0)), BottomTextY, 0, 0, 0, 0,
                             DRAW_COLORKEY, 25);
  MoveCreditLine();
}

// PromptZoom drives both size and opacity. It climbs by 6 per frame while a prompt state is active
// and falls by 6 once the state is back to SCREEN_LOCK.
void DrawPrompt(BYTE a) {
  const BYTE state = ScreenState;
  if (PromptZoom == 0 && state == SCREEN_LOCK) return;
  Surface& box = PromptBoxPicture();
  const BYTE z = PromptZoom, opacity = Min(a, z);
  // A fully open prompt is drawn unscaled, and so is a closing one, which only fades.
  if (z == 32 || state == SCREEN_LOCK || KnobLatched) {
    box.DrawPart(Display, PromptBoxX, PromptBoxY, 0, 0, 0, 0, DRAW_OPACITY, opacity);
  } else if (box.width != 0) {
    // The box grows past its size and settles back: at shift 0, zoom values 6, 12, 18, 24, 30 and
    // 32 enlarge it by 6, 12, 18, 24, 2 and 0 pixels.
    const int e = (1 << LayoutShift()) * (z < 25 ? z : 32 - z);
    if (Surface::Scale(g_promptScaled, Display, box, box.width + e, box.height + e, false, false)) {
      // Moving the box by half the growth keeps it centred.
      g_promptScaled.DrawPart(Display, PromptBoxX - e / 2, PromptBoxY - e / 2, 0, 0, 0, 0,
                              DRAW_OPACITY, opacity);
    }
  }
  if (state != SCREEN_LOCK) {
    PromptZoom = BYTE(std::min(z + 6, 32));
    return;
  }
  // The zoom byte runs down through 0 and wraps; outside 6..38 the prompt is gone.
  PromptZoom = BYTE(z - 6);
  // From 32 the zoom runs 26, 20, 14, 8, and the 2 after that ends the prompt. The pictures are
  // released only here because each closing frame still draws the box.
  if (PromptZoom < 6 || PromptZoom > 38) {
    PromptZoom = 0;
    ReleasePromptPictures();
    SetLockMode(0);
  }
}

// Counts the last-call block's opacity down and takes the block away once it falls below 0. With
// LastCallFadeStep 0 the count stands still and the block stays.
void DrawLastCallBlock(BYTE) {
  LastCallOpacity -= LastCallFadeStep;
  if (LastCallOpacity >= 0) return;
  CallBlockMode = 0;
  LastCallOpacity = 32;
  LastCallFadeStep = 0;
  LayoutTopBar();
  // The zero delay lets the message loop handle the reset after the frame, not in the middle of
  // drawing it.
  SetTimer(LockWindow, WM_ResetLastCall, 0, nullptr);
  ReleaseLastCallPictures();
}

void AdvanceFrameAnimations() {
  const DWORD now = GetTickCount();
  const DWORD elapsed = now - g_lastPulseTick;
  g_lastPulseTick = now;
  if (BatteryOnAC) {
    ChargingPulse += elapsed / 60.0;
    // A long gap between frames can overshoot by far; starting again at 3 keeps the pulse in
    // range.
    if (ChargingPulse > 45.0) ChargingPulse = 3.0;
  }
  if (ActiveSyncFlag) {
    // Cycles through 3 to 45 by one per frame, unlike the charging pulse, which follows elapsed
    // time.
    SyncCounter = SyncCounter >= 45 ? 3 : BYTE(SyncCounter + 1);
  } else if (SyncCounter != 29) {
    // After a sync the counter walks back to 29 one step per frame, from either side, instead of
    // jumping.
    SyncCounter = SyncCounter < 29 ? BYTE(SyncCounter + 1) : BYTE(SyncCounter - 1);
  }
}

bool FrameAnimating() {
  // A zoom of 0 counts as still, so a new prompt needs one frame drawn for another reason before
  // it keeps itself going.
  const bool promptZooming = PromptZoom != 0 && PromptZoom < 32;
  const bool creditScrolling = CreditLinePos > -double(CreditLinePicture.width);
  return ClockFade < 32 || promptZooming || creditScrolling || BatteryOnAC;
}

// Windows time formats use a capital H for 24-hour and a small h for 12-hour clocks.
bool IsHourFormat24() {
  for (const WCHAR* c = TimeFormat; *c; ++c) {
    if (*c == u'H') return true;
  }
  return false;
}

void LoadClock() {
  LogMessage(u"Load clock");
  // A clock folder with digit pictures takes the user's 12 or 24-hour form only if it also has
  // bg.png; otherwise ClockFormat stays as it was. Without digits the format depends on cs0.png.
  if (ClockFileExists(ClockPath, u"0.png")) {
    if (ClockFileExists(ClockPath, u"bg.png")) {
      wcscpy_s(ClockFormat, 20, IsHourFormat24() ? u"HH':'mm" : u"hh':'mm tt");
    }
  } else {
    wcscpy_s(ClockFormat, 20, ClockFileExists(ClockPath, u"cs0.png") ? u"Hmmss" : u"H':'mm");
  }
  LogMessage(u"Time Format:%s", ClockFormat);
  // An empty path marks the second clock as absent, so it must be settled before PrepareClock
  // runs.
  if (Clock2Path[0] && !ClockFileExists(Clock2Path, u"0.png")) Clock2Path[0] = 0;
  PrepareClock();
}

// Without a top bar picture or a positive height the curtain keeps its previous picture.
void ScaleCurtainPicture(int height) {
  if (TopBarPicture.width == 0 || height <= 0) return;
  Surface::Scale(CurtainPicture, Display, TopBarPicture, ScreenWidth, height, false, false);
}

bool LoadGfx() {
  LogMessage(u"Start loading gfx");
  LoadPicture(SystemPicture, u"system.png");
  // The width of system.png shows whether the graphics match the screen's resolution. The test
  // comes before the other pictures, so a mismatch or a missing file stops the loading here.
  if (!SystemPictureWidthFits(SystemPicture.width, LayoutShift())) {
    MessageBox(LockWindow, kWrongResolution, u"Varnel", MB_ICONINFORMATION | MB_SETFOREGROUND);
    return false;
  }
  DrawPlainText(CreditLinePicture, Display, Len13, 400, kCreditColour, kCreditText, 0, 0, 0, 0, 0);
  LoadCurtains();
  LoadPicture(PressedPicture, u"ppressed.png");
  LoadNotice();
  LoadPicture(TrianglePicture, u"triangle.png");
  LoadKnobPicture();
  LoadTrack();
  // Read after LoadTrack, so that the sizes also fit the substitute strip.
  Sizes.trackWidth = TrackPicture.width;
  Sizes.trackHeight = TrackPicture.height;
  BlackBrush.Create(Display.MakeColor(0, 0, 0));
  GreyBrush.Create(Display.MakeColor(230, 230, 230));
  RedBrush.Create(Display.MakeColor(255, 0, 0));
  ReadSignalStrength();
  LoadClock();
  LoadConnectionIcons();
  LogMessage(u"gfx loaded 0x%0X", GetTickCount());
  return true;
}
