// The thumbnail grid of BrowseFolder's pictures: the picture list and its order, the grid's
// geometry, the one tall grid picture that the worker paints, the redraw of every tick, and the
// grid's taps.
#pragma once

#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/base/types.h"

struct PictureEntry {
  std::u16string path;
  double time = 0;  // last write, local time as a variant date
};

struct GridState {
  std::vector<PictureEntry> PictureList;
  int PictureCount = 0;
  bool SortByTime = false;
  bool SortAscending = true;
  int GridColumns = 1;
  int CellStep = 0;
  int ThumbSize = 0;
  int GridRows = 0;
  Surface GridPicture;  // as wide as the screen; its content starts half a screen down
  Surface Corrupt;      // the thumbnail of a picture that does not decode
  bool CellPressed = false;
  RECT PressRect = {};
  Surface HeaderBackground;  // the grid picture's header band before the header was drawn
};

extern GridState Grid;

// a before b in the grid's order.
bool ComparePictures(const PictureEntry& a, const PictureEntry& b);
// Columns, cell step, thumbnail size and rows for the screen, the picture view's thirds and the
// lists' page rows.
void CalcGridMetrics();
// keepList false lists the folder anew; true re-sorts the list. Then the grid picture is laid out.
void LoadTN(bool keepList);
// The grid picture made anew, empty, with its header (or "no picture here.").
void LayOutGridPicture();
// The header band put back as the background had it, with the count header drawn anew.
void RedrawGridHeader();
// Re-lists the folder and starts a new pass (nothing in a folder that had no pictures).
void RefreshThumbnails();
// The sort change of the grid menu; `byTime` the key chosen.
void ChangeSort(bool byTime);
// Copies the thumbnail of cell i + 1 into cell i.
void ShiftCellBack(int index);
// The top-left corner of cell `index` in the grid picture.
POINT CellOrigin(int index);
// The cell under a point of the screen, -1 for none.
int CellAt(int x, int y);
// The whole screen for the current mode, presented.
void Redraw();
void DrawContent();
// The grid's taps with no menu or popup open.
void GridPenDown(int x, int y);
void GridPenUp(int x, int y);
