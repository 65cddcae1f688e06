#include "lockscreen/panels/clock.h"

#include "graphics/blit.h"
#include "graphics/text.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/timers.h"

namespace {

Surface g_time, g_date;
WORD g_renderedMinute = 0xFFFF;

// False when the pictures already show this minute.
bool RenderPictures() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  if (now.wMinute == g_renderedMinute && g_time.width != 0) return false;
  g_renderedMinute = now.wMinute;
  WCHAR text[64];
  if (GetTimeFormat(LOCALE_USER_DEFAULT, 0, &now, Settings.ClockFormat[0] ? Settings.ClockFormat : u"H':'mm", text,
                    64) > 0) {
    DrawPlainText(g_time, Display, Lengths.Margin * 4, 400, Settings.TextColour, text, 0, 0, 0, 0, 0);
  }
  if (GetDateFormat(LOCALE_USER_DEFAULT, 0, &now, Settings.DateFormat[0] ? Settings.DateFormat : nullptr, text,
                    64) > 0) {
    DrawPlainText(g_date, Display, Settings.TextHeight, 500, Settings.TextColour, text, 0, 0, 0, 0, 0);
  }
  Sizes.clockHeight = g_time.height;
  Sizes.dateWidth = g_date.width;
  Sizes.dateHeight = g_date.height;
  LayoutDateX();
  return true;
}

}  // namespace

// Stand-in: the plain time and date pictures, until the clock panel is built.
void PrepareClock() { RenderPictures(); }

// Stand-in: the plain time, centred, until the clock panel is built.
void DrawClockBlock(int y, BYTE opacity) {
  RenderPictures();
  g_time.DrawPart(Display, (Layout.ScreenWidth - g_time.width) / 2, y, 0, 0, 0, 0, DRAW_COLORKEY, opacity);
}

// Stand-in: the plain date, until the clock panel is built.
void DrawDateLine(int x, int y, BYTE opacity) {
  g_date.DrawPart(Display, x, y, 0, 0, 0, 0, DRAW_COLORKEY, opacity);
}

// Stand-in: renews the plain time and date when the minute changes and asks for a frame, until the
//   clock panel is built.
void UpdateTime(bool) {
  if (State.ScreenState == SCREEN_INCOMING_CALL || State.ScreenState == SCREEN_OUTGOING_CALL) return;
  if (RenderPictures()) SetScreenTimer(0);
}

// Stand-in: no small clock until the clock panel is built.
void UpdateTime2() {}

// Stand-in: the date is renewed with the time until the clock panel is built.
void UpdateDateOnly() {}

// Stand-in: no alarm line until the clock panel is built.
void UpdateNextAlarm() {}

// Stand-in: no digit pictures to reload until the clock panel is built.
void ReloadClock() {}
