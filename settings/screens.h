// The settings program's own pictures and their resolution check, the layout, the backgrounds of
// the menu, the pages and the About page, the frame of the two list screens, and the 5-frame
// transitions between screens.
#pragma once

#include "graphics/brush.h"
#include "graphics/surface.h"
#include "platform/platform.h"

struct SettingsGfx {
  Surface stsystem, stbox, stfirstbox, stlastbox, starrow, highlight, sttopbar, stonoff, stlrL,
      stlrs, stbutton, stconicon, stcharge, sback, exit, ppressed;
  Surface headerStrip;   // sttopbar stretched 70 << shift tall, for the list headers
  Surface barStrip;      // sttopbar stretched across the bottom bar
  Surface confirmStrip;  // the confirm box's strip
  Surface creditLine;
  Surface menuBackground;  // the main menu's, kept while a page is open
  Surface background;      // the open page's or the About page's
  Surface aboutButton;     // "buttonG.png" of the About page
  Surface buttonText;      // the About page's button word
  Surface snapshot;        // the frame a transition starts from
  Surface pieces[3];       // the box pieces stretched to `pieceWidth`: first, middle, last
  int pieceWidth;
  Surface listTitle, listHint;
};

struct SettingsBrushes {
  Brush topBar, accent, red, line, black;
};

extern SettingsGfx Gfx;
extern SettingsBrushes Brushes;

// The About page's link band, measured when its background is drawn.
struct AboutLayout {
  int linkWidth;
  int linkRowTop;  // of the link row in the content at offset 0
  int contentHeight;
};
extern AboutLayout About;

// Loads the program's own pictures; false after the wrong-resolution message.
bool LoadSettingsGfx();
// A picture too small to lay out counts as missing.
bool PictureUsable(const Surface& picture, int minWidth, int minHeight);
// `src` stretched to width x height: its left and right (top and bottom) halves kept, the middle
// column (row) repeated between them.
void StretchKeepingEdges(Surface& out, const Surface& src, int width, int height);
// The least size of one of the program's own pictures (unchanged for a picture without one).
void PictureMinimum(LPCWSTR name, int* minWidth, int* minHeight);
// The status strip's width for this resolution.
bool StatusStripFits(int width);
void CalcLayout();

bool DrawMainBackground();
bool DrawPageBackground(int page);
bool DrawAboutBackground();
// The background of the current screen at x, with the scroll offset.
void DrawBackground(const Surface& background, int x, BYTE opacity);
// A heading in the heading style, centred at y on a surface (or the screen when null).
void DrawHeading(Surface* onto, LPCWSTR text, int height, int y);

// The transitions: 5 frames paced to 50 ms with the render timer stopped.
enum class Transition {
  MenuToList,
  MenuToTheme,
  PageToWheels,
  WheelsToPage,
  PageToKeypad,
  KeypadToPage,
  PageToList,
  ListToPage,
};
void RunTransition(Transition transition);
// One paced frame: presents and sleeps out the rest of 50 ms since `frameStart`.
void PresentPaced(DWORD frameStart);

// The list screens: the header strip with the title, the list control below.
void DrawListFrame(int x);
// The stretched box pieces of a width (cached until another width is asked for).
void PrepareBoxPieces(int width);
