// The text pictures of the lock screen's panels: drawn with the soft shadow when it is in force
// (TextShadow on at resolution shift 1), else plain. Either is blitted with DRAW_COLORKEY.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

// `text` at `height` pixels in `colour`; `flags` and the box as DrawText takes them (a box width
// of 0 fits the picture to the text). False when nothing could be drawn.
bool RenderPanelText(Surface& out, int height, int weight, COLORREF colour, LPCWSTR text,
                     UINT flags = 0, int boxWidth = 0, int boxHeight = 0);
