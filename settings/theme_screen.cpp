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

constexpr BYTE kBoxFadeIn = 6;
constexpr BYTE kBoxFadeOut = 8;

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
  const_cast<Surface&>(text).DrawPart(Display, x + (half - int(text.width)) / 2,
                                      y + (int(ThemeGfx.button.height) - int(text.height)) / 2, 0,
                                      0, 0, 0, DRAW_COLORKEY, OPACITY_FULL);
}

bool ArmedButton(int which) {
  return Editing.buttonRowPressed && ThemeButtonAt(Motion.downX, Motion.downY) == which;
}

}  // namespace

bool LoadThemePageGfx() {
  Surface stbg;
  if (!LoadNamed(stbg, u"stbg.png")) stbg.Fill(Display, 1, 1, 0, false, 0);
  Surface::Scale(ThemeGfx.background, Display, stbg, Layout.W, Layout.H, true, false);
  ThemeGfx.background.alphaBytes = 0;
  DrawHeading(&ThemeGfx.background, Pages.pages[Page_Theme].title, Scaled(16), Scaled(19));
  LoadNamed(ThemeGfx.button, u"buttonG.png");
  LoadNamed(ThemeGfx.barOn, u"tbaron.png");
  LoadNamed(ThemeGfx.barOff, u"tbaroff.png");
  LoadNamed(ThemeGfx.box, u"ptbox.png");
  if (!LoadNamed(ThemeGfx.boxButton, u"ptbuttonL.png")) LoadNamed(ThemeGfx.boxButton, u"ptbutton.png");
  DrawPlainText(ThemeGfx.saveText, Display, Scaled(16), 700, kButtonText, Words.s_SaveTheme, 0, 0,
                0, 0, kButtonTextKey);
  DrawPlainText(ThemeGfx.loadText, Display, Scaled(16), 700, kButtonText, Words.s_LoadTheme, 0, 0,
                0, 0, kButtonTextKey);
  DrawPlainText(ThemeGfx.cancelText, Display, Scaled(15), 700, kButtonText, Words.s_Cancel, 0, 0,
                0, 0, kButtonTextKey);
  ThemeGfx.buttonX = (Layout.W - ButtonWidth()) / 2;
  ThemeGfx.saveY = Layout.firstRowTop + Layout.rowHeight * 3 / 2;
  ThemeGfx.loadY = Layout.firstRowTop + Layout.rowHeight * 3;
  ThemeGfx.loaded = true;
  return true;
}

void UnloadThemePageGfx() {
  Surface* pictures[] = {&ThemeGfx.background, &ThemeGfx.button,   &ThemeGfx.barOn,
                         &ThemeGfx.barOff,     &ThemeGfx.box,      &ThemeGfx.boxButton,
                         &ThemeGfx.saveText,   &ThemeGfx.loadText, &ThemeGfx.cancelText};
  for (Surface* s : pictures) s->Release(true);
  ThemeGfx.loaded = false;
}

void DrawThemeScreen(int x) {
  ThemeGfx.background.DrawPart(Display, x, 0, 0, 0, 0, 0, DRAW_OPACITY, OPACITY_FULL);
  DrawButton(x + ThemeGfx.buttonX, ThemeGfx.saveY, ThemeGfx.saveText, ArmedButton(1));
  DrawButton(x + ThemeGfx.buttonX, ThemeGfx.loadY, ThemeGfx.loadText, ArmedButton(2));
}

void DrawThemeBox() {
  if (ThemeJob.boxKind != Box_None)
    ThemeJob.boxOpacity = BYTE(std::min(ThemeJob.boxOpacity + kBoxFadeIn, int(OPACITY_FULL)));
  else
    ThemeJob.boxOpacity = BYTE(std::max(ThemeJob.boxOpacity - kBoxFadeOut, 0));
  if (ThemeJob.boxOpacity == 0) return;
  Program.redraw = true;
  BYTE opacity = ThemeJob.boxOpacity;
  int left = (Layout.W - int(ThemeGfx.box.width)) / 2;
  int top = (Layout.H - int(ThemeGfx.box.height)) / 2;
  ThemeGfx.box.DrawPart(Display, left, top, 0, 0, 0, 0, DRAW_OPACITY, opacity);
  if (ThemeJob.boxKind == Box_Save || ThemeJob.boxKind == Box_Load) {
    int barX = (Layout.W - int(ThemeGfx.barOff.width)) / 2;
    int barY = top + int(ThemeGfx.box.height) / 2;
    ThemeGfx.barOff.DrawPart(Display, barX, barY, 0, 0, 0, 0, DRAW_OPACITY, opacity);
    int filled = int(int64_t(ThemeGfx.barOn.width) * std::clamp(ThemeJob.progress.load(), 0, 100) /
                     100);
    if (filled > 0)
      ThemeGfx.barOn.DrawPart(Display, barX, barY, filled, 0, 0, 0, DRAW_OPACITY, opacity);
  }
}

int ThemeButtonAt(int x, int y) {
  int left = ThemeGfx.buttonX, right = left + ButtonWidth(), height = ThemeGfx.button.height;
  if (x < left || x >= right) return 0;
  if (y >= ThemeGfx.saveY && y < ThemeGfx.saveY + height) return 1;
  if (y >= ThemeGfx.loadY && y < ThemeGfx.loadY + height) return 2;
  return 0;
}
