/*
 * Works out where the parts of the lock screen go, from the screen's size, the picture sizes in
 * Sizes, the settings and the current state, and keeps the results in Layout. Base lengths are
 * scaled by a left shift chosen for the resolution. CalcLayout follows a rotation first and then
 * places slider, icons and panels, as later steps read earlier results; LayoutTopBar stacks the
 * upper group under DateTop and so comes after it. The group functions copy the vertical positions
 * out and back, or recompute them.
 */
#include "lockscreen/drawing/layout.h"

#include <algorithm>

#include "graphics/helpers.h"
#include "common/log.h"
#include "graphics/resolution.h"
#include "lockscreen/screens/call_screens.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/program/startup.h"

ShiftedLengths Lengths;
LockLayout Layout;
LayoutSizes Sizes;

namespace {

BYTE g_shift;

// Computed with the program's other static values, before WinMain.
const bool g_lengthsSet = (SetLayoutShift(ResolutionShift), true);

// Doubles the base for each step of the shift: 60 becomes 120 at shift 1 and 240 at shift 2.
int Shifted(int base) { return base << g_shift; }

bool IsPortrait(BYTE orientation) { return orientation == 0 || orientation == 2; }
bool IsLandscape(BYTE orientation) { return orientation == 1 || orientation == 4; }

// A turn between the portrait pair and the landscape pair exchanges the screen's sides. With
// IgnoreScreenRotation the back end turns the picture instead; the sizes keep their orientation.
void FollowOrientation() {
  const BYTE now = GetScreenAngle(false);
  if (Layout.LayoutOrientation == kOrientationUnset)
    Layout.LayoutOrientation = Program.ScreenOrientation;
  DebugLog(u"PA %d CA %d", int(Layout.LayoutOrientation), int(now));
  DebugLog(u"width %d, height %d", Layout.ScreenWidth, Layout.ScreenHeight);
  if (Settings.IgnoreScreenRotation || now == Layout.LayoutOrientation) return;
  // Going from 0 to 1 makes 240 x 320 into 320 x 240, while 0 to 2 keeps the sides. The new
  // orientation is stored below, so the next call does not swap them again.
  const bool pairChanged = (IsPortrait(Layout.LayoutOrientation) && IsLandscape(now)) ||
                           (IsLandscape(Layout.LayoutOrientation) && IsPortrait(now));
  if (pairChanged) std::swap(Layout.ScreenWidth, Layout.ScreenHeight);
  Layout.LayoutOrientation = now;
}

// The row is centred in the band and the knob in the row, so SliderRowTop must be set before
// KnobTop and LabelCentreY. With h 320, band 60, a track 40 high and a knob 36 high, the tops are
// 260, 270 and 272.
void PlaceSlider(int w, int h, int band) {
  Layout.SliderBandTop = h - band;
  Layout.SliderRowTop = State.ScreenState == SCREEN_SHUTDOWN
                            ? Lengths.Margin + Lengths.SmallText
                            : h - band + (band - Sizes.trackHeight) / 2;
  Layout.TrackLeft = (w - Sizes.trackWidth) / 2;
  Layout.KnobLeftEnd = w / 2 - Shifted(100);
  Layout.KnobRightEnd = Layout.KnobLeftEnd + Shifted(152);
  PlaceKnobMiddle();
  Layout.KnobTop = Layout.SliderRowTop + (Sizes.trackHeight - Sizes.knobHeight) / 2;
  Slider.KnobX = KnobRestForLayout();
  Layout.LabelCentreY = Layout.SliderRowTop + Sizes.trackHeight / 2;
  // Half of the track the knob leaves free. With w 240, a track of 200 and a knob of 50, r is 75:
  // the paired labels centre at 57 and 183, equally far from the screen's edges, and the single
  // one at 145, midway along the track right of a knob at its left end.
  const int r = (Sizes.trackWidth - Slider.KnobWidth) / 2;
  Layout.LeftLabelX = Layout.TrackLeft + r / 2;
  Layout.RightLabelPairX = w - r / 2 - Layout.TrackLeft;
  Layout.RightLabelSingleX = Layout.TrackLeft + Slider.KnobWidth + r;
  Layout.CallMarkerX = Layout.TrackLeft + Shifted(70);
  Layout.CallMarkerY = Layout.SliderRowTop + Shifted(10);
}

void PlaceIcons(int w, int h, int band) {
  if (Sizes.iconHeight == 0) {
    // Without an icon height the row collapses to the screen's bottom edge, and IconRowBottom with
    // it.
    Layout.IconRowTop = h;
  } else {
    Layout.IconRowTop = h - band - Sizes.iconHeight + (Settings.SlideUpUnlock ? Shifted(36) : 0);
  }
  Layout.IconRowBottom = Layout.IconRowTop + Sizes.iconHeight * 3 / 2;
  Layout.FirstIconX = w - Shifted(30);
}

void PlacePanels(int w, int h) {
  Layout.BottomTextY = h - Lengths.SmallText;
  Layout.RightColumnX[0] = w - Shifted(21);
  Layout.RightColumnX[1] = w - Shifted(18);
  Layout.RightColumnX[2] = w / 2 - Shifted(4);
  LayoutMusicPanel();
  Layout.DateTop = Sizes.clockHeight + Shifted(28);
  PlaceWeather();
  LayoutChargingPicture();
  Layout.KeypadBottomRowTop = h - Sizes.keyHeight;
  Layout.OwnerX = w - Sizes.ownerWidth;
  Layout.OwnerY = h - Sizes.ownerHeight;
  PlacePromptBox();
}

}  // namespace

// Only the lengths and CurtainTop change here; the other positions keep the old scale until
// CalcLayout and LayoutTopBar run again.
void SetLayoutShift(BYTE shift) {
  g_shift = shift;
  Lengths.TopBar = Shifted(132);
  Lengths.ClockBlock = Shifted(140);
  Lengths.Margin = Shifted(16);
  Lengths.Pixel = Shifted(1);
  Lengths.SpringStep = Shifted(32);
  Lengths.DpadStep = Shifted(24);
  Lengths.TopBarGap = Shifted(8);
  Lengths.AlarmIcon = Shifted(11);
  Lengths.SmallText = Shifted(13);
  Lengths.CounterText = Shifted(12);
  Lengths.CallerText = Shifted(18);
  Lengths.CallSpacing = Shifted(22);
  Layout.CurtainTop = Lengths.Margin;
}

BYTE LayoutShift() { return g_shift; }

// Needs SliderRowTop. The box is centred unless that would cover the slider row: with h 320, a box
// 200 high and the row at 230, the centre gives 60 but the limit gives 30, so 30 is taken.
void PlacePromptBox() {
  const int w = Layout.ScreenWidth, h = Layout.ScreenHeight;
  Layout.PromptBoxX = (w - Sizes.promptBoxWidth) / 2;
  Layout.PromptBoxY =
      std::min((h - Sizes.promptBoxHeight) / 2, Layout.SliderRowTop - Sizes.promptBoxHeight);
  // Two thirds of the icon's width lie on the box and one third sticks out past its right edge.
  Layout.PromptIconX = Layout.PromptBoxX + Sizes.promptBoxWidth - Sizes.promptIconWidth * 2 / 3;
  Layout.PromptIconY = Layout.PromptBoxY - Sizes.promptIconRowHeight / 2;
}

int NoticeIconStep() { return Sizes.iconWidth * 12 / 10; }

void CalcLayout() {
  // Must come before the sizes are read below, since it may exchange width and height.
  FollowOrientation();
  const int w = Layout.ScreenWidth, h = Layout.ScreenHeight, band = Shifted(60);
  PlaceSlider(w, h, band);
  PlaceIcons(w, h, band);
  PlacePanels(w, h);
  PlaceSliderLabels();
}

void PlaceWeather() {
  const int h = Layout.ScreenHeight, band = Shifted(60);
  // The icon stands on the slider band: one pixel higher for source 1, 2 shifted lower for 7.
  Layout.WeatherTop = h - band - Sizes.weatherHeight;
  if (Settings.ShowWeather == 1) Layout.WeatherTop -= 1;
  if (Settings.ShowWeather == 7) Layout.WeatherTop += Shifted(2);
  Layout.CurrentWeatherY =
      Settings.CurrentWeather
          ? h - band + Lengths.CounterText - Sizes.currentWeatherTextHeight - Lengths.Pixel
          : h - band - Lengths.Pixel;
}

void PlaceKnobMiddle() { Layout.KnobMiddle = Layout.ScreenWidth / 2 - Slider.KnobWidth / 2; }

void PlaceSliderLabels() {
  // With a pair, the right label mirrors the left one; alone, it is centred in the track beside
  // the resting knob.
  const bool pair = Settings.SliderPosition || Slider.TwoWaySlider ||
                    (State.ScreenState == SCREEN_INCOMING_CALL && IsAnswerSlider()) ||
                    State.ScreenState == SCREEN_OUTGOING_CALL;
  SliderImages.RightLabel.SetCentre(pair ? Layout.RightLabelPairX : Layout.RightLabelSingleX,
                                    Layout.LabelCentreY);
  SliderImages.LeftLabel.SetCentre(Layout.LeftLabelX, Layout.LabelCentreY);
}

void LayoutDateX() {
  const int w = Layout.ScreenWidth;
  switch (Settings.AlignClock) {
    case 0:
      Layout.DateX = Shifted(6);
      break;
    case 1:
      Layout.DateX = (w - Sizes.dateWidth) / 2;
      break;
    default:
      Layout.DateX = w - Shifted(6) - Sizes.dateWidth;
      break;
  }
}

void LayoutAlarmX() {
  const int w = Layout.ScreenWidth, text = Sizes.alarmTextWidth;
  switch (Settings.AlignClock) {
    case 0:
      Layout.AlarmX = Shifted(6);
      break;
    case 1:
      // Icon, gap and text are centred as one: with w 240, an icon of 11 and a text of 40, the
      // left edge is (240 - 3 - 11 - 40) / 2 = 93.
      Layout.AlarmX = (w - Shifted(3) - Lengths.AlarmIcon - text) / 2;
      break;
    default:
      Layout.AlarmX = w - Shifted(9) - Lengths.AlarmIcon - text;
      break;
  }
}

void LayoutMusicPanel() {
  const int w = Layout.ScreenWidth;
  Layout.MusicPlayX = (w - Sizes.musicPlayWidth) / 2;
  Layout.MusicNextX = Layout.MusicPlayX + Shifted(6) + w / 4;
  Layout.MusicPrevX = Layout.MusicPlayX - Shifted(6) - w / 4;
  Layout.MusicBarX = (w - Sizes.musicBarWidth) / 2;
}

void LayoutChargingPicture() {
  Layout.ChargingX = (Layout.ScreenWidth - Sizes.chargingWidth) / 2;
  Layout.ChargingY = (Layout.ScreenHeight - Sizes.chargingHeight) / 2;
}

int DateBlockGap() { return Settings.TextShadow ? 0 : Shifted(3); }

void SetTopBarHeight(int height) {
  Layout.CurtainHeight = height;
  if (Settings.TopCurtain == 1) ScaleCurtainPicture(height);
}

// Stacks date, the block below it and the appointments downward from DateTop, then sizes the
// curtain to reach past them. CalcLayout must have set DateTop.
void LayoutTopBar() {
  const int c = DateBlockGap();
  int d = Shifted(3);
  // Shadowed text lets lines overlap: at shift 0, TextHeight 20 gives -5 for TextShadow 2 and -7
  // for 3.
  if (Settings.TextShadow) d = -(Settings.TextHeight / 4) - (Settings.TextShadow - 2) * Shifted(2);
  int bottom = Layout.DateTop + Sizes.dateHeight;
  if (Sizes.belowDateHeight > 0) bottom += c + Sizes.belowDateHeight;
  Layout.AppointmentTop = bottom + Shifted(3);
  const int rowHeight = 2 * Sizes.appointmentLineHeight + d;
  Layout.AppointmentBottom = Layout.AppointmentTop + AppointmentsShown() * rowHeight - c;
  // Heights count from Lengths.Margin, the curtain's resting top, not from CurtainTop, so a
  // displaced curtain does not change its own height.
  int height = State.CallBlockMode != 0
                   ? Layout.AppointmentBottom + Shifted(4) - c + Shifted(2) +
                         2 * Sizes.callBlockLineHeight - Lengths.Margin
                   : Layout.AppointmentBottom + Shifted(2) - Lengths.Margin - c;
  if (MusicControlsOpen()) {
    height += std::max(Sizes.musicPressedHeight, Sizes.musicButtonHeight + 2 * Sizes.musicMargin);
  }
  // Skips rescaling the curtain picture when the height is unchanged.
  if (height != Layout.CurtainHeight) SetTopBarHeight(height);
  // Hangs the panel from the curtain's lower end, so it needs the height settled just above.
  Layout.MusicPanelTop = Shifted(20) + Layout.CurtainHeight - Sizes.musicPanelHeight;
  DebugLog(u"TopBar %d", Layout.CurtainHeight);
}

// The index order is shared with WriteGroupPositions; changing one alone would hand a part another
// part's position.
void ReadGroupPositions(GroupPositions& p) {
  p.top[0] = Layout.CurtainTop;
  p.top[1] = Layout.MusicPanelTop;
  p.top[2] = Layout.DateTop;
  p.top[3] = Layout.AppointmentTop;
  p.top[4] = Layout.AppointmentBottom;
  p.bottom[0] = Layout.SliderBandTop;
  p.bottom[1] = Layout.SliderRowTop;
  p.bottom[2] = Layout.KnobTop;
  p.bottom[3] = Layout.IconRowTop;
  p.bottom[4] = Layout.WeatherTop;
  p.bottom[5] = Layout.CurrentWeatherY;
  p.bottom[6] = SliderImages.LeftLabel.GetTop();
  p.bottom[7] = SliderImages.RightLabel.GetTop();
}

// Restores these positions alone; values derived from them, such as LabelCentreY and
// IconRowBottom, stay as they are.
void WriteGroupPositions(const GroupPositions& p) {
  Layout.CurtainTop = p.top[0];
  Layout.MusicPanelTop = p.top[1];
  Layout.DateTop = p.top[2];
  Layout.AppointmentTop = p.top[3];
  Layout.AppointmentBottom = p.top[4];
  Layout.SliderBandTop = p.bottom[0];
  Layout.SliderRowTop = p.bottom[1];
  Layout.KnobTop = p.bottom[2];
  Layout.IconRowTop = p.bottom[3];
  Layout.WeatherTop = p.bottom[4];
  Layout.CurrentWeatherY = p.bottom[5];
  SliderImages.LeftLabel.SetTop(p.bottom[6]);
  SliderImages.RightLabel.SetTop(p.bottom[7]);
}

void RestoreGroupPositions() {
  // Neither call below sets CurtainTop, so it is put back by hand.
  Layout.CurtainTop = Lengths.Margin;
  CalcLayout();
  LayoutTopBar();
}
