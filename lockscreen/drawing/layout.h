// Every fixed position of the lock screen, from the screen size, the orientation, the resolution
// shift, the theme's picture sizes and a few settings (the values are in the structs below).
#pragma once

#include "platform/base/types.h"

// The base lengths of the layout, shifted by the resolution shift once at start.
struct ShiftedLengths {
  int TopBar;       // 132: the top bar
  int ClockBlock;   // 140: the prompts and the clock block
  int Margin;       // 16: the curtain's top, the general margin
  int Pixel;        // 1: one screen pixel in layout units
  int SpringStep;   // 32: the knob's spring-back a tick
  int DpadStep;     // 24: the knob's D-pad step a tick
  int TopBarGap;    // 8: the top bar
  int AlarmIcon;    // 11: the alarm icon's width, the prompts and the clock block
  int SmallText;    // 13: small texts (operator, owner line, call clock, credit line)
  int CounterText;  // 12: the weather texts and the notification counters
  int CallerText;   // 18: the caller's and the dial pad's texts
  int CallSpacing;  // 22: the call screens' spacing
};
extern ShiftedLengths Lengths;

// The orientation the screen width and height belong to; unset until the first layout.
constexpr BYTE kOrientationUnset = 0xFF;

// Every fixed position (CalcLayout) and the curtain's blocks (LayoutTopBar).
struct LockLayout {
  int ScreenWidth, ScreenHeight;  // of the layout's orientation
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
  // 16 shifted, moved only by the fly-in and fly-out (the clock block hangs 7 shifted below it).
  int CurtainTop;
};
extern LockLayout Layout;

// Picture sizes the layout reads: the slider's and the icons' are set by LoadGfx, the others by
// the panels that load those pictures.
struct LayoutSizes {
  int trackWidth, trackHeight;
  int knobHeight;
  int iconWidth, iconHeight;
  int promptBoxWidth, promptBoxHeight, promptIconWidth, promptIconRowHeight;
  int keyWidth, keyHeight;
  int clockHeight, dateWidth, dateHeight, belowDateHeight;
  int appointmentLineHeight, callBlockLineHeight;
  int weatherHeight, currentWeatherTextHeight;
  int musicPlayWidth, musicBarWidth, musicPanelHeight, musicButtonHeight, musicMargin,
      musicPressedHeight;
  int chargingWidth, chargingHeight;
  int ownerWidth, ownerHeight;
  int alarmTextWidth;
};
extern LayoutSizes Sizes;

// The base lengths for a resolution shift; done at start, and by tests for another shift.
void SetLayoutShift(BYTE shift);
BYTE LayoutShift();

void CalcLayout();
void LayoutTopBar();
void SetTopBarHeight(int height);
void LayoutDateX();
void LayoutAlarmX();
// The weather icon's top and the weather text's line, from the shown weather pictures' heights.
void PlaceWeather();
// The music panel's buttons and volume bar across the screen (their sizes in Sizes.music*).
void LayoutMusicPanel();
// The large battery picture centred on the screen (its size in Sizes.charging*).
void LayoutChargingPicture();
// The gap between the date line and the block below it (the alarm line): 3 shifted, none with
// the text shadow.
int DateBlockGap();
// The knob's middle rest for the current knob picture.
void PlaceKnobMiddle();
// Places the two slider labels at their anchors (the last step of CalcLayout).
void PlaceSliderLabels();

// The notification icons stand right to left from FirstIconX, this far apart.
int NoticeIconStep();

// The positions the fly-in and fly-out move. The top group is what is laid out from the top: the
// curtain (the clock block hangs from it), the music panel, the date line and the appointment
// block's top and end. The bottom group is what is laid out from the bottom: the slider band, the
// slider row, the knob, the notification row, the weather block, the current-weather line and the
// two slider labels' tops.
constexpr int kTopGroupSize = 5;
// The first ones of the top group start a fly-in at minus the curtain height, the others (the date
// line and the appointment block's two edges) at minus 30 shifted.
constexpr int kTopGroupFromCurtain = 2;
constexpr int kBottomGroupSize = 8;
struct GroupPositions {
  int top[kTopGroupSize];
  int bottom[kBottomGroupSize];
};
void ReadGroupPositions(GroupPositions& positions);
void WriteGroupPositions(const GroupPositions& positions);
// The curtain back at its top, and CalcLayout and LayoutTopBar put every position back.
void RestoreGroupPositions();
