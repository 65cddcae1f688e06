#include "lockscreen/panels/panel_text.h"

#include "graphics/text.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/program/settings.h"

bool RenderPanelText(Surface& out, int height, int weight, COLORREF colour, LPCWSTR text,
                     UINT flags, int boxWidth, int boxHeight) {
  // An empty text has no picture of its own: a blank keeps its height.
  if (!text || text[0] == 0) text = u" ";
  if (Settings.ShadowShown) {
    return DrawShadowText(out, Display, Settings.TextShadow, height, weight, colour, text, flags,
                          boxWidth, boxHeight, 0, 0) != 0;
  }
  return DrawPlainText(out, Display, height, weight, colour, text, flags, boxWidth, boxHeight, 0,
                       0) != 0;
}
