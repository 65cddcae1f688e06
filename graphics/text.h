// Text pictures: GDI draws the text in Tahoma into a bitmap that becomes an opaque Surface; the
// shadow drawers lay the text over a soft blurred shadow. `textShadow` is the lock screen's
// TextShadow setting: 1 the "Normal" shadow, any other value the "Glow".
#pragma once

#include "platform/base/types.h"

class Screen;
class Surface;

// Text colours, as GDI colour values 0x00BBGGRR.
constexpr COLORREF TEXT_SHADOW_GREY = 0x636363;
constexpr COLORREF TEXT_NEAR_BLACK = 0x0A0A0A;       // by height
constexpr COLORREF TEXT_NEAR_BLACK_FONT = 0x080808;  // by font
constexpr COLORREF TEXT_SHADOW_BACKGROUND = 0x5A5A5A;

// "Tahoma" at a cell height in pixels; the caller deletes it.
HFONT CreateTahomaFont(int height, int weight, BYTE italic);

BOOL DrawPlainText(Surface& out, Screen& screen, int height, int weight, COLORREF colour,
                   LPCWSTR text, UINT dtFlags, int boxWidth, int boxHeight, int extraWidth,
                   COLORREF background);
BOOL DrawPlainTextFont(Surface& out, Screen& screen, HFONT font, COLORREF colour, LPCWSTR text,
                       UINT dtFlags, int boxWidth, int boxHeight, int extraWidth,
                       COLORREF background);

// The shadow's size follows the font height.
BOOL DrawShadowText(Surface& out, Screen& screen, BYTE textShadow, int height, int weight,
                    COLORREF colour, LPCWSTR text, UINT dtFlags, int boxWidth, int boxHeight,
                    int extraWidth, COLORREF background);
// The shadow's size follows the resolution shift.
BOOL DrawShadowTextFont(Surface& out, Screen& screen, BYTE textShadow, HFONT font, COLORREF colour,
                        LPCWSTR text, UINT dtFlags, int boxWidth, int boxHeight, int extraWidth,
                        COLORREF background);
