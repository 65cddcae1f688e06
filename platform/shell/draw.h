// Plain drawing for the shell's own surfaces (the task bar, the home screen, message boxes):
// solid fills and one line of text in the system face. Internal to the platform and the phone.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"

namespace shelldraw {

void Fill(HDC dc, const RECT& rect, COLORREF colour);
// Text in `rect` with DT_* `format`; `pixels` is the character height.
void Text(HDC dc, const std::u16string& text, RECT rect, int pixels, bool bold, COLORREF colour,
          UINT format);
// The height that Text with DT_WORDBREAK takes for `text` at `width`.
int TextHeight(HDC dc, const std::u16string& text, int width, int pixels, bool bold);
// A one-pixel frame inside `rect`.
void Frame(HDC dc, const RECT& rect, COLORREF colour);

}  // namespace shelldraw
