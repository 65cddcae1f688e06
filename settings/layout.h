// The settings program's layout: lengths as base values shifted by the resolution shift, the
// colours, and the positions CalcLayout derives from the screen size and the theme's images.
#pragma once

#include "graphics/resolution.h"
#include "platform/platform.h"

// A base length on this screen.
inline int Scaled(int base) { return base << ResolutionShift; }

// Colours of the text pictures (GDI colours) and of the fills (made into Brushes).
constexpr COLORREF kWhiteText = RGB(255, 255, 255);
constexpr COLORREF kTextKey = RGB(0, 0, 0);  // background of a text picture, left out when drawn
constexpr COLORREF kOffText = RGB(50, 80, 133);
constexpr COLORREF kButtonText = RGB(5, 5, 5);           // the confirm box's "Yes" and "No"
constexpr COLORREF kButtonTextKey = RGB(214, 218, 226);  // the light button face around them
constexpr COLORREF kWheelDigitText = RGB(130, 130, 130);
constexpr COLORREF kHeadingShadow = RGB(20, 20, 30);
constexpr COLORREF kStatusText = RGB(40, 44, 52);  // status texts on the light top bar
constexpr COLORREF kStatusTextKey = RGB(240, 240, 240);
constexpr BYTE kTopBarRgb[] = {240, 240, 240};
constexpr BYTE kAccentRgb[] = {82, 112, 246};
constexpr BYTE kRedRgb[] = {255, 0, 0};
constexpr BYTE kLineRgb[] = {170, 170, 170};

struct SettingsLayout {
  int W, H;  // the screen as drawn now (swapped when the display turns)
  int halfHeight;
  // The six base lengths of the program.
  int topBarHeight;   // 16: title and status bar
  int headingHeight;  // 20: a section-header row
  int margin;         // 12: rows are the screen less this on each side (m)
  int boldText;       // 16: row labels
  int pixel;          // 1
  int smallText;      // 13: previews, status texts, credit line
  int rowHeight;      // height of "stbox.png" less one
  int firstRowTop;    // of the content at offset 0: 40 << shift
  // The switch: S wide, its left edge, the knob's step a frame.
  int switchWidth, switchHeight, switchLeft, knobStep;
  // The arrow control of the value rows: C wide at X; the pressed ends a wide each, h high.
  int arrowWidth, arrowLeft, pressHalf, arrowHeight;
  // The bottom bar: top, the drawn slots, the button frames.
  int barTop, barHeight, slotWidth, buttonWidth, buttonHeight;
  // The confirm box's two buttons.
  int confirmTop, confirmYesX, confirmNoX;
  int visibleHeight;  // between the top bar and the bottom bar
  int conIconWidth, chargeHalfWidth;
};

extern SettingsLayout Layout;

// The bottom-bar slot under x: 0 back, 1 save, 2 default, 3 exit.
inline int BarSlotAt(int x) {
  int slot = x / (Layout.W / 4 > 0 ? Layout.W / 4 : 1);
  return slot < 0 ? 0 : (slot > 3 ? 3 : slot);
}
