/*
 * Loads the settings program's pictures, derives the screen geometry from their sizes, and paints
 * each screen's fixed content into a tall off-screen background that is then shown through a
 * screen-high window. LoadSettingsGfx has to succeed before CalcLayout, which divides picture
 * widths, and CalcLayout has to run before a background is built, since row positions come from
 * Layout. Backgrounds carry half a screen above their content, so y positions in them start at
 * Layout.halfHeight, and DrawBackground subtracts the scroll offset from that same base.
 * RunTransition blocks while it slides a menu or page over the screen beneath it. Gfx, Layout,
 * Scroll and Program are shared with the other settings sources.
 */
#include "settings/screens.h"

#include <algorithm>
#include <iterator>

#include "common/first_start.h"
#include "common/log.h"
#include "graphics/blit.h"
#include "graphics/text.h"
#include "settings/about.h"
#include "settings/companions.h"
#include "settings/frame.h"
#include "settings/language_list.h"
#include "settings/layout.h"
#include "settings/list_box.h"
#include "settings/motion.h"
#include "settings/pages.h"
#include "settings/pin_keypad.h"
#include "settings/program.h"
#include "settings/row_editing.h"
#include "settings/settings_store.h"
#include "settings/status.h"
#include "settings/theme_screen.h"
#include "settings/wheels.h"
#include "settings/words.h"

SettingsGfx Gfx;
SettingsBrushes Brushes;
// W and H must be set before CalcLayout runs: it swaps them for the orientation but does not fill
// them in.
SettingsLayout Layout;
// Filled by DrawAboutBackground, so the link's position and width hold only after that page was
// drawn, and change when it is drawn again.
AboutLayout About;

namespace {

constexpr DWORD kTransitionFrameMs = 50;
// Five frames of at least 50 ms make a slide of about a quarter second. The opacity steps in
// MovingScreen are tuned to this count: with k up to 4, 30 - 6 * k ends at 6; from k = 6 on it
// would go below zero and wrap in the BYTE.
constexpr int kTransitionFrames = 5;
constexpr int kTextBoxHeight = 4000;  // tall enough for any wrapped text; the picture is cut

// The caller's buffer must hold MAX_PATH characters.
void GfxPath(WCHAR* path, LPCWSTR name) {
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", Companions.ProgramFolder, name);
}

// Reports a failure without a message; each caller decides whether the picture is required,
// optional or has a substitute.
bool LoadPicture(Surface& picture, LPCWSTR name) {
  WCHAR path[MAX_PATH];
  GfxPath(path, name);
  return picture.LoadFile(Display, path, 0, 0, 0) != 0;
}

void ShowMissedPicture(LPCWSTR name) {
  WCHAR path[MAX_PATH], text[MAX_PATH + 64];
  GfxPath(path, name);
  _snwprintf(text, std::size(text), u"File (%s) is missed, please reinstall %s.", path, u"Varnel");
  MessageBox(Program.window, text, u"Varnel", MB_ICONEXCLAMATION);
}

// A picture with both minimums 0 is optional: LoadSettingsGfx goes on without it. With either
// minimum set, a failed load or a smaller picture stops the start.
struct OwnPicture {
  Surface* surface;
  LPCWSTR name;
  // stonoff, for example, needs 12 columns: half of that is a switch 6 wide, and a sixth of the
  // switch is a knob step of 1 pixel.
  int minWidth, minHeight;  // what the layout divides by or cuts into
};

// A minimum has to follow the division in CalcLayout: stconicon holds 7 icons side by side and
// stbutton 3 states, so fewer columns would give a width of 0.
const OwnPicture kOwnPictures[] = {
    {&Gfx.stbox, u"stbox.png", 3, 2},         {&Gfx.stfirstbox, u"stfirstbox.png", 3, 2},
    {&Gfx.stlastbox, u"stlastbox.png", 3, 2}, {&Gfx.starrow, u"starrow.png", 0, 0},
    {&Gfx.highlight, u"highlight.png", 1, 1}, {&Gfx.sttopbar, u"sttopbar.png", 1, 1},
    {&Gfx.stonoff, u"stonoff.png", 12, 1},    {&Gfx.stlrL, u"stlrL.png", 2, 1},
    {&Gfx.stlrs, u"stlrs.png", 2, 1},         {&Gfx.stbutton, u"stbutton.png", 3, 1},
    {&Gfx.stconicon, u"stconicon.png", 7, 1}, {&Gfx.stcharge, u"stcharge.png", 2, 1},
    {&Gfx.sback, u"sback.png", 0, 0},         {&Gfx.exit, u"exit.png", 0, 0},
    {&Gfx.ppressed, u"ppressed.png", 0, 0},
};

// The height of a text picture once rendered (0 for an empty text).
int TextHeight(const Surface& s) { return s.width ? int(s.height) : 0; }

// The column of `src` that the stretched column x of a `width`-wide copy shows: the left and right
// halves are kept, the middle column repeats between them.
int StretchedIndex(int x, int width, int srcWidth) {
  // Example: a source 5 wide stretched to 9 has left 2 and right 3. Columns 0 and 1 map to
  // themselves, 6 to 8 map to 2 to 4, and 2 to 5 all show column 2. The same arithmetic serves
  // rows when heights are passed.
  int left = srcWidth / 2;
  int right = srcWidth - left;
  if (x < left) return x;
  if (x >= width - right) return srcWidth - (width - x);
  return left;
}

void Compose(Surface& dest, const Surface& src, int x, int y, DWORD rop = DRAW_OPACITY) {
  Surface::Compose(dest, Display, src, x, y, 0, 0, 0, 0, rop, OPACITY_FULL);
}

// RenderLabel and DrawHeading both ask here, so labels and headings switch between the two text
// styles together.
bool ShadowInUse() { return Settings.TextShadow != 0 && ResolutionShift == 1; }

// A row label: one line at the bold height when it fits, else two smaller lines.
void RenderLabel(Surface& out, LPCWSTR text, int width, int height) {
  // The text is measured on a memory DC at the bold height first, because that width decides
  // between the two layouts below.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateTahomaFont(Layout.boldText, 700, 0);
  SIZE size{};
  HGDIOBJ previous = SelectObject(dc, font);
  GetTextExtentPoint32(dc, text, int(wcslen(text)), &size);
  // The font has to leave the DC before it is deleted; GDI does not delete an object that is still
  // selected.
  SelectObject(dc, previous);
  DeleteObject(font);
  DeleteDC(dc);
  bool oneLine = size.cx <= width;
  int textHeight = oneLine ? Layout.boldText : Layout.smallText;
  UINT flags = oneLine ? DT_SINGLELINE : DT_WORDBREAK | DT_END_ELLIPSIS;
  if (ShadowInUse())
    DrawShadowText(out, Display, Settings.TextShadow, textHeight, 700, kWhiteText, text, flags,
                   width, height, 0, kTextKey);
  else
    DrawPlainText(out, Display, textHeight, 700, kWhiteText, text, flags, width, height, 0,
                  kTextKey);
}

// How wide a row's label may be: the space left of its control.
int LabelWidth(int kind) {
  // Example with Scaled(n) = n, a screen 240 wide and a switch 50 wide: switchLeft is 240 - 50 -
  // 12 = 178, which leaves 178 - 16 - 4 = 158 for the label.
  int left = Scaled(16);
  switch (kind) {
    case Kind_Switch:
      return Layout.switchLeft - left - Scaled(4);
    case Kind_Heading:
      return Layout.W - 2 * left;
    case Kind_Pin:
    case Kind_Exceptions:
    case Kind_RemindStart:
    case Kind_RemindEnd:
    case Kind_Wallpaper:
    case Kind_WallpaperL:
    case Kind_LockSound:
    case Kind_UnlockSound:
    case Kind_SleepTimer:
    case Kind_UnlockProgram:
    case Kind_RemindSound:
      // These rows have an arrow picture at the right edge; beyond its width, Scaled(64) is kept
      // free for the arrow's margin and the space between it and the label.
      return Layout.W - left - Gfx.starrow.width - Scaled(64);
    default:
      return Layout.arrowLeft - left - Scaled(4);
  }
}

// Decides which rows get the arrow picture. The range test relies on the enum order: a kind
// inserted between Kind_Wallpaper and Kind_RemindSound gets an arrow too, and should then have its
// own case in LabelWidth.
bool OpensSomething(int kind) {
  return kind == Kind_Pin || kind == Kind_Exceptions || kind == Kind_RemindStart ||
         kind == Kind_RemindEnd || (kind >= Kind_Wallpaper && kind <= Kind_RemindSound);
}

// Which piece a row of a page uses: 0 first, 1 middle, 2 last.
int PieceOf(int page, int r) {
  const SettingsRow* rows = Pages.rows[page];
  int count = Pages.pages[page].rowCount;
  // Headings split a page into groups of boxes. The index tests come first so that neither
  // neighbour is read outside the page's rows. For heading, A, B, C, heading, D the pieces are A
  // 0, B 1, C 2 and D 0: a row alone in its group counts as first.
  bool first = r == 0 || rows[r - 1].kind == Kind_Heading;
  bool last = r == count - 1 || rows[r + 1].kind == Kind_Heading;
  if (last && !first) return 2;
  return first ? 0 : 1;
}

// The box piece `piece` at a height of `units` rows, stretched to the boxes' width.
void DrawPiece(Surface& bg, int piece, int y, int units) {
  // Cheap to repeat for each row, as the pieces are rebuilt only when the width changes.
  PrepareBoxPieces(Layout.W - Scaled(12));
  const Surface& base = Gfx.pieces[piece];
  if (units <= 1) {
    Compose(bg, base, Scaled(6), y);
    return;
  }
  Surface tall;
  // rowHeight is one less than the box picture, so neighbouring boxes share a pixel line; the + 1
  // keeps that overlap for tall rows. With a box 41 high, a row of 2 units is 2 * 40 + 1 = 81.
  StretchKeepingEdges(tall, base, base.width, Layout.rowHeight * units + 1);
  Compose(bg, tall, Scaled(6), y);
}

bool MakeBackground(Surface& bg, int contentHeight) {
  Surface stbg;
  // A missing stbg.png is not fatal: one pixel of colour 0, scaled up, gives a plain background.
  if (!LoadPicture(stbg, u"stbg.png")) stbg.Fill(Display, 1, 1, 0, false, 0);
  // Half a screen above the content, for the pull beyond the top; below it what the lowest
  // offset and the pull beyond the end show (a screen and a quarter and the bottom bar).
  int height = Layout.H / 2 + contentHeight + Layout.H + Layout.H / 4 + Scaled(50);
  // Example with Scaled(50) = 50, H = 320 and content 400: 160 + 400 + 320 + 80 + 50 = 1010 lines.
  if (!Surface::Scale(bg, Display, stbg, Layout.W, height, false, false)) return false;
  bg.alphaBytes = 0;
  return true;
}

void DrawMenuEntries(Surface& bg) {
  Surface label;
  for (int i = 0; i < kPageCount; ++i) {
    int y = Layout.halfHeight + Layout.firstRowTop + i * Layout.rowHeight;
    // The first entry is tested before the last, as in PieceOf, so a single entry would get piece
    // 0.
    DrawPiece(bg, i == 0 ? 0 : i == kPageCount - 1 ? 2 : 1, y, 1);
    DrawPlainText(label, Display, Scaled(15), 500, kWhiteText, Pages.pages[i].title, 0, 0, 0, 0,
                  kTextKey);
    // Text pictures are drawn on a kTextKey ground, so they go on with the colour key; the box
    // would otherwise be covered by the text's rectangle.
    Compose(bg, label, Scaled(16), y + (Layout.rowHeight - TextHeight(label)) / 2, DRAW_COLORKEY);
    Compose(bg, Gfx.starrow, Layout.W - Gfx.starrow.width - Scaled(16),
            y + (Layout.rowHeight - Gfx.starrow.height) / 2);
  }
}

// Paints only the boxes, labels and arrow pictures. Switch positions and values are not part of
// the background, so a change of either does not by itself need a new one.
void DrawPageRows(Surface& bg, int page) {
  Surface label;
  int y = Layout.halfHeight + Layout.firstRowTop;
  for (int r = 0; r < Pages.pages[page].rowCount; ++r) {
    const SettingsRow& row = Pages.rows[page][r];
    int height = RowHeightOf(page, r);
    if (row.kind == Kind_Heading) {
      DrawPlainText(label, Display, Layout.smallText, 700, kWhiteText, row.label, 0, 0, 0, 0,
                    kTextKey);
      Compose(bg, label, Scaled(16), y + (height - TextHeight(label)) / 2, DRAW_COLORKEY);
      y += height;
      continue;
    }
    DrawPiece(bg, PieceOf(page, r), y, RowUnits(row));
    // Label and arrow are centred in the first unit of the row, not in its full height, so in a
    // row of several units they stay at the top.
    RenderLabel(label, row.label, LabelWidth(row.kind), Layout.rowHeight);
    Compose(bg, label, Scaled(16), y + (Layout.rowHeight - TextHeight(label)) / 2, DRAW_COLORKEY);
    if (OpensSomething(row.kind))
      Compose(bg, Gfx.starrow, Layout.W - Gfx.starrow.width - Scaled(16),
              y + (Layout.rowHeight - Gfx.starrow.height) / 2);
    y += height;
  }
}

// A wrapped text of the About page; returns its height.
int DrawAboutText(Surface& bg, LPCWSTR text, int weight, int y) {
  Surface picture;
  DrawPlainText(picture, Display, Layout.smallText, weight, kWhiteText, text, DT_WORDBREAK,
                Layout.W - Scaled(20), kTextBoxHeight, 0, kTextKey);
  Compose(bg, picture, Scaled(8), y, DRAW_COLORKEY);
  // An empty text returns 0, so the caller's next text moves up into its place.
  return TextHeight(picture);
}

// Draws the screen that stands still at x = 0; MovingScreen then slides the menu or page over it.
void FrameUnder(Transition t) {
  switch (t) {
    case Transition::MenuToList:
    case Transition::PageToList:
    case Transition::ListToPage:
      DrawListFrame(0);
      break;
    case Transition::MenuToTheme:
      DrawThemeScreen(0);
      break;
    case Transition::PageToWheels:
    case Transition::WheelsToPage:
      DrawWheels(0);
      break;
    case Transition::PageToKeypad:
    case Transition::KeypadToPage:
      DrawPinPage(0);
      break;
  }
}

void MovingScreen(Transition t, int k) {
  int step = Layout.W / kTransitionFrames;
  bool fromMenu = t == Transition::MenuToList || t == Transition::MenuToTheme;
  bool comingIn =
      t == Transition::WheelsToPage || t == Transition::KeypadToPage || t == Transition::ListToPage;
  // With W = 240 the step is 48: a leaving screen runs 0, -48, -96, -144, -192 and an arriving one
  // -240 to -48. Neither reaches its end position here, which the redraw requested by
  // RunTransition takes care of.
  int x = comingIn ? -Layout.W + k * step : -k * step;
  // Over the five frames the menu fades 30 to 6, a leaving page 32 to 16, and an arriving page
  // rises from 0 to 24.
  BYTE opacity = fromMenu ? BYTE(30 - 6 * k) : comingIn ? BYTE(6 * k) : BYTE(32 - 4 * k);
  if (fromMenu)
    DrawMenuAt(x, Scroll.menuOffset, opacity);
  else
    DrawPageAt(x, comingIn ? Scroll.pageOffset : Scroll.offset, opacity);
  // The bottom bar slides and fades along with the page only to and from the keypad; in the other
  // transitions it stays put at full opacity.
  bool barMoves = t == Transition::PageToKeypad || t == Transition::KeypadToPage;
  DrawButtonBar(barMoves ? x : 0, barMoves ? opacity : BYTE(OPACITY_FULL));
}

}  // namespace

void StretchKeepingEdges(Surface& out, const Surface& src, int width, int height) {
  // An empty source, a size of 0 or failed memory returns before out's size is touched. out must
  // not be src, because out's width and height are overwritten before src is read.
  if (!src.pixels || width <= 0 || height <= 0) return;
  if (!out.GrowPixels(int64_t(width) * height)) return;
  // If only the alpha memory fails, the copy is still made, without alpha.
  bool alpha = src.HasAlpha() && out.GrowAlpha(int64_t(width) * height);
  out.width = width;
  out.height = height;
  // Pixels take 2 bytes each, alpha values 1.
  out.pixelBytes = DWORD(width * height * 2);
  out.alphaBytes = alpha ? DWORD(width * height) : 0;
  for (int y = 0; y < height; ++y) {
    int sy = std::clamp(StretchedIndex(y, height, src.height), 0, int(src.height) - 1);
    for (int x = 0; x < width; ++x) {
      int sx = std::clamp(StretchedIndex(x, width, src.width), 0, int(src.width) - 1);
      out.pixels[y * width + x] = src.pixels[sy * src.width + sx];
      if (alpha) out.alpha[y * width + x] = src.alpha[sy * src.width + sx];
    }
  }
}

bool PictureUsable(const Surface& picture, int minWidth, int minHeight) {
  return picture.pixels && picture.width >= minWidth && picture.height >= minHeight;
}

// The name is compared without case. For a name outside the table both outputs stay untouched, so
// the caller sets them beforehand.
void PictureMinimum(LPCWSTR name, int* minWidth, int* minHeight) {
  for (const OwnPicture& p : kOwnPictures) {
    if (_wcsicmp(p.name, name) != 0) continue;
    *minWidth = p.minWidth;
    *minHeight = p.minHeight;
  }
}

bool StatusStripFits(int width) {
  // The strip's width tells which screen resolution the pictures were made for; one pixel less
  // also passes, so where Scaled gives 223, both 223 and 222 are accepted.
  int expected = Scaled(223);
  return width == expected || width == expected - 1;
}

bool LoadSettingsGfx() {
  DebugLog(u"Start loading gfx");
  // The load result is not tested here; the width check below decides, before the other pictures
  // are loaded.
  LoadPicture(Gfx.stsystem, u"stsystem.png");
  if (!StatusStripFits(Gfx.stsystem.width)) {
    MessageBox(nullptr,
               u"You have installed the wrong resolution version of Varnel. Please reinstall the "
               u"correct one.",
               u"Varnel", MB_ICONINFORMATION | MB_SETFOREGROUND);
    return false;
  }
  DrawPlainText(Gfx.creditLine, Display, Scaled(13), 400, kWhiteText, kCreditText, 0, 0, 0, 0,
                kTextKey);
  Surface lastWord;
  DrawPlainText(lastWord, Display, Scaled(13), 400, kWhiteText, wcsrchr(kCreditText, u' ') + 1, 0,
                0, 0, 0, kTextKey);
  Frame.creditStop = double(lastWord.width) - double(Gfx.creditLine.width);
  for (const OwnPicture& p : kOwnPictures) {
    bool loaded = LoadPicture(*p.surface, p.name);
    if ((p.minWidth || p.minHeight) &&
        !(loaded && PictureUsable(*p.surface, p.minWidth, p.minHeight))) {
      ShowMissedPicture(p.name);
      return false;
    }
  }
  Brushes.topBar.Create(Display.MakeColor(kTopBarRgb[0], kTopBarRgb[1], kTopBarRgb[2]));
  Brushes.accent.Create(Display.MakeColor(kAccentRgb[0], kAccentRgb[1], kAccentRgb[2]));
  Brushes.red.Create(Display.MakeColor(kRedRgb[0], kRedRgb[1], kRedRgb[2]));
  Brushes.line.Create(Display.MakeColor(kLineRgb[0], kLineRgb[1], kLineRgb[2]));
  Brushes.black.Create(0);
  UpdateSignal(ReadSignalStrength());
  // Registration comes last, so a start that failed on a picture has not registered the window.
  RegisterWithService(Program.window);
  DebugLog(u"gfx loaded");
  return true;
}

void CalcLayout() {
  // The angles are the system's DMDO values: 1 is a quarter turn, 4 three quarters.
  bool landscape = Program.screenAngle == 1 || Program.screenAngle == 4;
  // Swaps only when the sides disagree with the orientation, so repeated calls at the same angle
  // leave them alone.
  if (landscape != (Layout.W > Layout.H)) std::swap(Layout.W, Layout.H);
  SettingsLayout& l = Layout;
  l.halfHeight = l.H / 2;
  l.topBarHeight = Scaled(16);
  l.headingHeight = Scaled(20);
  l.margin = Scaled(12);
  l.boldText = Scaled(16);
  l.pixel = Scaled(1);
  l.smallText = Scaled(13);
  // One less than the picture, so that stacked boxes overlap by their border line. The floor of 1
  // keeps row heights positive.
  l.rowHeight = std::max(int(Gfx.stbox.height) - 1, 1);
  l.firstRowTop = Scaled(40);
  l.switchWidth = std::max(int(Gfx.stonoff.width) / 2, 1);
  l.switchHeight = Gfx.stonoff.height;
  l.switchLeft = l.W - l.switchWidth - l.margin;
  l.knobStep = std::max(l.switchWidth / 6, 1);
  l.arrowWidth = Gfx.stlrL.width / 2;
  l.arrowLeft = l.W - l.arrowWidth - l.margin;
  l.pressHalf = Gfx.stlrs.width / 2;
  l.arrowHeight = Gfx.stlrs.height;
  l.barHeight = Scaled(40);
  l.barTop = l.H - l.barHeight;
  // Four slots together are Scaled(20) wider than the screen: at W = 240 and Scaled(20) = 20, each
  // is 65 and the four take 260.
  l.slotWidth = (l.W + Scaled(20)) / 4;
  l.buttonWidth = Gfx.stbutton.width / 3;
  l.buttonHeight = Gfx.stbutton.height;
  l.confirmTop = l.H - Scaled(44);
  l.confirmYesX = Scaled(30);
  l.confirmNoX = l.W - Scaled(30) - l.buttonWidth;
  l.visibleHeight = l.H - l.barHeight - l.topBarHeight;
  l.conIconWidth = Gfx.stconicon.width / 7;
  l.chargeHalfWidth = Gfx.stcharge.width / 2;
  // The strips span the screen's width, so they are remade on each call to follow a rotation.
  StretchKeepingEdges(Gfx.headerStrip, Gfx.sttopbar, l.W, Scaled(70));
  StretchKeepingEdges(Gfx.barStrip, Gfx.sttopbar, l.W, l.barHeight);
  StretchKeepingEdges(Gfx.confirmStrip, Gfx.sttopbar, l.W, Scaled(100));
  // The highlight is read from its file again each time, so it is scaled from the full picture and
  // not from the one-pixel-wide copy of the previous call.
  Gfx.highlight.Release(false);
  Surface highlight;
  if (LoadPicture(highlight, u"highlight.png"))
    Surface::Scale(Gfx.highlight, Display, highlight, 1, std::max(l.rowHeight - 1, 1), true, false);
  if (Pages.built) ReadAllPathRows();
}

void PrepareBoxPieces(int width) {
  // The second test catches pieces that were not built although the width was noted. Only the
  // width is compared, so code that replaces the box pictures must also reset Gfx.pieceWidth.
  if (width == Gfx.pieceWidth && Gfx.pieces[0].width == width) return;
  const Surface* sources[] = {&Gfx.stfirstbox, &Gfx.stbox, &Gfx.stlastbox};
  for (int i = 0; i < 3; ++i)
    StretchKeepingEdges(Gfx.pieces[i], *sources[i], width, sources[i]->height);
  Gfx.pieceWidth = width;
}

// A null onto draws straight to the display; otherwise the heading becomes part of that picture.
void DrawHeading(Surface* onto, LPCWSTR text, int height, int y) {
  Surface white, dark;
  if (ShadowInUse()) {
    DrawShadowText(white, Display, Settings.TextShadow, height, 700, kWhiteText, text, 0, 0, 0, 0,
                   kTextKey);
  } else {
    DrawPlainText(white, Display, height, 700, kWhiteText, text, 0, 0, 0, 0, kTextKey);
    DrawPlainText(dark, Display, height, 700, kHeadingShadow, text, 0, 0, 0, 0, kTextKey);
  }
  int x = (Layout.W - int(white.width)) / 2;
  auto place = [&](Surface& s, int px, int py) {
    if (onto)
      Compose(*onto, s, px, py, DRAW_COLORKEY);
    else
      s.DrawPart(Display, px, py, 0, 0, 0, 0, DRAW_COLORKEY, OPACITY_FULL);
  };
  // Without the soft shadow, two dark copies give the white text an edge: one up and to the left,
  // one to the right. They must go first, since the white text has to lie on top. With the soft
  // shadow dark stays empty and the white picture is centred exactly.
  if (dark.width) {
    place(dark, x, y - 1);
    place(dark, x + 2, y);
  }
  place(white, dark.width ? x + 1 : x, y);
}

bool DrawMainBackground() {
  int content = Layout.rowHeight * 17;
  if (!MakeBackground(Gfx.menuBackground, content)) return false;
  WCHAR heading[kLabelChars + 16];
  _snwprintf(heading, std::size(heading), u"%s %s", u"Varnel", Words.s_Settings);
  DrawHeading(&Gfx.menuBackground, heading, Scaled(18), Layout.halfHeight + Scaled(19));
  DrawMenuEntries(Gfx.menuBackground);
  // The scroll range is shared by all screens, so rebuilding the menu picture while another screen
  // is open must leave that screen's range alone.
  if (Program.SettingsScreen == State_Menu) SetScrollRange(content, Layout.H - Scaled(50), 0);
  DebugLog(u"Main BG height %d CH=%d MCY=%d RMCY=%d sbH=%d", content, Layout.rowHeight,
           Scroll.lowest, Scroll.barRange, Scroll.barLength);
  return true;
}

bool DrawPageBackground(int page) {
  if (page == Page_About) return DrawAboutBackground();
  int content = PageContentHeight(page);
  // All pages share Gfx.background, so it holds one page at a time and has to be drawn again on a
  // change of page.
  if (!MakeBackground(Gfx.background, content)) return false;
  DrawHeading(&Gfx.background, Pages.pages[page].title, Scaled(16), Layout.halfHeight + Scaled(19));
  DrawPageRows(Gfx.background, page);
  SetScrollRange(content, Layout.H - Scaled(90), Scaled(50));
  DebugLog(u"BG height %d", content);
  return true;
}

bool DrawAboutBackground() {
  // The texts first, to know the content's height; then the background under them.
  Surface texts;
  if (!texts.Fill(Display, Layout.W, kTextBoxHeight, 0, false, 0)) return false;
  int y = Scaled(25);
  Surface version;
  DrawPlainText(version, Display, Scaled(16), 700, kWhiteText, kVersionText, 0, 0, 0, 0, kTextKey);
  Compose(texts, version, (Layout.W - int(version.width)) / 2, y, DRAW_COLORKEY);
  y += TextHeight(version) + Scaled(50) + 2 * Layout.rowHeight;
  y += DrawAboutText(texts, u"freeware license", 700, y);
  y += DrawAboutText(texts, FirstStartNotice, 400, y) + Layout.smallText;
  y += DrawAboutText(texts, u"disclaimer", 700, y);
  y += DrawAboutText(texts, FirstStartDisclaimer, 400, y);
  // y counts from the top of the content, while linkRowTop also includes firstRowTop. With y =
  // 600, firstRowTop 40, smallText 13 and rowHeight 40, linkRowTop is 40 + 600 + 39 = 679 and
  // contentHeight 600 + 39 + 80 = 719.
  About.linkRowTop = Layout.firstRowTop + y + 3 * Layout.smallText;
  About.contentHeight = y + 3 * Layout.smallText + 2 * Layout.rowHeight;
  if (!MakeBackground(Gfx.background, About.contentHeight)) return false;
  // Only the y lines in use are copied out of the much taller text picture.
  Surface::Compose(Gfx.background, Display, texts, 0, Layout.halfHeight + Layout.firstRowTop,
                   Layout.W, y, 0, 0, DRAW_COLORKEY, OPACITY_FULL);
  Surface link;
  DrawPlainText(link, Display, Layout.smallText, 400, kWhiteText, kMakerWebPage, 0, 0, 0, 0,
                kTextKey);
  About.linkWidth = link.width;
  Compose(Gfx.background, link, (Layout.W - int(link.width)) / 2,
          Layout.halfHeight + About.linkRowTop - Scaled(25), DRAW_COLORKEY);
  LoadPicture(Gfx.aboutButton, u"buttonG.png");
  DrawPlainText(Gfx.buttonText, Display, Scaled(15), 700, kButtonText, Words.s_Donate, 0, 0, 0, 0,
                kButtonTextKey);
  SetScrollRange(About.contentHeight, Layout.H - Scaled(90), Scaled(50));
  DebugLog(u"BG height %d", About.contentHeight);
  return true;
}

void DrawBackground(const Surface& background, int x, BYTE opacity) {
  const_cast<Surface&>(background)
      .DrawPart(Display, x, 0, Layout.W, Layout.H, 0, Layout.halfHeight - Scroll.offset,
                DRAW_OPACITY, opacity);
}

void PresentPaced(DWORD frameStart) {
  Display.Present();
  // The unsigned difference stays right when the tick count wraps. A frame that took 20 ms sleeps
  // 30; one over 50 ms is not delayed further.
  DWORD elapsed = GetTickCount() - frameStart;
  if (elapsed < kTransitionFrameMs) Sleep(kTransitionFrameMs - elapsed);
}

void RunTransition(Transition transition) {
  // The render timer rests while this loop draws, and is started again once the slide is over.
  KillTimer(Program.window, Timer_Render);
  // A press begun on the old screen must not go on as a drag on the new one.
  Motion.penHeld = false;
  Scroll.barOpacity = 0;
  for (int k = 0; k < kTransitionFrames; ++k) {
    DWORD start = GetTickCount();
    Display.Clear(0);
    // The order is the layering: the still screen, the moving one over it, then the title bar on
    // top of both.
    FrameUnder(transition);
    MovingScreen(transition, k);
    DrawTitleBar();
    PresentPaced(start);
  }
  SetTimer(Program.window, Timer_Render, kRenderPeriodMs, nullptr);
  Program.redraw = true;
}

void DrawListFrame(int x) {
  // The rows' texts are keyed pictures: what the screen showed before must not show through.
  Display.Select(&Brushes.black);
  Display.FillRect(x, Layout.topBarHeight, x + Layout.W, Layout.barTop, OPACITY_FULL, false);
  List.Paint(Scroll.offset, Motion.velocity);
  // Drawn after the rows, so that rows scrolled up under the header are covered by it.
  Gfx.headerStrip.DrawPart(Display, x, Layout.topBarHeight, Layout.W, Scaled(40), 0, 0,
                           DRAW_OPACITY, OPACITY_FULL);
  int titleY = Layout.topBarHeight + (Scaled(40) - TextHeight(Gfx.listTitle)) / 2;
  // With a hint the title moves up from the middle of the strip to make room for the second line
  // below it.
  if (Gfx.listHint.width) titleY = Layout.topBarHeight + Scaled(4);
  Gfx.listTitle.DrawPart(Display, x + (Layout.W - int(Gfx.listTitle.width)) / 2, titleY, 0, 0, 0, 0,
                         DRAW_COLORKEY, OPACITY_FULL);
  Gfx.listHint.DrawPart(Display, x + (Layout.W - int(Gfx.listHint.width)) / 2,
                        titleY + TextHeight(Gfx.listTitle), 0, 0, 0, 0, DRAW_COLORKEY,
                        OPACITY_FULL);
  if (Program.SettingsScreen == State_Exception) DrawExceptionHeader(x);
}
