/*
 * Keeps text items in a list and shows them as scrolled rows whose pictures are rendered ahead
 * into a ring. The calls have an order: Init gives the row height, SetGeometry derives the number
 * of visible rows from it, and SetItemCount, once the items are added, builds the position index
 * and the ring. Paint has RenderRows move the ring to the scroll offset it is given, so the scroll
 * position itself lives with the caller. PenDown marks touchedRow, IsTapStill may drop it, and
 * PenUp reports it as the choice.
 */
#include "settings/list_box.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/blit.h"
#include "graphics/screen.h"
#include "graphics/text.h"

ListBox List;

namespace {

constexpr DWORD kTapMs = 150;
constexpr BYTE kHighlightOpacity = 18;
constexpr BYTE kBarOpacityMax = 16;

}  // namespace

void ListBox::Init(Screen* screen, int width, int height, int clip, int font, COLORREF colour,
                   COLORREF shadow, int x, int top, int left, int right, const Surface* highlight) {
  screen_ = screen;
  textWidth = width;
  // At least 1, because the geometry, the ring and the hit test all divide by the row height.
  rowHeight = std::max(height, 1);
  clipTop = clip;
  fontHeight = font;
  textColour = colour;
  shadowColour = shadow;
  textX = x;
  listTop = top;
  barLeft = left;
  barRight = right;
  separatorColour = screen->MakeColor(200, 200, 200);
  barBrush.Create(screen->MakeColor(82, 112, 246));
  highlightStrip.Release(false);
  if (highlight && highlight->pixels)
    Surface::Scale(highlightStrip, *screen, *highlight, 1, rowHeight, true, false);
  touchedRow = -1;
  iconOn = false;
  barOpacity = 0;
}

void ListBox::SetGeometry(int left, int top, int right, int bottom) {
  rect = {left, top, right, bottom};
  visibleHeight = bottom - top;
  visibleRows = visibleHeight / rowHeight + 1;
}

bool ListBox::LoadBackground(LPCWSTR path) {
  iconOn = rowIcon.LoadFile(*screen_, path, 0, 0, 0) != 0;
  return iconOn;
}

void ListBox::AddItem(LPCWSTR key, LPCWSTR text) {
  items.push_back({key ? key : u"", text ? text : u""});
}

void ListBox::Clear() {
  items.clear();
  // index_ points into items, so both are emptied together; a leftover pointer would dangle.
  index_.clear();
  touchedRow = -1;
}

const ListBox::Item* ListBox::ItemAt(int i) const {
  return i >= 0 && i < int(index_.size()) ? index_[i] : nullptr;
}

// Shows the first `count` items; a negative count takes them all, since the size check never
// matches it.
void ListBox::SetItemCount(int count) {
  index_.clear();
  for (const Item& item : items) {
    if (int(index_.size()) == count) break;
    index_.push_back(&item);
  }
  // No ring yet: -1 makes RenderRows render the full window instead of stepping on from the old
  // pictures.
  ringStart_ = -1;
  firstCached_ = 0;
  cachedRows_ = std::min(visibleRows, int(index_.size()));
  std::vector<Surface> fresh(static_cast<size_t>(cachedRows_));
  cache_.swap(fresh);
  contentHeight = int(index_.size()) * rowHeight;
  scrollable = int(index_.size()) >= visibleRows && visibleRows > 0;
  // The bar is to the visible height as that is to the content: 400 visible of 1600 gives 100
  // pixels.
  barLength = scrollable && contentHeight ? visibleHeight * visibleHeight / contentHeight : 0;
  rowsRendered = 0;
  RenderRows(0);
}

void ListBox::RenderItem(int item, int slot, HFONT font) {
  const Item* entry = ItemAt(item);
  DrawPlainTextFont(
      cache_[size_t(slot)], *screen_, font, textColour, entry ? entry->text.c_str() : u"",
      DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_VCENTER, textWidth, rowHeight, 0, shadowColour);
  ++rowsRendered;
}

void ListBox::RenderWindowAt(int first) {
  HFONT font = CreateTahomaFont(fontHeight, 500, 0);
  for (int slot = 0; slot < cachedRows_; ++slot) RenderItem(first + slot, slot, font);
  DeleteObject(font);
  ringStart_ = 0;
  firstCached_ = first;
}

void ListBox::RenderRows(int offset) {
  int count = int(index_.size());
  if (cachedRows_ == 0) return;
  int first = std::clamp(offset / rowHeight, 0, count - cachedRows_);
  if (ringStart_ < 0 || std::abs(first - firstCached_) >= cachedRows_) return RenderWindowAt(first);
  if (first == firstCached_) return;
  HFONT font = CreateTahomaFont(fontHeight, 500, 0);
  // Scrolling down reuses the slot of the row that left at the top. With 4 slots and rows 0 to 3
  // cached, a step to row 1 renders row 4 into slot 0 and moves ringStart_ to slot 1, so slots 1,
  // 2, 3, 0 hold rows 1 to 4.
  while (firstCached_ < first) {
    RenderItem(firstCached_ + cachedRows_, ringStart_, font);
    ringStart_ = (ringStart_ + 1) % cachedRows_;
    ++firstCached_;
  }
  while (firstCached_ > first) {
    ringStart_ = (ringStart_ + cachedRows_ - 1) % cachedRows_;
    --firstCached_;
    RenderItem(firstCached_, ringStart_, font);
  }
  DeleteObject(font);
}

void ListBox::Paint(int offset, double velocity) {
  int count = int(index_.size());
  if (count > 0 && cachedRows_ > 0) {
    // The top of the first cached row on the screen.
    int start = offset;
    if (offset <= 0) {
      RenderRows(-offset);
      // With 40-pixel rows and offset -90 the window starts at row 2, whose top is at -90 + 80 =
      // -10, ten pixels above listTop.
      start = offset + firstCached_ * rowHeight;
    }
    int y = listTop + start;
    for (int k = 0; k < cachedRows_; ++k, y += rowHeight) {
      Surface& text = cache_[size_t((ringStart_ + k) % cachedRows_)];
      int textTop = y + (rowHeight - int(text.height)) / 2;
      if (textTop + int(text.height) / 2 > clipTop) {
        int x = textX;
        if (iconOn) {
          rowIcon.DrawPart(*screen_, x, y + (rowHeight - int(rowIcon.height)) / 2, 0, 0, 0, 0,
                           DRAW_OPACITY, OPACITY_FULL);
          x += rowHeight;
        }
        text.DrawPart(*screen_, x, textTop, 0, 0, 0, 0, DRAW_COLORKEY, OPACITY_FULL);
      }
      int bottom = y + rowHeight - 1;
      if (bottom > clipTop)
        screen_->DrawHLine(0, bottom, rect.right - 1, bottom, separatorColour, OPACITY_FULL);
    }
  }
  if (touchedRow >= 0)
    highlightStrip.Draw(*screen_, rect.left, listTop + touchedRow * rowHeight + offset + 1, 0,
                        rect.right - rect.left, 0, DRAW_OPACITY, kHighlightOpacity);
  if (scrollable && barOpacity > 0 && contentHeight > 0) {
    int top = listTop - int(int64_t(offset) * visibleHeight / contentHeight);
    screen_->Select(&barBrush);
    screen_->FillRect(barLeft, top, barRight, top + barLength, barOpacity, false);
  }
  // Four frames bring the bar to 16, sixteen take it away. The change comes after the drawing, so
  // it shows in the next frame.
  if (penIsDown || velocity != 0)
    barOpacity = BYTE(std::min(barOpacity + 4, int(kBarOpacityMax)));
  else if (barOpacity > 0)
    --barOpacity;
}

bool ListBox::PenDown(int x, int y, int offset, bool noRow) {
  touchedRow = -1;
  if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return false;
  downX = x;
  downY = y;
  downTick = GetTickCount();
  int from = y - listTop - offset;
  // The sign is tested first because division rounds toward zero: -5 / 40 would count as row 0.
  if (!noRow && from >= 0 && from / rowHeight < int(index_.size())) touchedRow = from / rowHeight;
  penIsDown = scrollable;
  return true;
}

bool ListBox::IsTapStill(int x, int y, int offset) {
  if (touchedRow < 0) return false;
  int half = rowHeight / 2;
  if (std::abs(x - downX) < half && std::abs(y - downY) < half && y - offset > listTop) return true;
  // Cleared for the rest of the press: returning to the start point doesn't bring the tap back.
  touchedRow = -1;
  return false;
}

bool ListBox::PenUp(int x, int y, LPWSTR text, int capacity) {
  penIsDown = false;
  int half = rowHeight / 2;
  bool tap = touchedRow >= 0 && std::abs(x - downX) < half && std::abs(y - downY) < half &&
             GetTickCount() - downTick > kTapMs;
  if (!tap) {
    touchedRow = -1;
    return false;
  }
  // touchedRow is kept after a tap, so GetSelectedKey can still find the item's key.
  const Item* item = ItemAt(touchedRow);
  wcscpy_s(text, size_t(capacity), item ? item->text.c_str() : u"");
  return true;
}

bool ListBox::GetSelectedKey(LPWSTR key, int capacity) const {
  const Item* item = ItemAt(touchedRow);
  if (!item) return false;
  wcscpy_s(key, size_t(capacity), item->key.c_str());
  return true;
}
