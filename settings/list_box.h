// The settings program's one list control: text items dragged with kinetic scrolling and picked
// by a tap of more than 150 ms. Rows are rendered once into a ring of prepared pictures that
// follows the window of visible rows, so a frame costs one blit a row.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "graphics/brush.h"
#include "graphics/surface.h"
#include "platform/platform.h"

class Screen;

class ListBox {
 public:
  ListBox() = default;
  ~ListBox() = default;
  ListBox(const ListBox&) = delete;
  ListBox& operator=(const ListBox&) = delete;

  void Init(Screen* screen, int textWidth, int rowHeight, int clipTop, int fontHeight,
            COLORREF textColour, COLORREF shadowColour, int textX, int listTop, int barLeft,
            int barRight, const Surface* highlight);
  void SetGeometry(int left, int top, int right, int bottom);
  bool LoadBackground(LPCWSTR path);
  void AddItem(LPCWSTR key, LPCWSTR text);
  void Clear();
  void SetItemCount(int count);
  void RenderRows(int offset);
  void Paint(int offset, double velocity);
  bool PenDown(int x, int y, int offset, bool noRow);
  bool IsTapStill(int x, int y, int offset);
  bool PenUp(int x, int y, LPWSTR text, int capacity);
  bool GetSelectedKey(LPWSTR key, int capacity) const;
  void ClearSelection() { touchedRow = -1; }

  int itemCount() const { return int(items.size()); }
  int renderedRows() const { return rowsRendered; }  // rows rendered since the count was set

  int textWidth = 0;
  int rowHeight = 1;
  int clipTop = 0;
  int textX = 0;
  int listTop = 0;
  int fontHeight = 0;
  RECT rect = {};
  int visibleHeight = 0;
  int visibleRows = 0;
  int contentHeight = 0;
  int barLength = 0;
  int barLeft = 0, barRight = 0;
  COLORREF textColour = 0, shadowColour = 0;
  WORD separatorColour = 0;
  Brush barBrush;
  Surface highlightStrip;
  Surface rowIcon;
  bool iconOn = false;
  int touchedRow = -1;
  int downX = 0, downY = 0;
  DWORD downTick = 0;
  bool penIsDown = false;
  BYTE barOpacity = 0;
  bool scrollable = false;

 private:
  struct Item {
    std::u16string key;
    std::u16string text;
  };
  void RenderItem(int item, int slot, HFONT font);
  void RenderWindowAt(int first);
  const Item* ItemAt(int index) const;

  Screen* screen_ = nullptr;
  std::list<Item> items;
  std::vector<const Item*> index_;  // items by position, rebuilt by SetItemCount
  std::vector<Surface> cache_;
  int cachedRows_ = 0;
  int firstCached_ = 0;
  int ringStart_ = -1;
  int rowsRendered = 0;
};

// The program's one list, for the language list and the exceptions list.
extern ListBox List;
