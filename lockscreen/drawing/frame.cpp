/*
 * Composes the frame for the current screen state and loads the pictures it is made of. DrawScreen
 * picks the composition, whose layers go into the back buffer from the background forward, and
 * then presents it. Opacities run from 0 to 32. Several drawing functions also move their own
 * animation on after drawing, so fades and zooms advance with the number of frames drawn, and
 * FrameAnimating tells whether something still needs more of them. LoadGfx has to come first,
 * because drawing and hit testing use the picture sizes it stores.
 */
#include "lockscreen/drawing/frame.h"

#include <algorithm>

#include "graphics/blit.h"
#include "graphics/helpers.h"
#include "common/log.h"
#include "graphics/text.h"
#include "lockscreen/screens/call_screens.h"
#include "lockscreen/drawing/hit_test.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/screens/pin_keypad.h"
#include "lockscreen/screens/power_off.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/screens/volume_control.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/panels/weather.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/program/startup.h"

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

Screen Display;
FramePictures Pictures;
FrameState Frame;

namespace {

constexpr COLORREF kCreditColour = 0xC8C8C8;  // (200, 200, 200)
constexpr LPCWSTR kCreditText = u"Varnel v2.43 by Tolvane";
constexpr int kNoticeFadeStep = 8;
constexpr LPCWSTR kWrongResolution =
    u"You have installed the wrong resolution version of Varnel. Please reinstall the correct one.";

DWORD g_lastPulseTick = GetTickCount();

// Pictures of the notification counters, renewed when a count changes.
Surface g_promptScaled;

// The states drawn as the lock screen with a possible prompt on top. SCREEN_BUSY_SMS_APP is left
// out because its prompt stands over a capture of the application instead.
bool IsPromptOverLock(BYTE state) {
  return state == SCREEN_LOCK || state == SCREEN_BUSY_SMS_LOCK || state == SCREEN_REMINDER ||
         state == SCREEN_MESSAGE || state == SCREEN_MISSED_CALL || state == SCREEN_TASK ||
         state == SCREEN_APPOINTMENT;
}

BYTE Min(BYTE a, BYTE b) { return a < b ? a : b; }

// The sum and difference are computed as int and clamped before they are narrowed, so a BYTE
// cannot wrap: 30 up by 4 gives 32, and 2 down by 4 gives 0.
BYTE Toward(BYTE value, bool up, BYTE step) {
  if (up) return BYTE(std::min(value + step, 32));
  return BYTE(std::max(value - step, 0));
}

void GfxPath(LPCWSTR name, LPWSTR path) {
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", Program.ProgramFolder, name);
}

bool IsCorePicture(LPCWSTR name) {
  for (LPCWSTR core : ThemeCoreImages)
    if (_wcsicmp(core, name) == 0) return true;
  return false;
}

// A failed load leaves the picture released rather than holding an earlier image. Callers depend
// on this, since they test for a width of 0 instead of the result.
bool LoadPictureFile(Surface& picture, LPCWSTR path) {
  if (FileExists(path) && picture.LoadFile(Display, path, 0, 0, 0)) return true;
  picture.Release(false);
  return false;
}

bool GfxExists(LPCWSTR name) {
  WCHAR path[MAX_PATH];
  GfxPath(name, path);
  return FileExists(path) != 0;
}

void DrawSliderBand(BYTE a) {
  if (Settings.BottomCurtain && Pictures.BottomCurtainPicture.width != 0) {
    Pictures.BottomCurtainPicture.Draw(Display, 0, Layout.SliderBandTop, 0, Layout.ScreenWidth, 0,
                                       DRAW_OPACITY, Settings.CurtainAlpha);
  }
  // The track keeps its own faint opacity, 14 of 32, whatever the opacity of the body.
  Pictures.TrackPicture.DrawPart(Display, Layout.TrackLeft, Layout.SliderRowTop, 0, 0, 0, 0,
                                 DRAW_OPACITY, 14);
  // The lowest of the three limits wins, so a label is never brighter than the body around it.
  const BYTE labelOpacity = Min(Min(a, Slider.LabelFade), Slider.LabelOpacity);
  // The labels count as sweeping until the count reaches 6 or the position reaches the end. FlyOut
  // uses the second condition: it sets the position to kSweepPastEnd, so its frames draw the
  // labels as held.
  const bool sweeping = State.LabelSweepCount < 6 && Slider.LabelSweepPos < kSweepPastEnd;
  const bool held = Input.KnobGrabbed || !sweeping;
  SliderImages.LeftLabel.Draw(0, 0, Slider.LabelSweepPos / kSweepStep, held, labelOpacity);
  SliderImages.RightLabel.Draw(0, 0, Slider.LabelSweepPos / kSweepStep, held, labelOpacity);
  UpdateLabelAlpha();
  // In this mode the knob has two images. The second, one knob width into the picture, is drawn as
  // the base, and the first fades in over it as the knob moves right of the middle.
  if (Settings.SliderPosition && State.CallBlockMode == 2) {
    SliderImages.KnobPicture.DrawPart(Display, Slider.KnobX, Layout.KnobTop, Slider.KnobWidth, 0,
                                      Slider.KnobWidth, 0, DRAW_OPACITY, a);
    const int span = Layout.KnobRightEnd - Layout.KnobMiddle;
    if (Slider.KnobX > Layout.KnobMiddle && span > 0) {
      // The distance past the middle is scaled to 0..32: with a span of 100 pixels, a knob 50 past
      // the middle gets 16. The test above keeps out a zero span, which would divide by zero.
      const BYTE over = BYTE(std::min((Slider.KnobX - Layout.KnobMiddle) * 32 / span, 32));
      SliderImages.KnobPicture.DrawPart(Display, Slider.KnobX, Layout.KnobTop, Slider.KnobWidth, 0,
                                        0, 0, DRAW_OPACITY, over);
    }
  } else {
    SliderImages.KnobPicture.DrawPart(Display, Slider.KnobX, Layout.KnobTop, Slider.KnobWidth, 0, 0,
                                      0, DRAW_OPACITY, Min(a, Slider.LabelFade));
  }
  // Raised after drawing, so this frame still used the old value. From 0 the labels need eight
  // frames to reach 32.
  Slider.LabelFade = Toward(Slider.LabelFade, true, 4);
}

// One frame of the fades of `kind`: in while it has a count (the icon to 24 unless it stands
// higher, the count to 32), out while it has none.
void StepNoticeFades(int kind) {
  BYTE& icon = Frame.NoticeFade[kind];
  BYTE& count = Frame.CounterFade[kind];
  // From 0 the icon takes three frames to reach 24 and the count takes four to reach 32. Going
  // out, both lose 8 a frame and stop at 0.
  if (Notices.NotifyCount[kind] != 0) {
    if (icon < kNoticeIconFade) icon = BYTE(std::min(icon + kNoticeFadeStep, int(kNoticeIconFade)));
    count = BYTE(std::min(count + kNoticeFadeStep, 32));
  } else {
    icon = BYTE(std::max(icon - kNoticeFadeStep, 0));
    count = BYTE(std::max(count - kNoticeFadeStep, 0));
  }
}

// Some icon of the row still fading in or out: frames must go on.
bool NoticesFading() {
  for (int kind = LastNoticeKind(); kind >= 0; --kind) {
    const BYTE icon = Frame.NoticeFade[kind], count = Frame.CounterFade[kind];
    // These are the resting values of StepNoticeFades. If the two disagreed, frames would stop in
    // the middle of a fade or be asked for without end.
    const bool fading = Notices.NotifyCount[kind] != 0 ? icon < kNoticeIconFade || count < 32
                                                       : icon > 0 || count > 0;
    if (fading) return true;
  }
  return false;
}

void DrawNoticeIcon(int kind, int x, BYTE a) {
  const int w = Sizes.iconWidth;
  // The icons lie side by side in one picture in the order of their kinds, so kind 3 with 30-pixel
  // icons starts at source column 90.
  Pictures.NoticePicture.DrawPart(Display, x, Layout.IconRowTop, w, 0, kind * w, 0, DRAW_OPACITY,
                                  Min(a, Frame.NoticeFade[kind]));
  const int badgeX = x + (10 << LayoutShift()), badgeY = Layout.IconRowTop + (17 << LayoutShift());
  // RedCircle.png: the circle of one digit, then the wider one of two and more.
  const int circle = Notices.NotifyCount[kind] >= 10 ? Frame.BadgeWidth : 0;
  const BYTE textOpacity = Min(a, Frame.CounterFade[kind]);
  Pictures.BadgePicture.DrawPart(Display, badgeX, badgeY, Frame.BadgeWidth, 0, circle, 0,
                                 DRAW_OPACITY, textOpacity);
  // The count is centred on the badge by their difference in size, so pictures of one digit and of
  // several both fit without offsets of their own.
  Surface& text = Notices.CountPicture[kind];
  text.DrawPart(Display, badgeX + (Frame.BadgeWidth - text.width) / 2,
                badgeY + (Pictures.BadgePicture.height - text.height) / 2, 0, 0, 0, 0,
                DRAW_COLORKEY, textOpacity);
  if (Pressed.NoticePressed[kind]) {
    Pictures.PressedPicture.DrawPart(
        Display, x + (w - Pictures.PressedPicture.width) / 2,
        Layout.IconRowTop + (Sizes.iconHeight - Pictures.PressedPicture.height) / 2, 0, 0, 0, 0,
        DRAW_OPACITY, a);
  }
}

void DrawNoticeIcons(BYTE a) {
  // A width of 0 means that notice.png gave no usable icons, and the whole row is skipped.
  if (Sizes.iconWidth <= 0) return;
  int x = Layout.FirstIconX;
  for (int kind = LastNoticeKind(); kind >= 0; --kind) {
    // Stepped before the test below, so a kind that has just received its first count already
    // stands at 8 and is drawn in this frame. A kind whose count has gone keeps its slot until its
    // icon has faded to 0; then the icons to its left close up.
    StepNoticeFades(kind);
    if (Notices.NotifyCount[kind] == 0 && Frame.NoticeFade[kind] == 0) continue;
    DrawNoticeIcon(kind, x, a);
    x -= NoticeIconStep();
  }
}

// ftopbar.png keeps its top and bottom halves; its middle row fills the height between them.
void DrawFullTopBar() {
  Surface& bar = Pictures.FullTopBarPicture;
  if (bar.width == 0) return;
  const int x = (Layout.ScreenWidth - bar.width) / 2, half = bar.height / 2;
  // A bar 40 high on a curtain of 100 keeps 20 rows at each end and repeats its middle row over
  // the 60 between. On a curtain lower than both halves the middle is 0, not negative.
  const int middle = std::max(Layout.CurtainHeight - 2 * half, 0);
  bar.DrawPart(Display, x, Layout.CurtainTop, 0, half, 0, 0, DRAW_OPACITY, 32);
  bar.DrawRowStretch(Display, x, Layout.CurtainTop + half, half, middle, 0, DRAW_OPACITY, 32);
  bar.DrawPart(Display, x, Layout.CurtainTop + half + middle, 0, bar.height - half, 0, half,
               DRAW_OPACITY, 32);
}

void DrawTopCurtain() {
  // Mode 1 draws the rescaled curtain at the user's opacity, mode 2 the full bar at 32. Other
  // values draw no curtain.
  if (Settings.TopCurtain == 1) {
    Pictures.CurtainPicture.DrawPart(Display, 0, Layout.CurtainTop, 0, 0, 0, 0, DRAW_OPACITY,
                                     Settings.CurtainAlpha);
  } else if (Settings.TopCurtain == 2) {
    DrawFullTopBar();
  }
}

void LoadTrack() {
  if (LoadPicture(Pictures.TrackPicture, u"sliden.png") && Pictures.TrackPicture.width > 0) return;
  // Stands in for a track that could not be loaded, so that the sizes LoadGfx takes from this
  // picture are not zero. With a shift of 1 the strip is 404 pixels wide and one high.
  Pictures.TrackPicture.Fill(Display, 202 << LayoutShift(), 1, 0, false, 0);
}

void LoadNotice() {
  // Nine icons side by side: narrower than nine pixels there is no icon to show.
  if (!LoadPicture(Pictures.NoticePicture, u"notice.png") || Pictures.NoticePicture.width < 9) {
    Pictures.NoticePicture.Release(false);
  }
  // A released picture gives a width of 0 here, which turns off both the drawing of the row and
  // its hit test in NoticeIconAt.
  Sizes.iconWidth = Pictures.NoticePicture.width / 9;
  Sizes.iconHeight = Pictures.NoticePicture.height;
  if (!LoadPicture(Pictures.BadgePicture, u"RedCircle.png") || Pictures.BadgePicture.width < 2) {
    Pictures.BadgePicture.Release(false);
  }
  Frame.BadgeWidth = Pictures.BadgePicture.width / 2;
}

void LoadCurtains() {
  LoadPicture(Pictures.TopBarPicture, u"topbar.png");
  if (Settings.TopCurtain == 2) LoadPicture(Pictures.FullTopBarPicture, u"ftopbar.png");
  // Made from topbar.png, so it has to follow that load. The result is one pixel wide, and drawing
  // stretches it across the screen.
  if (Settings.BottomCurtain && Pictures.TopBarPicture.width != 0) {
    Surface::Scale(Pictures.BottomCurtainPicture, Display, Pictures.TopBarPicture, 1,
                   60 << LayoutShift(), false, false);
  }
}

void ReadSignalStrength() {
  DWORD raw = 0;
  if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Signal Strength Raw",
                              &raw))) {
    // A failed read keeps the bars as they were.
    return;
  }
  // The sum is reduced to its low byte before the division: a raw value of 75 gives 80 / 20 = 4,
  // while 251 wraps to 0.
  StatusBar.SignalBars = BYTE((raw + 5) % 256 / 20);
}

void LoadConnectionIcons() {
  // The picture holds seven icons side by side. One narrower than seven pixels would give icons of
  // width 0, so it is dropped like a missing one.
  if (!LoadPicture(Pictures.ConnectionPicture, u"conicon.png") ||
      Pictures.ConnectionPicture.width < 7) {
    Pictures.ConnectionPicture.Release(false);
  }
  Frame.ConnectionIconWidth = Pictures.ConnectionPicture.width / 7;
}

void MoveCreditLine() {
  const DWORD now = GetTickCount();
  const DWORD elapsed = now - Frame.LastCreditTick;
  Frame.LastCreditTick = now;
  const double unit = double(1 << LayoutShift());
  // One unit, a pixel at shift 0, takes 60 ms, and shorter frames move by their share: 30 ms at
  // shift 1 is one pixel. The cap of one unit per frame keeps the line from jumping after a pause
  // in drawing.
  Frame.CreditLinePos -= elapsed > 60 ? unit : unit * elapsed / 60.0;
}

// The call screen's slider: the knob's second image rests in the middle, and the first one fades
// in over it towards the end that hangs up.
void DrawCallSlider(BYTE a) {
  Pictures.TrackPicture.DrawPart(Display, Layout.TrackLeft, Layout.SliderRowTop, 0, 0, 0, 0,
                                 DRAW_OPACITY, 14);
  const BYTE labelOpacity = Min(a, Slider.LabelOpacity);
  const bool held = Input.KnobGrabbed || Input.KnobLatched;
  SliderImages.LeftLabel.Draw(0, 0, Slider.LabelSweepPos / kSweepStep, held, labelOpacity);
  SliderImages.RightLabel.Draw(0, 0, Slider.LabelSweepPos / kSweepStep, held, labelOpacity);
  UpdateCallLabelAlpha();
  SliderImages.KnobPicture.DrawPart(Display, Slider.KnobX, Layout.KnobTop, Slider.KnobWidth, 0,
                                    Slider.KnobWidth, 0, DRAW_OPACITY, a);
  const int span = Layout.KnobRightEnd - Layout.KnobMiddle;
  // Without the cross-fade the knob keeps its second image all along the track.
  const bool crossFade = Settings.Slide2End || State.LastCallKind == CALL_OUTGOING;
  if (crossFade && Slider.KnobX > Layout.KnobMiddle && span > 0) {
    const BYTE over = BYTE(std::min((Slider.KnobX - Layout.KnobMiddle) * 32 / span, 32));
    SliderImages.KnobPicture.DrawPart(Display, Slider.KnobX, Layout.KnobTop, Slider.KnobWidth, 0, 0,
                                      0, DRAW_OPACITY, over);
  }
}

// The order is the stacking: the prompt comes last so that it covers the body and the status bar.
void DrawLockScreenFrame(BYTE a, BYTE b) {
  DrawBackground(b);
  DrawLockBody(a);
  DrawTopBar(a);
  DrawPrompt(a);
}

}  // namespace

void ThemePath(LPCWSTR name, LPWSTR path) { GfxPath(name, path); }
bool ThemeFileExists(LPCWSTR name) { return GfxExists(name); }

void ColumnPicture(Surface& out, const Surface& source, int height) {
  Surface column;
  if (source.width == 0 || height <= 0 ||
      !Surface::Crop(column, source, 1, int(source.height), 0, 0, 0) ||
      !Surface::Scale(out, Display, column, 1, height, false, false)) {
    out.Release(false);
  }
}

// The screen must be drawn and unlocked whatever the theme holds.
bool LoadPicture(Surface& picture, LPCWSTR name) {
  WCHAR path[MAX_PATH];
  GfxPath(name, path);
  // Asked before loading, to tell a file that is absent from one that is damaged. An absent
  // optional picture ends here as a plain false, while a damaged one goes on to the default theme
  // even if it is optional.
  const bool there = FileExists(path) != 0;
  if (LoadPictureFile(picture, path)) return true;
  if (!there && !IsCorePicture(name)) return false;
  return LoadDefaultThemePicture(picture, name);
}

bool LoadDefaultThemePicture(Surface& picture, LPCWSTR name) {
  WCHAR path[MAX_PATH];
  DefaultThemePath(name, path);
  if (!LoadPictureFile(picture, path)) return false;
  LogMessage(u"%s from the default theme", name);
  return true;
}

bool ThemePicturePath(LPCWSTR name, LPWSTR path) {
  GfxPath(name, path);
  return FileExists(path) != 0;
}

void DrawCurtainAndTopBar(BYTE a) {
  DrawTopCurtain();
  DrawTopBar(a);
}

bool SystemPictureWidthFits(LONG width, BYTE shift) {
  const LONG full = LONG(17 + 206) << shift;
  // A shift of 1 accepts 446 and 445. A picture that failed to load has width 0 and is refused by
  // the same test.
  return width == full || width == full - 1;
}

BOOL DrawScreen(BYTE a, BYTE b) {
  if (Unlocking.RelockPending || !Display.CanDraw()) return 0;
  const BYTE state = State.ScreenState;
  if (IsPromptOverLock(state)) {
    DrawLockScreenFrame(a, b);
  } else if (state == SCREEN_INCOMING_CALL || state == SCREEN_OUTGOING_CALL) {
    DrawCallScreen(a);
    AdvanceFrameAnimations();
  } else if (state == SCREEN_VOLUME || state == SCREEN_VOLUME_IN_CALL) {
    if (state == SCREEN_VOLUME)
      DrawVolumeControl(a);
    else
      DrawInCallVolume(a);
    AdvanceFrameAnimations();
  } else if (state == SCREEN_PIN || state == SCREEN_DIAL_PAD) {
    DrawPadFrame(a, b);
    AdvanceFrameAnimations();
  } else if (state == SCREEN_BUSY_SMS_APP) {
    // The darkened capture of the application is the prompt's background.
    WallpaperPicture().CopyToBackBuffer(Display, 32);
    DrawPrompt(a);
  } else if (state == SCREEN_SHUTDOWN) {
    DrawShutDownScreen(a);
    AdvanceFrameAnimations();
  } else {
    // A state with no composition here counts as done: nothing is drawn or presented.
    return 1;
  }
  // Tested a second time so that a frame is dropped if the display stopped being drawable while it
  // was composed.
  if (!Display.CanDraw()) return 0;
  return Display.Present();
}

void DrawCallScreen(BYTE a) {
  // Layout 3, and 1 without a caller picture, keep the wallpaper dim behind the caller's lines;
  // layout 1 with a picture shows it on black.
  const bool picture = CallImages.CallerPicture.width != 0;
  if (Settings.CallerID == 1 && picture)
    Display.Clear(0);
  else
    DrawBackground(Settings.CallerID == 3 || Settings.CallerID == 1 ? Min(a, 20) : a);
  if (Settings.BottomCurtain && Pictures.BottomCurtainPicture.width != 0) {
    // The curtain is placed by its own height up from the bottom edge, then moved by the call
    // screen's shift, so a taller picture begins higher.
    const int top =
        Layout.ScreenHeight - int(Pictures.BottomCurtainPicture.height) + CallScreen.LowerShift;
    Pictures.BottomCurtainPicture.Draw(Display, 0, top, 0, Layout.ScreenWidth, 0, DRAW_OPACITY,
                                       Settings.CurtainAlpha);
  }
  DrawTopCurtain();
  DrawCallerRows(a);
  DrawTopBar(a);
  // The same condition has to hold in the pen tests: outgoing calls and the answer slider test the
  // knob there, other calls the buttons.
  if (State.LastCallKind == CALL_OUTGOING || IsAnswerSlider())
    DrawCallSlider(a);
  else
    DrawCallButtons(a);
  // A latched knob freezes the sweep. Otherwise it moves one step per frame and starts over once
  // past its end, with no limit on the number of passes.
  if (Input.KnobLatched) return;
  Slider.LabelSweepPos += kSweepStep;
  if (Slider.LabelSweepPos > kSweepEnd) Slider.LabelSweepPos = 0;
}

void DrawBackground(BYTE b) {
  // The charging screen replaces the wallpaper, and the rest of the frame is drawn over it as
  // usual.
  if (ChargingScreenShown()) {
    DrawChargingScreen(b);
    return;
  }
  DrawWallpaper(b);
}

// The order matters where blocks overlap: the curtain is drawn over the notice icons, and the
// appointments, clock, date and music panel come after it so that it does not cover them.
void DrawLockBody(BYTE a) {
  if (!Settings.SlideUpUnlock) DrawSliderBand(a);
  if (Settings.ShowWeather) {
    // With no slider band to make room for, the weather moves down by 36 shifted, 72 pixels at a
    // shift of 1.
    DrawWeather(Layout.WeatherTop + (Settings.SlideUpUnlock ? 36 << LayoutShift() : 0), a);
  }
  DrawNoticeIcons(a);
  DrawTopCurtain();
  DrawAppointments(a);
  if (State.CallBlockMode != 0) DrawLastCallBlock(a);
  DrawClockBlock(Layout.CurtainTop + (7 << LayoutShift()), Min(a, Frame.ClockFade));
  // The clock has a fade of its own, limited by the body's. From 0 it reaches 32 in four drawn
  // frames.
  Frame.ClockFade = Toward(Frame.ClockFade, true, 8);
  DrawAlarmLine(a);
  if (!Input.KnobLatched) UpdateRenderTimer();
  DrawOwnerLine(a);
  DrawCreditLine();
  DrawDatePicture(Layout.DateX, Layout.DateTop, a);
  if (MusicPanelShown()) DrawMusicPanel(a);
}

void DrawCreditLine() {
  // The position starts at 100 and is drawn no further right than 0, so the line first rests at
  // the left edge, about 6 seconds at shift 0 if frames keep coming. It then scrolls off to the
  // left, and once its whole width is out it is neither drawn nor moved again.
  if (Frame.CreditLinePos <= -double(Pictures.CreditLinePicture.width)) return;
  Pictures.CreditLinePicture.DrawPart(Display, int(std::min(Frame.CreditLinePos, 0.0)),
                                      Layout.BottomTextY, 0, 0, 0, 0, DRAW_COLORKEY, 25);
  MoveCreditLine();
}

void DrawPrompt(BYTE a) {
  const BYTE state = State.ScreenState;
  if (Frame.PromptZoom == 0 && state == SCREEN_LOCK) return;
  Surface& box = PromptBoxPicture();
  // The zoom serves as both opacity and size. While a prompt is open it climbs 6 a frame, through
  // 6, 12, 18, 24 and 30 to 32; back on the lock screen it falls by the same step.
  const BYTE z = Frame.PromptZoom, opacity = Min(a, z);
  // An open prompt, a closing one and one under a latched knob are drawn at normal size, so
  // closing only fades and never shrinks the box.
  if (z == 32 || state == SCREEN_LOCK || Input.KnobLatched) {
    box.DrawPart(Display, Layout.PromptBoxX, Layout.PromptBoxY, 0, 0, 0, 0, DRAW_OPACITY, opacity);
    DrawPromptDecorations(opacity);
  } else if (box.width != 0) {
    // The box grows beyond its size and then settles: at shift 0 it is 24 pixels larger at zoom
    // 24, 2 larger at 30 and exact at 32. Half of the extra goes to each side, which keeps it
    // centred.
    const int e = (1 << LayoutShift()) * (z < 25 ? z : 32 - z);
    if (Surface::Scale(g_promptScaled, Display, box, box.width + e, box.height + e, false, false)) {
      g_promptScaled.DrawPart(Display, Layout.PromptBoxX - e / 2, Layout.PromptBoxY - e / 2, 0, 0,
                              0, 0, DRAW_OPACITY, opacity);
    }
  }
  if (state != SCREEN_LOCK) {
    Frame.PromptZoom = BYTE(std::min(z + 6, 32));
    return;
  }
  // The zoom byte runs down through 0 and wraps; outside 6..38 the prompt is gone.
  Frame.PromptZoom = BYTE(z - 6);
  // From 32 the values are 26, 20, 14, 8 and then 2, which ends the prompt. A start below 6 wraps
  // instead, 3 becoming 253, and the upper limit catches that. The pictures are released only now
  // because the closing frames still draw them.
  if (Frame.PromptZoom < 6 || Frame.PromptZoom > 38) {
    Frame.PromptZoom = 0;
    ReleasePromptPictures();
    SetLockMode(0);
  }
}

void DrawLastCallBlock(BYTE a) {
  DrawLastCallRows(a);
  Frame.LastCallOpacity -= Frame.LastCallFadeStep;
  // The opacity is signed so that it can pass 0, which is the signal to remove the block. At a
  // step of 2 it goes from 32 to -2 in 17 frames; at a step of 0 the block stays. The values are
  // then reset for the next call.
  if (Frame.LastCallOpacity >= 0) return;
  State.CallBlockMode = 0;
  Frame.LastCallOpacity = 32;
  Frame.LastCallFadeStep = 0;
  LayoutTopBar();
  SetLockTimer(LockTimer::WM_ResetLastCall, 0);
  ReleaseLastCallPictures();
}

// Passes on the milliseconds since the previous call, so the pulses can keep their speed when
// frames come unevenly. The unsigned subtraction survives a wrap of the tick counter.
void AdvanceFrameAnimations() {
  const DWORD now = GetTickCount();
  const DWORD elapsed = now - g_lastPulseTick;
  g_lastPulseTick = now;
  AdvanceStatusPulses(elapsed);
}

bool FrameAnimating() {
  // A prompt resting fully open at 32 needs no frames, and neither does an absent one at 0. A new
  // prompt therefore does not count as moving until its first frame has been drawn.
  const bool promptZooming = Frame.PromptZoom != 0 && Frame.PromptZoom < 32;
  const bool creditScrolling = Frame.CreditLinePos > -double(Pictures.CreditLinePicture.width);
  return Frame.ClockFade < 32 || promptZooming || creditScrolling || OnExternalPower() ||
         ChargingScreenShown() || WeatherFading() || NoticesFading();
}

void ScaleCurtainPicture(int height) {
  // Without a source or a height the previous curtain picture is kept. The source is topbar.png,
  // so LoadCurtains has to run before this can have an effect.
  if (Pictures.TopBarPicture.width == 0 || height <= 0) return;
  Surface::Scale(Pictures.CurtainPicture, Display, Pictures.TopBarPicture, Layout.ScreenWidth,
                 height, false, false);
}

void DefaultThemePath(LPCWSTR name, LPWSTR path) {
  _snwprintf(path, MAX_PATH, u"%s\\%s\\gfx\\%s", Program.ProgramFolder, DefaultThemeFolder, name);
}

namespace {

// system.png of the theme; one of another resolution is refused, unless a PIN is set: the lock
// must hold, and the default theme's stands in.
bool LoadSystemPicture() {
  // The result can be ignored because a missing picture fails the width test too.
  LoadPicture(Pictures.SystemPicture, u"system.png");
  if (SystemPictureWidthFits(Pictures.SystemPicture.width, LayoutShift())) return true;
  if (!StartupFaultKeepsLock(kWrongResolution, MB_ICONINFORMATION | MB_SETFOREGROUND)) return false;
  // The default theme's copy has to pass the same width test, since it may also belong to another
  // resolution.
  return LoadDefaultThemePicture(Pictures.SystemPicture, u"system.png") &&
         SystemPictureWidthFits(Pictures.SystemPicture.width, LayoutShift());
}

}  // namespace

bool LoadGfx() {
  DebugLog(u"Start loading gfx");
  // The one load that can fail the whole function, so it comes before the other work. The pictures
  // below may be missing, and their users check the width or have a substitute.
  if (!LoadSystemPicture()) return false;
  DrawPlainText(Pictures.CreditLinePicture, Display, Lengths.SmallText, 400, kCreditColour,
                kCreditText, 0, 0, 0, 0, 0);
  LoadCurtains();
  LoadPicture(Pictures.PressedPicture, u"ppressed.png");
  LoadNotice();
  LoadPicture(Pictures.TrianglePicture, u"triangle.png");
  LoadKnobPicture();
  LoadTrack();
  // Taken after LoadTrack, so they describe either the theme's track or its substitute.
  Sizes.trackWidth = Pictures.TrackPicture.width;
  Sizes.trackHeight = Pictures.TrackPicture.height;
  Pictures.BlackBrush.Create(Display.MakeColor(0, 0, 0));
  Pictures.GreyBrush.Create(Display.MakeColor(230, 230, 230));
  Pictures.RedBrush.Create(Display.MakeColor(255, 0, 0));
  ReadSignalStrength();
  LoadClock();
  LoadConnectionIcons();
  if (Settings.ShowBattery == 2) LoadBatteryImages();
  DebugLog(u"gfx loaded 0x%0X", GetTickCount());
  return true;
}
