// The cell drawers that the picture table (pictures.cpp) names; each matches `DrawCell`.
#pragma once

#include <cairo.h>

#include "theme/pictures.h"

namespace theme {

// Lock screen: frame, status bar, slider and notifications.
void DrawCurtain(cairo_t* cr, const Cell& c);
// These drawers share one signature, so a table can hold them as plain function pointers, the way
// analogue_clock.cpp stores its own in `Picture` rows. Change a parameter or the return type in
// one and it no longer fits such a row. A drawer returns nothing, so it cannot report a failure to
// its caller this way.
void DrawFullCurtain(cairo_t* cr, const Cell& c);
void DrawStatusStrip(cairo_t* cr, const Cell& c);
void DrawConnectionIcon(cairo_t* cr, const Cell& c);
void DrawForwarding(cairo_t* cr, const Cell& c);
void DrawMusicRunning(cairo_t* cr, const Cell& c);
void DrawFlight(cairo_t* cr, const Cell& c);
void DrawTrack(cairo_t* cr, const Cell& c);
void DrawKnob(cairo_t* cr, const Cell& c);
void DrawTwoWayKnob(cairo_t* cr, const Cell& c);
void DrawCallKnob(cairo_t* cr, const Cell& c);
void DrawCallKnobCentred(cairo_t* cr, const Cell& c);
void DrawPowerKnob(cairo_t* cr, const Cell& c);
void DrawNoticeIcon(cairo_t* cr, const Cell& c);
void DrawBadge(cairo_t* cr, const Cell& c);
void DrawMoreMarker(cairo_t* cr, const Cell& c);
void DrawPressedGlow(cairo_t* cr, const Cell& c);
void DrawPromptBox(cairo_t* cr, const Cell& c);
void DrawPromptButton(cairo_t* cr, const Cell& c);
void DrawRepeatMark(cairo_t* cr, const Cell& c);

// Lock screen: PIN keypad, dial pad, call screens, volume control, power-off, music, battery.
void DrawEntryBox(cairo_t* cr, const Cell& c);
void DrawKey(cairo_t* cr, const Cell& c);
void DrawHighlight(cairo_t* cr, const Cell& c);
void DrawEntryDot(cairo_t* cr, const Cell& c);
void DrawEraseLabel(cairo_t* cr, const Cell& c);
void DrawStarLabel(cairo_t* cr, const Cell& c);
void DrawCallButtons(cairo_t* cr, const Cell& c);
void DrawGreyButton(cairo_t* cr, const Cell& c);
void DrawRedButton(cairo_t* cr, const Cell& c);
void DrawGreenButton(cairo_t* cr, const Cell& c);
void DrawLightButton(cairo_t* cr, const Cell& c);
void DrawCallerPicture(cairo_t* cr, const Cell& c);
void DrawUnknownCaller(cairo_t* cr, const Cell& c);
void DrawToggleButton(cairo_t* cr, const Cell& c);
void DrawVolumeBar(cairo_t* cr, const Cell& c);
void DrawInCallVolumeBar(cairo_t* cr, const Cell& c);
void DrawDarkBackground(cairo_t* cr, const Cell& c);
void DrawPlay(cairo_t* cr, const Cell& c);
void DrawPause(cairo_t* cr, const Cell& c);
void DrawForward(cairo_t* cr, const Cell& c);
void DrawBackward(cairo_t* cr, const Cell& c);
void DrawBarKnob(cairo_t* cr, const Cell& c);
void DrawBarOn(cairo_t* cr, const Cell& c);
void DrawBarOff(cairo_t* cr, const Cell& c);
void DrawBatteryLeft(cairo_t* cr, const Cell& c);
void DrawBatteryMiddle(cairo_t* cr, const Cell& c);
void DrawBatteryRight(cairo_t* cr, const Cell& c);
void DrawBatteryFill(cairo_t* cr, const Cell& c);
void DrawBatteryCharging(cairo_t* cr, const Cell& c);
void DrawWallpaper(cairo_t* cr, const Cell& c);

// Settings program and browser.
void DrawSettingsStatusStrip(cairo_t* cr, const Cell& c);
void DrawSettingsConnectionIcon(cairo_t* cr, const Cell& c);
void DrawChargeMark(cairo_t* cr, const Cell& c);
void DrawSettingsFlight(cairo_t* cr, const Cell& c);
void DrawSettingsBackground(cairo_t* cr, const Cell& c);
void DrawRowArrow(cairo_t* cr, const Cell& c);
void DrawButtonBar(cairo_t* cr, const Cell& c);
void DrawSwitch(cairo_t* cr, const Cell& c);
void DrawArrowControl(cairo_t* cr, const Cell& c);
void DrawPressedArrows(cairo_t* cr, const Cell& c);
void DrawBarButton(cairo_t* cr, const Cell& c);
void DrawBoxMiddle(cairo_t* cr, const Cell& c);
void DrawBoxFirst(cairo_t* cr, const Cell& c);
void DrawBoxLast(cairo_t* cr, const Cell& c);
void DrawBackButton(cairo_t* cr, const Cell& c);
void DrawExitButton(cairo_t* cr, const Cell& c);
void DrawMenuButton(cairo_t* cr, const Cell& c);
void DrawProgressOn(cairo_t* cr, const Cell& c);
void DrawProgressOff(cairo_t* cr, const Cell& c);
void DrawWheelWindow(cairo_t* cr, const Cell& c);
void DrawWheelCover(cairo_t* cr, const Cell& c);
void DrawMenuItem(cairo_t* cr, const Cell& c);
void DrawFolder(cairo_t* cr, const Cell& c);
void DrawZoomButtons(cairo_t* cr, const Cell& c);
void DrawPictureArrows(cairo_t* cr, const Cell& c);
void DrawDoneButton(cairo_t* cr, const Cell& c);
void DrawAddMark(cairo_t* cr, const Cell& c);
void DrawAddButton(cairo_t* cr, const Cell& c);
void DrawDeleteMark(cairo_t* cr, const Cell& c);
void DrawNoPicture(cairo_t* cr, const Cell& c);

// Browser alone (browser_cells.cpp).
void DrawGridBackground(cairo_t* cr, const Cell& c);
void DrawSubFolderArrow(cairo_t* cr, const Cell& c);

// Clock-digit folders: each picture holds the character of its label.
void DrawClockLight(cairo_t* cr, const Cell& c);
// Shares its code with the light drawer and differs only in font weight. The baseline is measured
// from a "0" at digit size in that same weight, even when the label is a letter, so the pictures
// of one folder line up as long as their cells have the same height. The label's first character
// is read without a check, so the label must not be null. A capital from A to Z there selects the
// smaller letter size for the whole label.
void DrawClockBold(cairo_t* cr, const Cell& c);
// Paints nothing and reads neither argument, so the cell keeps whatever the surface held before,
// and a label is not needed.
void DrawBlank(cairo_t* cr, const Cell& c);

}  // namespace theme
