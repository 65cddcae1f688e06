// What the browser draws with: the settings it reads at start, the skin pictures of the gfx
// folder beside the program, the labels of lang.ini with their English defaults, the layout
// lengths and positions, and the text pictures in the browser's styles.
#pragma once

#include "graphics/surface.h"
#include "platform/base/types.h"

struct BrowserSettings {
  bool DebugOn = false;
  WCHAR TimeFormat[20] = {};  // at most 40 bytes with the terminator
  BYTE ZoomFactor = 2;        // the crop view's full zoom: the picture's shown size times this
};

struct SkinPictures {
  Surface TopBar;           // sttopbar.png: the title and bottom bands, the menu and popup panel
  Surface Button;           // stbutton.png: popup buttons, 3 frames
  Surface SubFolder;        // subbutton.png
  Surface MenuItem;         // stbuttonL.png: menu items, 2 frames
  Surface System;           // stsystem.png: battery, status icons and the battery fill
  Surface FolderIcon;       // iconfolder.png
  Surface ConnectionKinds;  // stconicon.png, 7 frames
  Surface Charge;           // stcharge.png, 2 frames
  Surface Zoom;             // zoominout.png: frame 1 the left button, frame 0 the right
  Surface Arrows;           // sarrows.png: previous, next
  Surface Pressed;          // ppressed.png
  Surface Back;             // sback.png
  Surface Menu;             // smenu.png
  Surface AddMark;          // add.png
  Surface Done;             // pbutton.png with the Done label
  Surface TitleColumn;      // the top bar stretched to the title band's height, one column
  Surface FileTitleColumn;  // the same, 32 high: the file list's title band
  Surface PanelColumn;      // the top bar stretched to the menu panel's height, one column
  Surface CancelLabel;      // the third bar button: s_Cancel in white
  Surface NoPicture;        // "no picture here."
  Surface Hint;             // s_BrowseHints
};

// The labels, each buffer as long as its key's limit.
struct BrowserLabels {
  WCHAR s_OK[10], s_NoService[30], s_FlightMode[30], s_VarnelWallpaperFolder[30],
      s_VarnelWallpaper[30], s_Portrait[20], s_Landscape[20], s_Cancel[30], s_Delete[30],
      s_SortByTime[30], s_SortByName[30], s_Refresh[30], s_SetLockSound[30], s_SetUnlockSound[30],
      s_SetRemindSound[30], s_Play[10], s_Stop[10], s_LoadThisTheme[30], s_UnlockRunExe[30],
      s_AddThisExe[30], s_NoPicture[30], s_FileCorrupt[30], s_AscendSymbol[30], s_DescendSymbol[30],
      s_BrowseHints[80], s_Done[20];
};

struct BrowserLayout {
  BYTE Shift = 0;    // the resolution shift
  int W = 0, H = 0;  // the screen as drawn now (exchanged on a quarter turn)
  int StatusBarHeight = 0;
  int RowHeight = 0;
  int TitleBandHeight = 0;  // the hint's height + 34 << shift
  int BottomBarTop = 0;
  int LabelFontHeight = 0;
  int MenuClosedTop = 0;
  int PopupPanelTop = 0;
  int PopupTitleTop = 0;
  int PopupButtonTop = 0;
  int MenuItemHeight = 0;     // one frame of stbuttonL.png
  int ButtonWidth = 0;        // one frame of stbutton.png
  RECT BarButtons[3] = {};    // back, menu, Cancel of the bottom bar
  RECT TopButtons[3] = {};    // back, menu, Cancel of the picture view's top bar
  RECT ViewButtons[4] = {};   // left zoom, right zoom, previous, next
  RECT PopupButtons[3] = {};  // first, middle, last of the three-button popup
  RECT TwoButtons[2] = {};    // OK, Cancel
  RECT DoneButton = {};
  int Thirds[2] = {};  // the picture view's thirds: W / 3 and W - W / 3
};

extern BrowserSettings Settings;
extern SkinPictures Skin;
extern BrowserLabels Labels;
extern BrowserLayout Layout;

// Text colours (GDI 0x00BBGGRR).
constexpr COLORREF DarkText = 0x0A0A0A;
constexpr COLORREF LightShadow = 0xC8C8C8;
constexpr COLORREF WhiteText = 0xFFFFFF;
constexpr COLORREF KeyBackground = 0xFF00FF;  // the colour key of text pictures

// My Pictures into ListFolder; DebugOn and TimeFormat when the settings key already existed.
void LoadBrowserSettings();
// The skin pictures, the service's registration and the pictures made from them.
void LoadGfx();
void LoadLabels();
// Lengths and positions for the screen's size and orientation.
void CalcLayout();

// A text picture with a transparent background (drawn with DRAW_COLORKEY): `shadow` lays the light
// grey copy one pixel right of and below it. boxWidth 0: as wide as the text.
BOOL RenderLabel(Surface& out, LPCWSTR text, int height, int weight, COLORREF colour, bool shadow,
                 UINT flags = 0, int boxWidth = 0, int boxHeight = 0);
// In the label font (LabelFontHeight, weight 700).
BOOL RenderLabelFont(Surface& out, LPCWSTR text, COLORREF colour, bool shadow);
// Draws a text picture at (x, y) over what is there.
void DrawLabel(const Surface& label, int x, int y, BYTE opacity = 32);
// A skin picture's frame `frame` of `frames` side by side, at (x, y).
void DrawFrame(const Surface& picture, int frames, int frame, int x, int y, BYTE opacity = 32);
int FrameWidth(const Surface& picture, int frames);
bool InRect(const RECT& r, int x, int y);
// The x of a text `width` wide centred on the screen, or ending at its right edge when it is wider
// (so that the end of a long path shows).
int CentredOrEnd(int width);
WORD Colour(BYTE r, BYTE g, BYTE b);
// A rectangle of the view filled with `colour` at `opacity`.
void FillBox(int x1, int y1, int x2, int y2, WORD colour, BYTE opacity);
// The press highlight: blue at opacity 15.
void DrawHighlight(const RECT& r);
RECT RectAt(int x, int y, int w, int h);
