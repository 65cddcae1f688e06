/*
 * Computes where things stand on the screen from its size, the resolution shift and the picture
 * sizes in Sizes. CalcLayout first settles the orientation, then places the slider, the icons and
 * the panels, and last the slider labels. LayoutTopBar builds on the DateTop this leaves, so it
 * has to run afterwards. The results are plain globals that do not follow their inputs: after a
 * size, a setting or ScreenState changes, the layout has to be run again. The group functions at
 * the end let an animation move whole blocks and then put them back.
 */
#include "lockscreen/core/layout.h"

#include <algorithm>

#include "graphics/helpers.h"
#include "common/log.h"
#include "graphics/resolution.h"
#include "lockscreen/core/call_screens.h"
#include "lockscreen/core/frame.h"
#include "lockscreen/core/globals.h"
#include "lockscreen/core/screen_state.h"
#include "lockscreen/core/settings.h"
#include "lockscreen/core/slider.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/music_panel.h"

int Len132, Len140, Len16, Len1, Len32, Len24, Len8, Len11, Len13, Len12, Len18, Len22;

BYTE LayoutOrientation = kOrientationUnset;
int SliderBandTop;
int IconRowTop, IconRowBottom, FirstIconX;
int SliderRowTop, TrackLeft;
int KnobLeftEnd, KnobRightEnd, KnobMiddle, KnobTop;
int LabelCentreY, LeftLabelX, RightLabelPairX, RightLabelSingleX;
int CallMarkerX, CallMarkerY;
int BottomTextY;
int RightColumnX[3];
int MusicPlayX, MusicNextX, MusicPrevX, MusicBarX;
int DateTop, DateX, AlarmX;
int WeatherTop, CurrentWeatherY;
int ChargingX, ChargingY;
int KeypadBottomRowTop;
int OwnerX, OwnerY;
int PromptBoxX, PromptBoxY, PromptIconX, PromptIconY;
int CurtainHeight, AppointmentTop, AppointmentBottom, MusicPanelTop;
int CurtainTop;
LayoutSizes Sizes;

namespace {

// Base lengths are doubled once per step: with a shift of 1, Shifted(13) is 26.
BYTE g_shift;

// Computed with the program's other static values, before WinMain.
const bool g_lengthsSet = (SetLayoutShift(ResolutionShift), true);

int Shifted(int base) { return base << g_shift; }

bool IsPortrait(BYTE orientation) { return orientation == 0 || orientation == 2; }
// A code outside both pairs is still taken over by FollowOrientation, but without exchanging the
// sides.
bool IsLandscape(BYTE orientation) { return orientation == 1 || orientation == 4; }

// A turn between the portrait pair and the landscape pair exchanges the screen's sides. With
// IgnoreScreenRotation the back end turns the picture instead; the sizes keep their orientation.
void FollowOrientation() {
  const BYTE now = GetScreenAngle(false);
  // 0xFF marks that no layout has run yet. The measured width and height belong to
  // ScreenOrientation, so a turn made before the first layout is still noticed below.
  if (LayoutOrientation == kOrientationUnset) LayoutOrientation = ScreenOrientation;
  if (DebugOn) {
    LogMessage(u"PA %d CA %d", int(LayoutOrientation), int(now));
    LogMessage(u"width %d, height %d", ScreenWidth, ScreenHeight);
  }
  if (IgnoreScreenRotation || now == LayoutOrientation) return;
  // From 0 to 1 a 480 by 800 screen becomes 800 by 480; from 0 to 2 it keeps its sides. Since
  // LayoutOrientation is updated as well, a second call does not swap them back.
  const bool pairChanged = (IsPortrait(LayoutOrientation) && IsLandscape(now)) ||
                           (IsLandscape(LayoutOrientation) && IsPortrait(now));
  if (pairChanged) std::swap(ScreenWidth, ScreenHeight);
  LayoutOrientation = now;
}

void PlaceSlider(int w, int h, int band) {
  SliderBandTop = h - band;
  // The track is centred in the band: with h 800, a shift of 1 and a track 80 high, the band
  // starts at 680 and the track at 700. The shutdown screen has its slider near the top instead.
  SliderRowTop =
      ScreenState == SCREEN_SHUTDOWN ? Len16 + Len13 : h - band + (band - Sizes.trackHeight) / 2;
  TrackLeft = (w - Sizes.trackWidth) / 2;
  KnobLeftEnd = w / 2 - Shifted(100);
  KnobRightEnd = KnobLeftEnd + Shifted(152);
  PlaceKnobMiddle();
  KnobTop = SliderRowTop + (Sizes.trackHeight - Sizes.knobHeight) / 2;
  // Asked for after both ends and the middle are set. Each layout therefore takes a dragged knob
  // back to its rest.
  KnobX = KnobRestForLayout();
  LabelCentreY = SliderRowTop + Sizes.trackHeight / 2;
  // Half of the track left over beside the knob. With w 480, a track of 440 and a knob of 100,
  // TrackLeft is 20 and r is 170: the paired labels centre at 105 and 375, mirrored about the
  // middle. A single label centres at 290, the middle of the track to the right of a knob resting
  // on the left.
  const int r = (Sizes.trackWidth - KnobWidth) / 2;
  LeftLabelX = TrackLeft + r / 2;
  RightLabelPairX = w - r / 2 - TrackLeft;
  RightLabelSingleX = TrackLeft + KnobWidth + r;
  CallMarkerX = TrackLeft + Shifted(70);
  CallMarkerY = SliderRowTop + Shifted(10);
}

void PlaceIcons(int w, int h, int band) {
  // With no icon height the row collapses to nothing at the bottom edge.
  if (Sizes.iconHeight == 0) {
    IconRowTop = h;
  } else {
    IconRowTop = h - band - Sizes.iconHeight + (SlideUpUnlock ? Shifted(36) : 0);
  }
  IconRowBottom = IconRowTop + Sizes.iconHeight * 3 / 2;
  FirstIconX = w - Shifted(30);
}

void PlacePanels(int w, int h, int band) {
  BottomTextY = h - Len13;
  RightColumnX[0] = w - Shifted(21);
  RightColumnX[1] = w - Shifted(18);
  RightColumnX[2] = w / 2 - Shifted(4);
  MusicPlayX = (w - Sizes.musicPlayWidth) / 2;
  // Both neighbours are measured from the play button's left edge. With w 480, a shift of 1 and a
  // play button 60 wide, the three stand at 78, 210 and 342.
  MusicNextX = MusicPlayX + Shifted(6) + w / 4;
  MusicPrevX = MusicPlayX - Shifted(6) - w / 4;
  MusicBarX = (w - Sizes.musicBarWidth) / 2;
  DateTop = Sizes.clockHeight + Shifted(28);
  WeatherTop = h - band - Sizes.weatherHeight;
  if (ShowWeather == 1) WeatherTop -= 1;
  if (ShowWeather == 7) WeatherTop -= 2 * Sizes.weatherLineHeight;
  CurrentWeatherY =
      CurrentWeather ? h - band + Len12 - Sizes.currentWeatherTextHeight - Len1 : h - band - Len1;
  ChargingX = (w - Sizes.chargingWidth) / 2;
  ChargingY = (h - Sizes.chargingHeight) / 2;
  KeypadBottomRowTop = h - Sizes.keyHeight;
  OwnerX = w - Sizes.ownerWidth;
  OwnerY = h - Sizes.ownerHeight;
  PromptBoxX = (w - Sizes.promptBoxWidth) / 2;
  // Centred, unless that would cover the slider. With h 480, a box 300 high and the slider row at
  // 380, the centre would give 90, so 80 is used and the box ends where the row starts.
  PromptBoxY = std::min((h - Sizes.promptBoxHeight) / 2, SliderRowTop - Sizes.promptBoxHeight);
  // The last third of the icon's width sticks out past the box's right edge.
  PromptIconX = PromptBoxX + Sizes.promptBoxWidth - Sizes.promptIconWidth * 2 / 3;
  PromptIconY = PromptBoxY - Sizes.promptIconRowHeight / 2;
}

}  // namespace

// Changes just the base lengths and the curtain's top; the other positions keep the old shift
// until CalcLayout and LayoutTopBar run.
void SetLayoutShift(BYTE shift) {
  g_shift = shift;
  Len132 = Shifted(132);
  Len140 = Shifted(140);
  Len16 = Shifted(16);
  Len1 = Shifted(1);
  Len32 = Shifted(32);
  Len24 = Shifted(24);
  Len8 = Shifted(8);
  Len11 = Shifted(11);
  Len13 = Shifted(13);
  Len12 = Shifted(12);
  Len18 = Shifted(18);
  Len22 = Shifted(22);
  CurtainTop = Len16;
}

BYTE LayoutShift() { return g_shift; }

// An icon and a gap of a fifth of its width: 40 gives 48.
int NoticeIconStep() { return Sizes.iconWidth * 12 / 10; }

void CalcLayout() {
  FollowOrientation();
  // Read after FollowOrientation, which may have exchanged them.
  const int w = ScreenWidth, h = ScreenHeight, band = Shifted(60);
  PlaceSlider(w, h, band);
  PlaceIcons(w, h, band);
  // After PlaceSlider, because the prompt box is kept above SliderRowTop.
  PlacePanels(w, h, band);
  PlaceSliderLabels();
}

void PlaceKnobMiddle() { KnobMiddle = ScreenWidth / 2 - KnobWidth / 2; }

// The choice between one and two labels is fixed at the time of the call, so it has to run again
// when TwoWaySlider or the screen changes.
void PlaceSliderLabels() {
  const bool pair =
      SliderPosition || TwoWaySlider || (ScreenState == SCREEN_INCOMING_CALL && IsAnswerSlider());
  RightLabel.SetCentre(pair ? RightLabelPairX : RightLabelSingleX, LabelCentreY);
  LeftLabel.SetCentre(LeftLabelX, LabelCentreY);
}

void LayoutDateX() {
  const int w = ScreenWidth;
  switch (AlignClock) {
    // With w 480, a shift of 1 and a date 200 wide, DateX is 12, 140 or 268.
    case 0:
      DateX = Shifted(6);
      break;
    case 1:
      DateX = (w - Sizes.dateWidth) / 2;
      break;
    default:
      DateX = w - Shifted(6) - Sizes.dateWidth;
      break;
  }
}

void LayoutAlarmX() {
  const int w = ScreenWidth, text = Sizes.alarmTextWidth;
  switch (AlignClock) {
    case 0:
      AlarmX = Shifted(6);
      break;
    case 1:
      // The text is assumed to start 14 shifted after AlarmX, so that lead is centred together
      // with it. On the right, 9 is the same 3 plus the margin of 6.
      AlarmX = (w - Shifted(3) - Len11 - text) / 2;
      break;
    default:
      AlarmX = w - Shifted(9) - Len11 - text;
      break;
  }
}

void SetTopBarHeight(int height) {
  CurtainHeight = height;
  if (TopCurtain == 1) ScaleCurtainPicture(height);
}

void LayoutTopBar() {
  // d is added between the lines of the appointment list, and c is the gap taken off again after
  // the last row.
  int d = Shifted(3), c = Shifted(3);
  if (TextShadow) {
    // With a shadow the rows move closer: TextHeight 48 and TextShadow 2 give -12. The subtraction
    // is done in int, so a TextShadow of 1 gives -1 and does not wrap.
    d = -(TextHeight / 4) - (TextShadow - 2) * Shifted(2);
    c = 0;
  }
  int bottom = DateTop + Sizes.dateHeight;
  if (Sizes.belowDateHeight > 0) bottom += c + Sizes.belowDateHeight;
  AppointmentTop = bottom + Shifted(3);
  const int rowHeight = 2 * Sizes.appointmentLineHeight + d;
  AppointmentBottom = AppointmentTop + AppointmentsShown() * rowHeight - c;
  // The height counts from the curtain's resting top, hence minus Len16. CurtainTop itself would
  // not do, as it moves during an animation.
  int height = CallBlockMode != 0 ? AppointmentBottom + Shifted(4) - c + Shifted(2) +
                                        2 * Sizes.callBlockLineHeight - Len16
                                  : AppointmentBottom + Shifted(2) - Len16 - c;
  if (MusicControlsOpen()) {
    height += std::max(Sizes.musicPressedHeight, Sizes.musicButtonHeight + 2 * Sizes.musicMargin);
  }
  // An unchanged height skips the rescaling of the curtain picture.
  if (height != CurtainHeight) SetTopBarHeight(height);
  // Needs the new CurtainHeight, since the panel hangs from the curtain's lower end.
  MusicPanelTop = Shifted(20) + CurtainHeight - Sizes.musicPanelHeight;
  LogMessage(u"TopBar %d", CurtainHeight);
}

// The slots have to match WriteGroupPositions one for one; a new position needs the same index in
// both. The labels go through GetTop and SetTop because they hold their own place.
void ReadGroupPositions(GroupPositions& p) {
  p.top[0] = CurtainTop;
  p.top[1] = MusicPanelTop;
  p.top[2] = DateTop;
  p.top[3] = AppointmentTop;
  p.top[4] = AppointmentBottom;
  p.bottom[0] = SliderBandTop;
  p.bottom[1] = SliderRowTop;
  p.bottom[2] = KnobTop;
  p.bottom[3] = IconRowTop;
  p.bottom[4] = WeatherTop;
  p.bottom[5] = CurrentWeatherY;
  p.bottom[6] = LeftLabel.GetTop();
  p.bottom[7] = RightLabel.GetTop();
}

void WriteGroupPositions(const GroupPositions& p) {
  CurtainTop = p.top[0];
  MusicPanelTop = p.top[1];
  DateTop = p.top[2];
  AppointmentTop = p.top[3];
  AppointmentBottom = p.top[4];
  SliderBandTop = p.bottom[0];
  SliderRowTop = p.bottom[1];
  KnobTop = p.bottom[2];
  IconRowTop = p.bottom[3];
  WeatherTop = p.bottom[4];
  CurrentWeatherY = p.bottom[5];
  LeftLabel.SetTop(p.bottom[6]);
  RightLabel.SetTop(p.bottom[7]);
}

void RestoreGroupPositions() {
  // Neither call below sets CurtainTop, so it would otherwise stay where the animation left it.
  CurtainTop = Len16;
  CalcLayout();
  LayoutTopBar();
}
