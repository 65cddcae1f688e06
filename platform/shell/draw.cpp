/*
 * Draws fills, text and frames with GDI objects that live for a single call. Text and TextHeight
 * take the same font from SystemFont, so measured and drawn heights agree, and Frame is built from
 * four Fill calls.
 */
#include "platform/shell/draw.h"

#include "platform/base/strings.h"

namespace shelldraw {

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

namespace {

HFONT SystemFont(int pixels, bool bold) {
  LOGFONTW logfont{};
  // A negative height asks GDI for the character height, without the internal leading.
  logfont.lfHeight = -pixels;
  logfont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  wcscpy_s(logfont.lfFaceName, LF_FACESIZE, u"Tahoma");
  return CreateFontIndirectW(&logfont);
}

}  // namespace

void Text(HDC dc, const std::u16string& text, RECT rect, int pixels, bool bold, COLORREF colour,
          UINT format) {
  HFONT font = SystemFont(pixels, bold);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), int(text.size()), &rect, format | DT_NOPREFIX);
  // The font must leave the dc before it is deleted. The background mode and text colour stay
  // changed.
  SelectObject(dc, old);
  DeleteObject(font);
}

int TextHeight(HDC dc, const std::u16string& text, int width, int pixels, bool bold) {
  HFONT font = SystemFont(pixels, bold);
  HGDIOBJ old = SelectObject(dc, font);
  RECT rect{0, 0, width, 0};
  // DT_CALCRECT only measures; nothing is drawn.
  int height = DrawTextW(dc, text.c_str(), int(text.size()), &rect,
                         DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
  return height;
}

// Right and bottom are exclusive, hence the edges at right - 1 and bottom - 1.
void Frame(HDC dc, const RECT& rect, COLORREF colour) {
  Fill(dc, RECT{rect.left, rect.top, rect.right, rect.top + 1}, colour);
  Fill(dc, RECT{rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
  Fill(dc, RECT{rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
  Fill(dc, RECT{rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
}

}  // namespace shelldraw
