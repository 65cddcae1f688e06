/*
 * Draws the theme screen, a background with a save and a load button, and the box that shows a
 * theme job's progress or message on top. LoadThemePageGfx fills ThemeGfx with pictures and button
 * texts and has to run before the drawing. ThemeJob says what the box shows; its texts are
 * rendered again when they differ from those remembered in ThemeGfx. FadeThemeBox moves the
 * opacity one step per call, and DrawThemeBox paints with whatever opacity it finds. Painting and
 * hit testing both take their places from Box(), so the button acts exactly where it is seen.
 */
#include "settings/theme_screen.h"

#include <algorithm>

#include "common/log.h"
#include "graphics/blit.h"
#include "graphics/helpers.h"
#include "graphics/text.h"
#include "settings/companions.h"
#include "settings/layout.h"
#include "settings/motion.h"
#include "settings/pages.h"
#include "settings/program.h"
#include "settings/row_editing.h"
#include "settings/screens.h"
#include "settings/themes.h"
#include "settings/words.h"

ThemeScreenGfx ThemeGfx;

namespace {

// Looks up the point where the pen went down, not where it is now. ThemeButtonAt depends on the
// box's kind, so the same point can stop matching a page button once a box comes up.
bool ArmedButtonOf(int which) {
  return Editing.buttonRowPressed && ThemeButtonAt(Motion.downX, Motion.downY) == which;
}

// Steps of opacity for one FadeThemeBox call. From 20 the box fades out as 12, 4, 0.
constexpr BYTE kBoxFadeIn = 6;
constexpr BYTE kBoxFadeOut = 8;
// Equal to none of the ThemeBoxTitle values, so the first box after loading renders its title.
constexpr BYTE kNoTitle = 255;

// The box's rows from its top: a margin, the title (two text rows), the name (one), the message
// or the bar (two), then the button.
struct BoxGeometry {
  int left, top, width, height;
  int textRow, titleY, nameY, lineY, buttonX, buttonY, buttonWidth, buttonHeight;
};

// Places everything from the box picture's size, centred on the screen. If Scaled returned its
// argument, the title would start 6 below the top, the name 42, the message or bar 60 and the
// button 100.
BoxGeometry Box() {
  BoxGeometry g{};
  g.textRow = Scaled(18);
  // The button picture holds two faces side by side, so one button is half as wide as the picture.
  g.buttonWidth = int(ThemeGfx.boxButton.width) / 2;
  g.buttonHeight = int(ThemeGfx.boxButton.height);
  g.width = int(ThemeGfx.box.width);
  g.height = int(ThemeGfx.box.height);
  g.left = (Layout.W - g.width) / 2;
  g.top = (Layout.H - g.height) / 2;
  g.titleY = g.top + Scaled(6);
  g.nameY = g.titleY + 2 * g.textRow;
  g.lineY = g.nameY + g.textRow;
  g.buttonX = g.left + (g.width - g.buttonWidth) / 2;
  g.buttonY = g.lineY + 2 * g.textRow + Scaled(4);
  return g;
}

// The height Box() needs: five text rows (two title, one name, two message) with the margins and
// the button. A change to the steps in Box() has to be made here too, or the button leaves the
// box.
int BoxContentHeight() {
  return Scaled(6) + 5 * Scaled(18) + Scaled(4) + int(ThemeGfx.boxButton.height) + Scaled(6);
}

// A load's progress box has no button, so it cannot be cancelled from here.
bool BoxHasButton(BYTE kind) { return kind == Box_Save || kind == Box_Message; }

// Renders only what changed since the last frame, because drawing text on every frame of a fade
// would be wasted work.
void RenderBoxTexts(const BoxGeometry& g) {
  int width = g.width - Scaled(10);
  // Read once, so the text drawn and the title remembered belong together even if the job changes
  // it meanwhile.
  BYTE title = ThemeJob.title;
  if (title != ThemeGfx.titleShown) {
    const WCHAR* text = title == Title_Saving     ? Words.s_SavingTheme
                        : title == Title_Checking ? Words.s_CheckingTheme
                                                  : Words.s_LoadingTheme;
    DrawPlainText(ThemeGfx.titleText, Display, Scaled(15), 400, kWhiteText, text,
                  DT_CENTER | DT_WORDBREAK, width, 2 * g.textRow, 0, kTextKey);
    ThemeGfx.titleShown = title;
  }
  if (wcscmp(ThemeJob.name, ThemeGfx.nameShown) != 0) {
    DrawPlainText(ThemeGfx.nameText, Display, Scaled(15), 700, kWhiteText, ThemeJob.name,
                  DT_CENTER | DT_SINGLELINE, width, g.textRow, 0, kTextKey);
    wcscpy_s(ThemeGfx.nameShown, MAX_PATH, ThemeJob.name);
  }
  // The message buffer is read only under Box_Message, since the worker finishes writing it before
  // it sets that kind.
  if (ThemeJob.boxKind == Box_Message && !ThemeGfx.messageShown) {
    DrawPlainText(ThemeGfx.messageText, Display, Scaled(15), 400, kWhiteText, ThemeJob.message,
                  DT_CENTER | DT_WORDBREAK, width, 2 * g.textRow, 0, kTextKey);
    ThemeGfx.messageShown = true;
  }
}

void DrawBoxText(Surface& text, const BoxGeometry& g, int y, BYTE opacity) {
  // A text that has not been rendered has no pixels and is skipped. The left margin of Scaled(5)
  // is half of the Scaled(10) that RenderBoxTexts takes off the width.
  if (text.pixels)
    text.DrawPart(Display, g.left + Scaled(5), y, 0, 0, 0, 0, DRAW_COLORKEY, opacity);
}

void DrawBoxLine(BYTE kind, const BoxGeometry& g, BYTE opacity) {
  // The message takes the two rows where the bar would be.
  if (kind == Box_Message) return DrawBoxText(ThemeGfx.messageText, g, g.lineY, opacity);
  int barX = (Layout.W - int(ThemeGfx.barOff.width)) / 2;
  int barY = g.lineY + (2 * g.textRow - int(ThemeGfx.barOff.height)) / 2;
  ThemeGfx.barOff.DrawPart(Display, barX, barY, 0, 0, 0, 0, DRAW_OPACITY, opacity);
  // The worker may change the progress at any moment, so one loaded value is used, held within 0
  // to 100 to keep the filled part inside the picture. At 50 percent a bar 200 wide shows 100
  // pixels.
  double progress = std::clamp(ThemeJob.progress.load(), 0.0, 100.0);
  int filled = int(double(ThemeGfx.barOn.width) * progress * 0.01);
  // A width of 0 is what other calls pass to draw a whole picture, so an empty bar must not be
  // drawn at all.
  if (filled > 0)
    ThemeGfx.barOn.DrawPart(Display, barX, barY, filled, 0, 0, 0, DRAW_OPACITY, opacity);
}

void DrawBoxButton(BYTE kind, const BoxGeometry& g, BYTE opacity) {
  // After Cancel the button stays down until the save worker has noticed the flag and the box
  // closes.
  bool pressed = ArmedButtonOf(ThemeButton_Box) || (kind == Box_Save && Workers.save.cancel);
  ThemeGfx.boxButton.DrawPart(Display, g.buttonX, g.buttonY, g.buttonWidth, g.buttonHeight,
                              pressed ? g.buttonWidth : 0, 0, DRAW_OPACITY, opacity);
  Surface& text = kind == Box_Save ? ThemeGfx.cancelText : ThemeGfx.closeText;
  text.DrawPart(Display, g.buttonX + (g.buttonWidth - int(text.width)) / 2,
                g.buttonY + (g.buttonHeight - int(text.height)) / 2, 0, 0, 0, 0, DRAW_COLORKEY,
                opacity);
}

// Looks in the same gfx folder that CheckThemeFiles checks. False means the file is missing or
// could not be loaded.
bool LoadNamed(Surface& s, LPCWSTR name) {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", Companions.ProgramFolder, name);
  return FileExists(path) && s.LoadFile(Display, path, 0, 0, 0) != 0;
}

int ButtonWidth() { return ThemeGfx.button.width / 2; }

void DrawButton(int x, int y, const Surface& text, bool pressed) {
  int half = ButtonWidth();
  ThemeGfx.button.DrawPart(Display, x, y, half, ThemeGfx.button.height, pressed ? half : 0, 0,
                           DRAW_OPACITY, OPACITY_FULL);
  // DrawPart is not callable on a const Surface, hence the cast.
  const_cast<Surface&>(text).DrawPart(Display, x + (half - int(text.width)) / 2,
                                      y + (int(ThemeGfx.button.height) - int(text.height)) / 2, 0,
                                      0, 0, 0, DRAW_COLORKEY, OPACITY_FULL);
}

}  // namespace

bool LoadThemePageGfx() {
  Surface stbg;
  // Without the picture, one filled pixel stands in and Scale stretches it over the whole screen.
  if (!LoadNamed(stbg, u"stbg.png")) stbg.Fill(Display, 1, 1, 0, false, 0);
  Surface::Scale(ThemeGfx.background, Display, stbg, Layout.W, Layout.H, true, false);
  ThemeGfx.background.alphaBytes = 0;
  // The heading is painted into the background, so it moves along when DrawThemeScreen is given an
  // x.
  DrawHeading(&ThemeGfx.background, Pages.pages[Page_Theme].title, Scaled(16), Scaled(19));
  LoadNamed(ThemeGfx.button, u"buttonG.png");
  LoadNamed(ThemeGfx.barOn, u"tbaron.png");
  LoadNamed(ThemeGfx.barOff, u"tbaroff.png");
  // ptbuttonL.png is not among ThemeImages, so a theme may lack it and ptbutton.png is then used.
  if (!LoadNamed(ThemeGfx.boxButton, u"ptbuttonL.png"))
    LoadNamed(ThemeGfx.boxButton, u"ptbutton.png");
  Surface box;
  LoadNamed(box, u"ptbox.png");
  // Needs boxButton loaded first, since BoxContentHeight adds its height. A picture is made taller
  // when too low for the content but never shortened.
  StretchKeepingEdges(ThemeGfx.box, box, box.width, std::max(int(box.height), BoxContentHeight()));
  DrawPlainText(ThemeGfx.saveText, Display, Scaled(16), 700, kButtonText, Words.s_SaveTheme, 0, 0,
                0, 0, kButtonTextKey);
  DrawPlainText(ThemeGfx.loadText, Display, Scaled(16), 700, kButtonText, Words.s_LoadTheme, 0, 0,
                0, 0, kButtonTextKey);
  DrawPlainText(ThemeGfx.cancelText, Display, Scaled(15), 700, kButtonText, Words.s_Cancel, 0, 0, 0,
                0, kButtonTextKey);
  DrawPlainText(ThemeGfx.closeText, Display, Scaled(15), 700, kButtonText, Words.s_OK, 0, 0, 0, 0,
                kButtonTextKey);
  // The remembered texts are forgotten, because unloading released their surfaces and an unchanged
  // title or name would otherwise not be rendered again.
  ThemeGfx.titleShown = kNoTitle;
  ThemeGfx.nameShown[0] = 0;
  ThemeGfx.messageShown = false;
  ThemeGfx.buttonX = (Layout.W - ButtonWidth()) / 2;
  // With rows 40 high the save button starts 60 below the first row's top and the load button 120
  // below it.
  ThemeGfx.saveY = Layout.firstRowTop + Layout.rowHeight * 3 / 2;
  ThemeGfx.loadY = Layout.firstRowTop + Layout.rowHeight * 3;
  ThemeGfx.loaded = true;
  return true;
}

void UnloadThemePageGfx() {
  Surface* pictures[] = {&ThemeGfx.background, &ThemeGfx.button,    &ThemeGfx.barOn,
                         &ThemeGfx.barOff,     &ThemeGfx.box,       &ThemeGfx.boxButton,
                         &ThemeGfx.saveText,   &ThemeGfx.loadText,  &ThemeGfx.cancelText,
                         &ThemeGfx.closeText,  &ThemeGfx.titleText, &ThemeGfx.nameText,
                         &ThemeGfx.messageText};
  for (Surface* s : pictures) s->Release(true);
  // DrawThemeBox draws nothing while this is false; DrawThemeScreen does not test it.
  ThemeGfx.loaded = false;
}

// x shifts the whole screen sideways. ThemeButtonAt knows no such shift, so its answers fit the
// screen at x = 0.
void DrawThemeScreen(int x) {
  ThemeGfx.background.DrawPart(Display, x, 0, 0, 0, 0, 0, DRAW_OPACITY, OPACITY_FULL);
  int left = x + ThemeGfx.buttonX;
  DrawButton(left, ThemeGfx.saveY, ThemeGfx.saveText, ArmedButtonOf(ThemeButton_Save));
  DrawButton(left, ThemeGfx.loadY, ThemeGfx.loadText, ArmedButtonOf(ThemeButton_Load));
}

void FadeThemeBox() {
  // The sums are made as int and limited before the cast; in a BYTE, 253 + 6 would wrap to 3.
  if (ThemeJob.boxKind != Box_None)
    ThemeJob.boxOpacity = BYTE(std::min(ThemeJob.boxOpacity + kBoxFadeIn, int(OPACITY_FULL)));
  else
    ThemeJob.boxOpacity = BYTE(std::max(ThemeJob.boxOpacity - kBoxFadeOut, 0));
  if (ThemeJob.boxOpacity == 0) {
    ThemeGfx.messageText.Release(false);
    ThemeGfx.messageShown = false;
    return;
  }
  // Asked for at full opacity too, so the bar keeps moving while the box stands still.
  Program.redraw = true;
}

void DrawThemeBox() {
  // The opacity decides, not the kind, so a closed box is still drawn while it fades.
  if (ThemeJob.boxOpacity == 0 || !ThemeGfx.loaded) return;
  // Read before RenderBoxTexts, so a frame that shows the message has already rendered it, even if
  // the worker changes the kind in between.
  BYTE kind = ThemeJob.boxKind;
  BYTE opacity = ThemeJob.boxOpacity;
  BoxGeometry g = Box();
  RenderBoxTexts(g);
  ThemeGfx.box.DrawPart(Display, g.left, g.top, 0, 0, 0, 0, DRAW_OPACITY, opacity);
  DrawBoxText(ThemeGfx.titleText, g, g.titleY, opacity);
  DrawBoxText(ThemeGfx.nameText, g, g.nameY, opacity);
  // While the box fades out it keeps showing what it showed last.
  BYTE shown = kind != Box_None ? kind : ThemeGfx.messageShown ? BYTE(Box_Message) : BYTE(Box_Save);
  DrawBoxLine(shown, g, opacity);
  if (BoxHasButton(shown)) DrawBoxButton(shown, g, opacity);
}

int ThemeButtonAt(int x, int y) {
  BYTE kind = ThemeJob.boxKind;
  // While a kind is set the two page buttons are dead. They act again as soon as it is Box_None,
  // even during the fade.
  if (kind != Box_None) {
    BoxGeometry g = Box();
    bool inside = BoxHasButton(kind) && x >= g.buttonX && x < g.buttonX + g.buttonWidth &&
                  y >= g.buttonY && y < g.buttonY + g.buttonHeight;
    return inside ? ThemeButton_Box : ThemeButton_None;
  }
  int left = ThemeGfx.buttonX, right = left + ButtonWidth(), height = ThemeGfx.button.height;
  // The left and top edges belong to a button, the right and bottom ones do not.
  if (x < left || x >= right) return ThemeButton_None;
  if (y >= ThemeGfx.saveY && y < ThemeGfx.saveY + height) return ThemeButton_Save;
  if (y >= ThemeGfx.loadY && y < ThemeGfx.loadY + height) return ThemeButton_Load;
  return ThemeButton_None;
}
