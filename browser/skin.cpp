/*
 * Loads the settings, labels and pictures, works out where things go on the screen, and supplies
 * the drawing helpers that use them. The order matters: LoadGfx renders text from Labels at sizes
 * taken from Layout.Shift, so the labels and the shift come first. CalcLayout then measures the
 * loaded pictures and the rendered hint, so it follows LoadGfx. Text pictures carry their coverage
 * as an alpha plane, which lets DrawLabel lay them over what is already drawn.
 */
#include "browser/skin.h"

#include <algorithm>
#include <cstdio>

#include "browser/crop_view.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/status_bar.h"
#include "browser/bars.h"
#include "common/langfile.h"
#include "common/log.h"
#include "common/settings_store_values.h"
#include "graphics/blit.h"
#include "graphics/resolution.h"
#include "platform/platform.h"

BrowserSettings Settings;
SkinPictures Skin;
BrowserLabels Labels;
BrowserLayout Layout;

namespace {

struct SkinFile {
  Surface* picture;
  LPCWSTR name;
};

// Ties each file in the gfx folder to the Skin member that receives it, so LoadGfx can load them
// in one loop.
const SkinFile kSkinFiles[] = {
    {&Skin.TopBar, u"sttopbar.png"},
    {&Skin.Button, u"stbutton.png"},
    {&Skin.SubFolder, u"subbutton.png"},
    {&Skin.MenuItem, u"stbuttonL.png"},
    {&Skin.System, u"stsystem.png"},
    {&Skin.FolderIcon, u"iconfolder.png"},
    {&Skin.ConnectionKinds, u"stconicon.png"},
    {&Skin.Charge, u"stcharge.png"},
    {&Skin.Zoom, u"zoominout.png"},
    {&Skin.Arrows, u"sarrows.png"},
    {&Skin.Pressed, u"ppressed.png"},
    {&Skin.Back, u"sback.png"},
    {&Skin.Menu, u"smenu.png"},
    {&Skin.AddMark, u"add.png"},
    {&Skin.Done, u"pbutton.png"},
};

struct LabelRow {
  WCHAR* buffer;
  int limit;
  LPCWSTR key;
  LPCWSTR english;
};

// Each limit must match the length of its buffer in BrowserLabels, because ReadLangValue is given
// only the pointer and this number.
const LabelRow kLabels[] = {
    {Labels.s_OK, 10, u"s_OK=", u"OK"},
    {Labels.s_NoService, 30, u"s_NoService=", u"No Service"},
    {Labels.s_FlightMode, 30, u"s_FlightMode=", u"Flight Mode"},
    {Labels.s_VarnelWallpaperFolder, 30, u"s_VarnelWallpaperFolder=",
     u"Set as Varnel Wallpaper Folder"},
    {Labels.s_VarnelWallpaper, 30, u"s_VarnelWallpaper=", u"Set as Varnel Wallpaper"},
    {Labels.s_Portrait, 20, u"s_Portrait=", u"Portrait"},
    {Labels.s_Landscape, 20, u"s_Landscape=", u"Landscape"},
    {Labels.s_Cancel, 30, u"s_Cancel=", u"Cancel"},
    {Labels.s_Delete, 30, u"s_Delete=", u"Delete"},
    {Labels.s_SortByTime, 30, u"s_SortByTime=", u"Sort by Time"},
    {Labels.s_SortByName, 30, u"s_SortByName=", u"Sort by Name"},
    {Labels.s_Refresh, 30, u"s_Refresh=", u"Refresh"},
    {Labels.s_SetLockSound, 30, u"s_SetLockSound=", u"Set as Lock Sound"},
    {Labels.s_SetUnlockSound, 30, u"s_SetUnlockSound=", u"Set as Unlock Sound"},
    {Labels.s_SetRemindSound, 30, u"s_SetRemindSound=", u"Set as Reminder Sound"},
    {Labels.s_Play, 10, u"s_Play=", u"Play"},
    {Labels.s_Stop, 10, u"s_Stop=", u"Stop"},
    {Labels.s_LoadThisTheme, 30, u"s_LoadThisTheme=", u"Load this Theme"},
    {Labels.s_UnlockRunExe, 30, u"s_UnlockRunExe=", u"Run another app when unlock"},
    {Labels.s_AddThisExe, 30, u"s_AddThisExe=", u"Add this EXE to Exception"},
    {Labels.s_NoPicture, 30, u"s_NoPicture=", u"no picture here."},
    {Labels.s_FileCorrupt, 30, u"s_FileCorrupt=", u"file corrupted."},
    {Labels.s_AscendSymbol, 30, u"s_AscendSymbol=", u"\u25B2"},
    {Labels.s_DescendSymbol, 30, u"s_DescendSymbol=", u"\u25BC"},
    {Labels.s_BrowseHints, 80, u"s_BrowseHints=",
     u"tap folder to browse or arrow to view the sub-folder."},
    {Labels.s_Done, 20, u"s_Done=", u"Done"},
};

constexpr int kLabelWeight = 700;
// The number of item heights, each with its gap, that CalcLayout allows for in the panel column.
constexpr int kMenuPanelItems = 7;

// Coverage of a white-on-black text picture as an alpha value 0..32 (green has the most bits).
BYTE CoverageOf(WORD pixel) { return BYTE(((pixel >> 5) & 0x3F) * 32 / 63); }

// The text in white on black, its coverage becoming the alpha plane of a picture of `colour`.
bool RenderCoverage(Surface& out, LPCWSTR text, int height, int weight, COLORREF colour, UINT flags,
                    int boxWidth, int boxHeight) {
  Screen& screen = Program.Display;
  if (!text || !text[0]) return false;
  if (!out.RenderText(screen, height, weight, WhiteText, text, flags, boxWidth, boxHeight, 0, 0,
                      false, 0)) {
    return false;
  }
  const int64_t count = out.PixelCount();
  if (!out.GrowAlpha(count)) return false;
  const WORD fill = screen.MakeColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  // The coverage has to be read before the pixel is overwritten. Afterwards every pixel has the
  // same colour and only the alpha plane holds the letter shapes.
  for (int64_t i = 0; i < count; ++i) {
    out.alpha[i] = CoverageOf(out.pixels[i]);
    out.pixels[i] = fill;
  }
  return true;
}

// `text` laid over `shadow` one pixel right of and below it.
bool LayOverShadow(Surface& out, const Surface& text, const Surface& shadow) {
  Screen& screen = Program.Display;
  const WORD black = 0;
  // One pixel more each way makes room for the offset shadow. Both inputs must have the same size,
  // since the loops below check bounds against `text` only.
  if (!out.Fill(screen, text.width + 1, text.height + 1, black, true, 0)) return false;
  Spread spread(screen);
  for (LONG y = 0; y < out.height; ++y) {
    for (LONG x = 0; x < out.width; ++x) {
      const int64_t at = int64_t(y) * out.width + x;
      BYTE a = 0;
      WORD p = black;
      if (x >= 1 && y >= 1) {
        const int64_t s = int64_t(y - 1) * shadow.width + (x - 1);
        a = shadow.alpha[s];
        p = shadow.pixels[s];
      }
      if (x < text.width && y < text.height) {
        const int64_t t = int64_t(y) * text.width + x;
        const BYTE ta = text.alpha[t];
        // Where there is no shadow the text pixel is taken as it is; blending it with the black
        // fill would darken the letter edges.
        p = a == 0 ? text.pixels[t] : spread.Blend(p, text.pixels[t], ta);
        // The text covers its share and the shadow shows through the rest: 16 over 16 gives 16 +
        // 16 * 16 / 32 = 24. The result cannot pass 32.
        a = BYTE(ta + a * (32 - ta) / 32);
      }
      out.pixels[at] = p;
      out.alpha[at] = a;
    }
  }
  return true;
}

void LoadSkinPicture(Surface& picture, LPCWSTR name) {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", Program.ProgramFolder, name);
  // A failed load is not reported; the picture is released and loading goes on with the next one.
  if (!picture.Load(Program.Display, path, 0, 0, 0, false)) picture.Release(false);
}

// A one-pixel column of the top bar stretched to `height`.
void StretchColumn(Surface& column, int height) {
  // With no top bar or no height the column is released, so one stretched for an earlier layout
  // does not stay in use.
  if (!Skin.TopBar.pixels || height <= 0) {
    column.Release(false);
    return;
  }
  Surface::Scale(column, Program.Display, Skin.TopBar, 1, height, false, false);
}

void CentreIn(RECT& r, int x, int bandTop, int bandHeight, const Surface& picture, int frames) {
  const int w = FrameWidth(picture, frames), h = picture.height;
  // Only the vertical position is centred here; the caller works out x. A picture taller than the
  // band starts above it.
  r = RectAt(x, bandTop + (bandHeight - h) / 2, w, h);
}

void PlaceBarButtons(RECT* buttons, int bandTop) {
  const int W = Layout.W, third = W / 3;
  const int backW = Skin.Back.width, menuW = Skin.Menu.width, cancelW = Skin.CancelLabel.width;
  // Back is centred in the left third, the menu on the whole width and Cancel in the right third.
  // With W 240, pictures 40 wide start at 20, 100 and 180.
  CentreIn(buttons[0], (third - backW) / 2, bandTop, Layout.TitleBandHeight, Skin.Back, 1);
  CentreIn(buttons[1], (W - menuW) / 2, bandTop, Layout.TitleBandHeight, Skin.Menu, 1);
  CentreIn(buttons[2], W - third + (third - cancelW) / 2, bandTop, Layout.TitleBandHeight,
           Skin.CancelLabel, 1);
}

void PlacePictureViewButtons() {
  const int s = Layout.Shift, W = Layout.W;
  // Four slots of width V start 10 << s left of the screen and end as far beyond its right edge.
  // With W 240 and s 0, V is 65 and the slots start at -10, 55, 120 and 185. The zoom buttons take
  // the outer slots and the arrows the inner ones.
  const int V = (W + (20 << s)) / 4;
  const int zoomW = FrameWidth(Skin.Zoom, 2), arrowW = FrameWidth(Skin.Arrows, 2);
  const int left = (V - zoomW) / 2 - (10 << s);
  const int previous = (V - arrowW) / 2 + V - (10 << s);
  const int top = Layout.BottomBarTop, band = Layout.TitleBandHeight;
  CentreIn(Layout.ViewButtons[0], left, top, band, Skin.Zoom, 2);
  CentreIn(Layout.ViewButtons[1], (20 << s) + left + W - V, top, band, Skin.Zoom, 2);
  CentreIn(Layout.ViewButtons[2], previous, top, band, Skin.Arrows, 2);
  CentreIn(Layout.ViewButtons[3], previous + V, top, band, Skin.Arrows, 2);
}

void PlacePopupButtons() {
  const int s = Layout.Shift, W = Layout.W, bw = Layout.ButtonWidth, bh = Skin.Button.height;
  const int y = Layout.PopupButtonTop;
  // With W 240, s 0 and buttons 60 wide, the three start at 10, 90 and 170, and the pair below at
  // 30 and 150.
  Layout.PopupButtons[0] = RectAt(10 << s, y, bw, bh);
  Layout.PopupButtons[1] = RectAt((W - bw) / 2, y, bw, bh);
  Layout.PopupButtons[2] = RectAt(W - bw - (10 << s), y, bw, bh);
  Layout.TwoButtons[0] = RectAt(30 << s, y, bw, bh);
  Layout.TwoButtons[1] = RectAt(W - (30 << s) - bw, y, bw, bh);
}

}  // namespace

int FrameWidth(const Surface& picture, int frames) {
  return frames > 0 ? picture.width / frames : 0;
}

bool InRect(const RECT& r, int x, int y) {
  // The right and bottom edges lie outside, so a point on the border of two touching rectangles
  // belongs to one of them only.
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

RECT RectAt(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

// With W 240, a width of 200 starts at 20 and one of 300 at -60.
int CentredOrEnd(int width) { return width > Layout.W ? Layout.W - width : (Layout.W - width) / 2; }

WORD Colour(BYTE r, BYTE g, BYTE b) { return Program.Display.MakeColor(r, g, b); }

void FillBox(int x1, int y1, int x2, int y2, WORD colour, BYTE opacity) {
  Screen& screen = Program.Display;
  Brush brush;
  brush.Create(colour);
  Brush* previous = screen.Select(&brush);
  screen.FillRect(x1, y1, x2, y2, opacity, false);
  // The screen holds a pointer to the local brush, so it must let go before this function returns.
  // With no earlier brush to select, the pointer is cleared directly.
  if (previous) {
    screen.Select(previous);
  } else {
    screen.brush = nullptr;
  }
}

void DrawHighlight(const RECT& r) {
  FillBox(r.left, r.top, r.right, r.bottom, Colour(82, 112, 246), 15);
}

BOOL RenderLabel(Surface& out, LPCWSTR text, int height, int weight, COLORREF colour, bool shadow,
                 UINT flags, int boxWidth, int boxHeight) {
  if (!shadow) return RenderCoverage(out, text, height, weight, colour, flags, boxWidth, boxHeight);
  Surface top, under;
  // Both copies use the same text, font and box, which gives them the equal size LayOverShadow
  // needs. `out` is not touched until both have succeeded.
  if (!RenderCoverage(top, text, height, weight, colour, flags, boxWidth, boxHeight) ||
      !RenderCoverage(under, text, height, weight, LightShadow, flags, boxWidth, boxHeight)) {
    return 0;
  }
  return LayOverShadow(out, top, under);
}

BOOL RenderLabelFont(Surface& out, LPCWSTR text, COLORREF colour, bool shadow) {
  return RenderLabel(out, text, Layout.LabelFontHeight, kLabelWeight, colour, shadow);
}

void DrawLabel(const Surface& label, int x, int y, BYTE opacity) {
  const_cast<Surface&>(label).DrawPart(Program.Display, x, y, 0, 0, 0, 0, DRAW_OPACITY, opacity);
}

void DrawFrame(const Surface& picture, int frames, int frame, int x, int y, BYTE opacity) {
  // In a picture 180 wide with 3 frames, frame 2 starts at x 120. A zero width means there is
  // nothing to draw.
  const int w = FrameWidth(picture, frames);
  if (w <= 0) return;
  const_cast<Surface&>(picture).DrawPart(Program.Display, x, y, w, picture.height, frame * w, 0,
                                         DRAW_OPACITY, opacity);
}

void LoadBrowserSettings() {
  SHGetSpecialFolderPath(nullptr, Request.ListFolder, CSIDL_MYPICTURES, FALSE);
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &key, &disposition) != ERROR_SUCCESS) {
    return;
  }
  // A key that was just created holds no values, so the built-in defaults stay.
  if (disposition == REG_OPENED_EXISTING_KEY) {
    BYTE debug = 0;
    // Room for one byte only: a larger stored value makes the query fail and DebugOn keeps its
    // default.
    DWORD bytes = 1;
    if (RegQueryValueEx(key, u"DebugOn", nullptr, nullptr, &debug, &bytes) == ERROR_SUCCESS)
      Settings.DebugOn = debug != 0;
    g_Log.debugOn = Settings.DebugOn;
    // The text may be stored without its terminator: the buffer is cleared first.
    WCHAR format[20] = {};
    // The last character is held back, so at most 19 are read and the cleared buffer always ends
    // in a zero. Longer data fails the query and leaves TimeFormat as it was.
    bytes = sizeof(format) - sizeof(WCHAR);
    if (RegQueryValueEx(key, u"TimeFormat", nullptr, nullptr, reinterpret_cast<BYTE*>(format),
                        &bytes) == ERROR_SUCCESS) {
      wcscpy_s(Settings.TimeFormat, 20, format);
    }
  }
  RegCloseKey(key);
}

void LoadLabels() {
  const LangFile lang = ReadLangFile();
  for (const LabelRow& row : kLabels)
    ReadLangValue(lang, row.key, row.buffer, row.english, row.limit);
}

void LoadGfx() {
  DebugLog(u"Start loading gfx");
  for (const SkinFile& file : kSkinFiles) LoadSkinPicture(*file.picture, file.name);
  const int s = Layout.Shift;
  // Set before the labels are made, because RenderLabelFont takes its height from here.
  Layout.LabelFontHeight = 15 << s;
  RenderLabelFont(Skin.CancelLabel, Labels.s_Cancel, WhiteText, false);
  // The hint wraps within the screen's width, and the height of the finished picture later sets
  // TitleBandHeight in CalcLayout.
  RenderLabel(Skin.Hint, Labels.s_BrowseHints, 12 << s, 300, WhiteText, false,
              DT_CENTER | DT_WORDBREAK, GetSystemMetrics(SM_CXSCREEN), 24 << s);
  RenderLabel(Skin.NoPicture, Labels.s_NoPicture, Layout.LabelFontHeight, 400, DarkText, true);
  FitDoneButton();
  DebugLog(u"gfx loaded (z=%d)", Settings.ZoomFactor);
  RegisterWithService();
}

void CalcLayout() {
  const int s = Layout.Shift;
  Layout.W = GetSystemMetrics(SM_CXSCREEN);
  Layout.H = GetSystemMetrics(SM_CYSCREEN);
  const int W = Layout.W, H = Layout.H;
  Layout.StatusBarHeight = 16 << s;
  Layout.RowHeight = 28 << s;
  Layout.TitleBandHeight = Skin.Hint.height + (34 << s);
  Layout.BottomBarTop = H - Layout.TitleBandHeight;
  // With H 320 and s 0, the closed menu starts at 270, the popup panel at 250, its title at 255
  // and its buttons at 276.
  Layout.MenuClosedTop = H - (50 << s);
  Layout.PopupPanelTop = H - (50 << s) - (20 << s);
  Layout.PopupTitleTop = H - (50 << s) - (15 << s);
  Layout.PopupButtonTop = H + (6 << s) - (50 << s);
  Layout.MenuItemHeight = Skin.MenuItem.height;
  Layout.ButtonWidth = FrameWidth(Skin.Button, 3);
  Layout.Thirds[0] = W / 3;
  // Measured from the right edge so that both outer parts are equally wide: W 320 gives 106 and
  // 214, leaving the remainder to the middle.
  Layout.Thirds[1] = W - W / 3;
  StretchColumn(Skin.TitleColumn, Layout.TitleBandHeight);
  StretchColumn(Skin.FileTitleColumn, 32 << s);
  // An item height of 26 at s 0 gives (26 + 4) * 7 + 15 = 225.
  StretchColumn(Skin.PanelColumn, (Layout.MenuItemHeight + (4 << s)) * kMenuPanelItems + (15 << s));
  // The placing functions read the band, bar and button lengths from Layout, so those must be set
  // above this point.
  PlaceBarButtons(Layout.BarButtons, Layout.BottomBarTop);
  PlaceBarButtons(Layout.TopButtons, Layout.StatusBarHeight);
  PlacePictureViewButtons();
  PlacePopupButtons();
  Layout.DoneButton =
      RectAt(W - Skin.Done.width, Layout.StatusBarHeight + ((32 << s) - Skin.Done.height) / 2,
             Skin.Done.width, Skin.Done.height);
  FitCropViewToScreen();
}
