// Until the clock panel is built: the time and the date as plain white text, renewed each minute.
#include "lockscreen/panels/clock.h"

#include "graphics/blit.h"
#include "graphics/text.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/frame.h"

namespace {

Surface g_time, g_date;
WORD g_renderedMinute = 0xFFFF;

void RenderPictures() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  if (now.wMinute == g_renderedMinute && g_time.width != 0) return;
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
}

}  // namespace

void PrepareClock() { RenderPictures(); }

void DrawClockBlock(int y, BYTE opacity) {
  RenderPictures();
  g_time.DrawPart(Display, (Layout.ScreenWidth - g_time.width) / 2, y, 0, 0, 0, 0, DRAW_COLORKEY, opacity);
}

void DrawDateLine(int x, int y, BYTE opacity) {
  g_date.DrawPart(Display, x, y, 0, 0, 0, 0, DRAW_COLORKEY, opacity);
}

void UpdateTime(bool) {}
void UpdateTime2() {}
void UpdateDateOnly() {}
void UpdateNextAlarm() {}
void ReloadClock() {}
