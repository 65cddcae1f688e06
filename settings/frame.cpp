/*
 * Paints the screen back to front: content, title bar, a dark veil when a box is up, bottom bar or
 * confirm box, theme box and credit line, and then presents it. DrawContent picks the drawer by
 * the current screen, and on a settings page DrawRow picks the look by the row's kind. The menu's
 * highlights follow Scroll.offset, which DrawMenuAt and DrawPageAt swap for the time of their
 * drawing. DrawSwitchRow, FadeScrollBar and DrawCreditLine also advance an animation by one step
 * per call and set Program.redraw, so drawing them twice in a frame would double their speed.
 */
#include "settings/frame.h"

#include <algorithm>
#include <iterator>

#include "common/log.h"
#include "graphics/blit.h"
#include "graphics/text.h"
#include "settings/layout.h"
#include "settings/list_box.h"
#include "settings/motion.h"
#include "settings/pages.h"
#include "settings/pin_keypad.h"
#include "settings/program.h"
#include "settings/row_editing.h"
#include "settings/screens.h"
#include "settings/status.h"
#include "settings/theme_screen.h"
#include "settings/themes.h"
#include "settings/time_rows.h"
#include "settings/wheels.h"
#include "settings/words.h"

FrameState Frame;

namespace {

// Opacity of the black laid over the whole screen, title bar included, while a box is up.
constexpr BYTE kDimOpacity = 16;
// An upper limit for the veil on a disabled row: DrawPage takes the smaller of this and the page's
// own opacity, so a page that is fading never gets a veil stronger than itself.
constexpr BYTE kCoverOpacity = 20;
constexpr BYTE kHighlightOpacity = 18;

// The glyphs of the status strip: source x and width, both scaled.
struct Glyph {
  // The table holds the numbers before scaling; DrawGlyph applies Scaled to both.
  int x, width;
};
// The index is the icon number kept in Status, so the order must stay. Entry 0 is the field behind
// the battery gauge, which DrawTitleBar draws itself.
constexpr Glyph kGlyphs[] = {{0, 21},   {23, 18},  {45, 18},  {66, 18},  {89, 13},
                             {110, 21}, {152, 17}, {170, 18}, {188, 17}, {206, 17}};
// The gauge lies in the gap between entry 5, which ends at 110 + 21 = 131, and entry 6, which
// starts at 152. Its greatest width is 16, so it ends at 148.
constexpr int kBatteryGaugeX = 132;

// The value texts drawn on the arrow controls, rendered when a row's value changes.
struct ValueTexts {
  // One cached picture for each row. The valid flag is needed because a row may really hold 0,
  // which is also what the shown field starts with.
  Surface text[kPageCount][kRowsPerPage];
  int shown[kPageCount][kRowsPerPage];
  bool valid[kPageCount][kRowsPerPage];
};
ValueTexts g_values;

// DrawPart is not const, hence the cast, which lets the drawers take const pictures. The zero
// width and height stand for the whole picture.
void Blit(const Surface& s, int x, int y, BYTE opacity, DWORD rop = DRAW_OPACITY) {
  const_cast<Surface&>(s).DrawPart(Display, x, y, 0, 0, 0, 0, rop, opacity);
}

void BlitPart(const Surface& s, int x, int y, int w, int h, int srcX, int srcY, BYTE opacity) {
  const_cast<Surface&>(s).DrawPart(Display, x, y, w, h, srcX, srcY, DRAW_OPACITY, opacity);
}

// Texts are rendered on a background of kTextKey, so they need the colour key; with plain opacity
// the background would be drawn as a box around the letters.
void BlitText(const Surface& s, int x, int y, BYTE opacity) {
  Blit(s, x, y, opacity, DRAW_COLORKEY);
}

// A picture wider than the space hangs over evenly: in a width of 100, a text of 60 starts at +20
// and one of 120 at -10.
void BlitCentred(const Surface& s, int left, int width, int y, BYTE opacity) {
  BlitText(s, left + (width - int(s.width)) / 2, y, opacity);
}

// Takes two corners, not a corner and a size, and leaves the brush selected in Display.
void Fill(const Brush& brush, int x1, int y1, int x2, int y2, BYTE opacity) {
  Display.Select(const_cast<Brush*>(&brush));
  Display.FillRect(x1, y1, x2, y2, opacity, false);
}

// Centres on the row's first line only: with a row height of 40, a control 24 high starts 8 below
// the row's top.
int ControlY(int rowTop, int height) { return rowTop + (Layout.rowHeight - height) / 2; }

// The picture holds the unlit face at 0 and the lit face one arrowWidth further right.
void DrawControl(int x, int rowTop, bool lit, BYTE opacity) {
  BlitPart(Gfx.stlrL, x + Layout.arrowLeft, ControlY(rowTop, Gfx.stlrL.height), Layout.arrowWidth,
           Gfx.stlrL.height, lit ? Layout.arrowWidth : 0, 0, opacity);
}

void DrawOnControl(const Surface& text, int x, int rowTop, BYTE opacity) {
  BlitCentred(text, x + Layout.arrowLeft, Layout.arrowWidth, ControlY(rowTop, text.height),
              opacity);
}

// Renders the text only when the row has none yet or its value differs from the one shown. The
// row's kind is not compared, so it has to stay the same for a given page and row. The reference
// points into the cache and its picture changes with the next new value.
const Surface& ValueText(int page, int r, int kind, int value) {
  if (!g_values.valid[page][r] || g_values.shown[page][r] != value) {
    WCHAR text[16];
    switch (kind) {
      case Kind_OffSeconds:
      case Kind_Seconds:
        _snwprintf(text, 16, u"%d s", value);
        break;
      case Kind_Tenths:
        // Steps of a tenth are shown in thousandths, so a value of 5 reads "500".
        _snwprintf(text, 16, u"%d", value * 100);
        break;
      case Kind_Minutes:
        _snwprintf(text, 16, u"%d m", value);
        break;
      default:
        _snwprintf(text, 16, u"%d", value);
        break;
    }
    DrawPlainText(g_values.text[page][r], Display, Layout.boldText, 700, kWhiteText, text, 0, 0, 0,
                  0, kTextKey);
    g_values.shown[page][r] = value;
    g_values.valid[page][r] = true;
  }
  return g_values.text[page][r];
}

// For most number kinds 0 means off: the control is unlit and has no text. With alwaysLit, 0 is a
// setting like the others and is written out.
void DrawNumberRow(int page, int r, int x, int y, BYTE opacity, bool alwaysLit) {
  const SettingsRow& row = Pages.rows[page][r];
  bool lit = alwaysLit || row.value != 0;
  DrawControl(x, y, lit, opacity);
  if (lit) DrawOnControl(ValueText(page, r, row.kind, row.value), x, y, opacity);
  DrawPressHighlight(page, r, x, y);
}

// A text on a row's second line: centred, or kept 3 << shift inside the right edge when wider.
void DrawSecondLine(const Surface& text, int x, int rowTop, BYTE opacity) {
  if (!text.width) return;
  // The second line is a further rowHeight below the first. With a row height of 40, a text 16
  // high and a scale of 1, a row at 100 gets its text at 100 + 40 + 12 - 2 = 150.
  int y = rowTop + Layout.rowHeight + (Layout.rowHeight - int(text.height)) / 2 - Scaled(2);
  int left = (Layout.W - int(text.width)) / 2;
  // A wide text loses its beginning, not its end, which for a path keeps the file name in view.
  // With a width of 240, a scale of 1 and a text of 300, left is 240 - 3 - 300 = -63.
  if (int(text.width) > Layout.W - Scaled(3)) left = Layout.W - Scaled(3) - int(text.width);
  BlitText(text, x + left, y, opacity);
}

void DrawPickerRow(int page, int r, int x, int y, BYTE opacity) {
  const SettingsRow& row = Pages.rows[page][r];
  DrawControl(x, y, true, opacity);
  // Value 0 uses caption 1, so caption 0 is never drawn here. The clamp keeps a stored value
  // outside the table on its first or last usable caption.
  int caption = std::clamp(row.value + 1, 1, kOptionCaptions - 1);
  DrawOnControl(WordPics.option[caption], x, y, opacity);
  DrawPressHighlight(page, r, x, y);
  DrawSecondLine(RowTexts.text[page][r], x, y, opacity);
}

void DrawSourceRow(int page, int r, int x, int y, BYTE opacity) {
  const SettingsRow& row = Pages.rows[page][r];
  // Only the weather row has an off state; the other kinds drawn here are lit at 0 too.
  DrawControl(x, y, !(row.kind == Kind_Weather && row.value == 0), opacity);
  DrawPressHighlight(page, r, x, y);
  DrawSecondLine(RowTexts.text[page][r], x, y, opacity);
}

// The arrow of a row that opens something, and the words placed before it.
int ArrowLeft() { return Layout.W - Gfx.starrow.width - Scaled(16) - Scaled(4); }

void DrawTimeRow(int page, int r, int x, int y, BYTE opacity) {
  DrawRowHighlight(r, x, y, opacity);
  const Surface& text = RowTexts.text[page][r];
  // Right-aligned: the text ends where the arrow's space begins, whatever its length.
  BlitText(text, x + ArrowLeft() - int(text.width), ControlY(y, text.height), opacity);
}

void DrawLinkRow(int r, int x, int y, BYTE opacity) {
  // The underline shows only while the pen is on the link, so both the flag and the row must
  // match; pressedRow alone is also set for other rows.
  if (!Editing.aboutLinkPressed || Program.pressedRow != r) return;
  int left = x + (Layout.W - About.linkWidth) / 2;
  Fill(Brushes.topBar, left, y - Scaled(5), left + About.linkWidth, y - Scaled(5) + Scaled(2),
       opacity);
}

// "buttonG.png" holds its normal and pressed faces side by side.
void DrawButtonRow(int r, int x, int y, BYTE opacity) {
  const Surface& button = Gfx.aboutButton;
  int half = button.width / 2;
  int left = x + (Layout.W - half) / 2;
  bool pressed = Editing.buttonRowPressed && Program.pressedRow == r;
  BlitPart(button, left, y + Scaled(15), half, button.height, pressed ? half : 0, 0, opacity);
  BlitCentred(Gfx.buttonText, left, half,
              y + Scaled(15) + (int(button.height) - int(Gfx.buttonText.height)) / 2, opacity);
}

// Row kinds that share a look share a drawer, and a new kind must be added here or its row stays
// without a control. Headings and unknown kinds draw nothing, which leaves the page's background
// picture as it is.
void DrawRow(int page, int r, int x, int y, BYTE opacity) {
  const SettingsRow& row = Pages.rows[page][r];
  switch (row.kind) {
    case Kind_Heading:
      return;
    case Kind_Switch:
      return DrawSwitchRow(page, r, x, y, opacity);
    case Kind_OffSeconds:
    case Kind_Tenths:
    case Kind_Seconds:
    case Kind_Number:
    case Kind_Minutes:
    case Kind_AppointmentCount:
    case Kind_Days:
      return DrawNumberRow(page, r, x, y, opacity, false);
    case Kind_Led:
    case Kind_Opacity:
    case Kind_CountryCode:
      // These kinds pass true because their 0 is a real choice and has to be readable.
      return DrawNumberRow(page, r, x, y, opacity, true);
    case Kind_SlideAnswer:
    case Kind_FullBattery:
    case Kind_PowerAction:
    case Kind_PondleClose:
    case Kind_Shadow:
    case Kind_TaskCount:
    case Kind_Curtain:
    case Kind_RemindAlert:
      return DrawThreeWayRow(page, r, x, y, opacity);
    case Kind_CallerId:
    case Kind_InCallLock:
      return DrawFourWayRow(page, r, x, y, opacity);
    case Kind_DisplayMode:
    case Kind_Alignment:
    case Kind_TextSize:
    case Kind_SliderPosition:
    case Kind_SlideTextSize:
    case Kind_Snooze:
    case Kind_ClockAlignment:
      return DrawListRow(page, r, x, y, opacity);
    case Kind_Pin:
      return DrawPinRow(page, r, x, y, opacity);
    case Kind_Exceptions:
      return DrawRowHighlight(r, x, y, opacity);
    case Kind_RemindStart:
    case Kind_RemindEnd:
      return DrawTimeRow(page, r, x, y, opacity);
    case Kind_DatePicture:
    case Kind_TimePicture:
    case Kind_AptTimePicture:
    case Kind_AptDatePicture:
    case Kind_Time2Picture:
      return DrawPickerRow(page, r, x, y, opacity);
    case Kind_Weather:
    case Kind_ClockFolder:
    case Kind_PinDelay:
    case Kind_Clock2Folder:
      return DrawSourceRow(page, r, x, y, opacity);
    case Kind_Wallpaper:
    case Kind_WallpaperL:
      DrawRowHighlight(r, x, y, opacity);
      return DrawSecondLine(RowTexts.text[page][r], x, y, opacity);
    case Kind_LockSound:
    case Kind_UnlockSound:
    case Kind_SleepTimer:
    case Kind_UnlockProgram:
    case Kind_RemindSound:
      return DrawPathRow(page, r, x, y, opacity);
    case Kind_PageContent:
      return DrawLinkRow(r, x, y, opacity);
    case Kind_Button:
      return DrawButtonRow(r, x, y, opacity);
    default:
      return;
  }
}

// The slot of the bottom bar: its left edge and width as drawn.
int SlotLeft(int slot) { return slot * Layout.slotWidth - Scaled(10); }

// Back and Exit have pictures of their own; Save and Default put a word on the common button face.
// The pressed mark comes last so that it lies over both sorts.
void DrawBarButton(int slot, int x, BYTE opacity) {
  int left = x + SlotLeft(slot);
  int centreY = Layout.barTop + Layout.barHeight / 2;
  if (slot == Slot_Back || slot == Slot_Exit) {
    const Surface& image = slot == Slot_Back ? Gfx.sback : Gfx.exit;
    Blit(image, left + (Layout.slotWidth - int(image.width)) / 2, centreY - int(image.height) / 2,
         opacity);
  } else {
    int bx = left + (Layout.slotWidth - Layout.buttonWidth) / 2;
    int by = centreY - Layout.buttonHeight / 2;
    BlitPart(Gfx.stbutton, bx, by, Layout.buttonWidth, Layout.buttonHeight, 0, 0, opacity);
    const Surface& word = slot == Slot_Save ? WordPics.barSave : WordPics.barDefault;
    BlitCentred(word, bx, Layout.buttonWidth, centreY - int(word.height) / 2, opacity);
  }
  if (Editing.barPressed[slot])
    Blit(Gfx.ppressed, left + (Layout.slotWidth - int(Gfx.ppressed.width)) / 2,
         centreY - int(Gfx.ppressed.height) / 2, opacity);
}

// Fades a button to a quarter where it has no use: Back in the menu or under a theme box, Save and
// Default on the timer and theme screens. This is only the look; it does not stop a tap.
BYTE SlotOpacity(int slot, BYTE opacity) {
  BYTE screen = Program.SettingsScreen;
  if (slot == Slot_Back && (screen == State_Menu || ThemeJob.boxKind != Box_None))
    return opacity / 4;
  if ((slot == Slot_Save || slot == Slot_Default) &&
      (screen == State_Timer || screen == State_Theme))
    return opacity / 4;
  return opacity;
}

void DrawConfirmButton(int left, const Surface& word, bool armed, BYTE opacity) {
  int top = Layout.confirmTop;
  BlitPart(Gfx.stbutton, left, top, Layout.buttonWidth, Layout.buttonHeight, 0, 0, opacity);
  // The armed face goes over the normal one at 28 at most, so during a fade it is no stronger than
  // the rest of the box.
  if (armed)
    BlitPart(Gfx.stbutton, left, top, Layout.buttonWidth, Layout.buttonHeight, Layout.buttonWidth,
             0, std::min<BYTE>(opacity, 28));
  BlitCentred(word, left, Layout.buttonWidth, top + (Layout.buttonHeight - int(word.height)) / 2,
              opacity);
}

void DrawConfirmBox(int x, BYTE opacity) {
  BYTE state = Editing.ConfirmState;
  // The states up to Confirm_Exit index the fixed prompts. The later ones ask about a list entry,
  // whose text RenderConfirmItem has to prepare before the state is set.
  const Surface& prompt =
      state <= Confirm_Exit ? WordPics.confirmPrompt[state] : WordPics.confirmItem;
  int promptY = Layout.confirmTop - Scaled(15) - int(WordPics.confirmSuffix.height);
  Blit(Gfx.confirmStrip, x, promptY - Scaled(20), opacity);
  // Prompt and suffix are centred as one line: at a width of 240, a prompt of 150 and a suffix of
  // 10 start at 40 and 190.
  int width = int(prompt.width + WordPics.confirmSuffix.width);
  int left = x + (Layout.W - width) / 2;
  BlitText(prompt, left, promptY, opacity);
  BlitText(WordPics.confirmSuffix, left + int(prompt.width), promptY, opacity);
  DrawConfirmButton(x + Layout.confirmYesX, WordPics.yes, Editing.confirmArmed, opacity);
  DrawConfirmButton(x + Layout.confirmNoX, WordPics.no, Editing.cancelArmed, opacity);
}

// The bars share their bottom edge at 12 and differ in their top. With three bars of signal at a
// scale of 1, the heights are 2, 4 and 6, and the last two shrink to stubs of 1.
void DrawSignalBars() {
  for (int i = 0; i < 5; ++i) {
    int left = Scaled(1) + i * Scaled(4);
    int top = i < Status.signalBars ? Scaled(10 - 2 * i) : Scaled(11);
    Fill(Brushes.accent, left, top, left + Scaled(3), Scaled(12), OPACITY_FULL);
  }
}

void DrawGlyph(int glyph, int x, int y) {
  const Glyph& g = kGlyphs[glyph];
  BlitPart(Gfx.stsystem, x, y, Scaled(g.width), Gfx.stsystem.height, Scaled(g.x), 0, OPACITY_FULL);
}

void DrawOperator() {
  int right;
  if (Status.operatorImageShown) {
    const Surface& logo = StatusPics.operatorImage;
    Blit(logo, Status.operatorIndent, (Layout.topBarHeight - int(logo.height)) / 2, OPACITY_FULL);
    right = Status.operatorIndent + int(logo.width);
  } else {
    const Surface& text = StatusPics.operatorText;
    BlitText(text, Status.operatorIndent, (Layout.topBarHeight - int(text.height)) / 2,
             OPACITY_FULL);
    right = Status.operatorIndent + int(text.width);
  }
  // The indent doubles as the sign that signal bars are wanted, since only an indent above
  // Scaled(1) leaves room for them to the left of the operator.
  bool named = Status.operatorIndent > Scaled(1);
  if (named) DrawSignalBars();
  if (Status.cellularState > 0 && Layout.conIconWidth > 0) {
    // State 1 is frame 0 and states from 7 on share frame 6, so an unknown higher state stays
    // inside the strip.
    int frame = std::min<int>(Status.cellularState, 7) - 1;
    BlitPart(Gfx.stconicon, right + Scaled(1),
             (Layout.topBarHeight - int(Gfx.stconicon.height)) / 2, Layout.conIconWidth,
             Gfx.stconicon.height, frame * Layout.conIconWidth, 0, OPACITY_FULL);
  }
}

void DrawBattery() {
  int percent = std::min<int>(Status.batteryPercent, 100);
  int x = Layout.W - Scaled(19), y = Scaled(4);
  // The 2 is added for rounding: at a scale of 1, 100 percent gives 816 / 50 = 16, 50 percent
  // gives 8 and 0 percent gives 0.
  int width = (percent + 2) * Scaled(8) / 50;
  bool low = percent <= 20;
  // An empty gauge is skipped, not drawn with width 0, because a zero size stands for the whole
  // picture in Blit. At 20 percent or less the gauge comes from the strip's second line, 8 lower.
  if (width > 0)
    BlitPart(Gfx.stsystem, x, y, width, Scaled(8), Scaled(kBatteryGaugeX), low ? Scaled(8) : 0,
             OPACITY_FULL);
  if (Status.acPower && Layout.chargeHalfWidth > 0)
    BlitPart(Gfx.stcharge, x + Scaled(2), y, Layout.chargeHalfWidth, Gfx.stcharge.height,
             percent >= 100 ? Layout.chargeHalfWidth : 0, 0, OPACITY_FULL);
}

void DrawStatusIcons() {
  // Icons are placed from the battery's field towards the left. An absent icon takes no room: at a
  // scale of 1, a first icon 18 wide lands at W - 21 - 1 - 18 = W - 40, whichever icon it is.
  int x = Layout.W - Scaled(21);
  const BYTE icons[] = {Status.profileIcon, Status.bluetoothIcon, Status.wifiIcon,
                        Status.headsetIcon};
  for (BYTE icon : icons) {
    // The size check keeps a status value beyond the table from reading past its end.
    if (icon == Icon_None || icon >= std::size(kGlyphs)) continue;
    x -= Scaled(1) + Scaled(kGlyphs[icon].width);
    DrawGlyph(icon, x, 0);
  }
}

void DrawBar(int top, BYTE opacity) {
  Fill(Brushes.accent, Layout.W - Scaled(5), top, Layout.W - Scaled(1), top + Scroll.barLength,
       opacity);
}

int BarTop() {
  // The offset is above 0 when the content is pulled past its top and below Scroll.lowest when it
  // is pulled past its end.
  int overPull = Scroll.offset > 0               ? Scroll.offset
                 : Scroll.offset < Scroll.lowest ? Scroll.offset - Scroll.lowest
                                                 : 0;
  int travel = Layout.H - Scaled(50);
  // The product is formed in 64 bits because offset times travel can outgrow an int on long lists.
  // A quarter of the over-pull is taken off on top: 40 past the top moves the bar up by 10 more,
  // 40 past the end moves it down by 10 more. Callers must have checked that barRange is not 0.
  return int(int64_t(Scroll.offset) * travel / Scroll.barRange) + Layout.topBarHeight -
         overPull / 4;
}

// The entries themselves are part of the background picture; only the highlight of the pressed one
// is drawn here.
void DrawMenuRows(int x, BYTE opacity) {
  if (Program.pressedRow == kNoPressedRow) return;
  for (int i = 0; i < kPageCount; ++i)
    DrawRowHighlight(i, x, Scroll.offset + Layout.firstRowTop + i * Layout.rowHeight, opacity);
}

}  // namespace

void RenderFrame() {
  DrawContent(0, OPACITY_FULL);
  DrawTitleBar();
  FadeThemeBox();
  // A theme box that is already closed still counts while its opacity is above 0, so the veil does
  // not vanish before the box has faded out.
  bool boxUp = Editing.ConfirmState != Confirm_None || ThemeJob.boxKind != Box_None ||
               ThemeJob.boxOpacity > 0;
  // The order sets what is dimmed: content and title bar are drawn before the veil, while the bar,
  // the confirm box and the theme box come after it and stay bright.
  if (boxUp) Fill(Brushes.black, 0, 0, Layout.W, Layout.H, kDimOpacity);
  if (Program.SettingsScreen != State_Password) DrawButtonBar(0, OPACITY_FULL);
  DrawThemeBox();
  DrawCreditLine();
  Display.Present();
  // Must follow DrawCreditLine, which measures its step from the previous frame's tick; set
  // earlier, the measured time would be close to zero.
  Frame.lastFrameTick = GetTickCount();
}

// Only the menu and the settings pages use the opacity and have the fading scroll bar; the other
// screens take just the x.
void DrawContent(int x, BYTE opacity) {
  switch (Program.SettingsScreen) {
    case State_Menu:
      DrawMainMenu(x, opacity);
      FadeScrollBar();
      break;
    case State_Page:
      DrawPage(x, opacity);
      FadeScrollBar();
      break;
    case State_Password:
      DrawPinPage(x);
      break;
    case State_Timer:
      DrawWheels(x);
      break;
    case State_Theme:
      DrawThemeScreen(x);
      break;
    case State_Language:
    case State_Exception:
      DrawListFrame(x);
      break;
    default:
      break;
  }
}

void DrawMainMenu(int x, BYTE opacity) {
  DrawBackground(Gfx.menuBackground, x, opacity);
  DrawMenuRows(x, opacity);
}

// DrawMenuRows reads the global offset, so it is swapped and put back before anything else can see
// it. DrawMainMenu is called directly, which leaves the scroll bar's fade untouched.
void DrawMenuAt(int x, int offset, BYTE opacity) {
  int kept = Scroll.offset;
  Scroll.offset = offset;
  DrawMainMenu(x, opacity);
  Scroll.offset = kept;
}

void DrawPage(int x, BYTE opacity) {
  int page = Program.currentPage;
  DrawBackground(Gfx.background, x, opacity);
  for (int r = 0; r < Pages.pages[page].rowCount; ++r) {
    int top = RowTop(page, r);
    int height = RowHeightOf(page, r);
    // Rows run from top to bottom, so the first one below the screen ends the loop, while rows
    // hidden above the title bar are only skipped. A switch that is not drawn does not advance its
    // knob either.
    if (top >= Layout.H) break;
    if (top + height < Layout.topBarHeight) continue;
    DrawRow(page, r, x, top, opacity);
    // The veil goes over the finished row so that its control and texts look faded. It stops one
    // line above the row's end and inside both margins.
    if (IsRowDisabledOn(page, r) && Pages.rows[page][r].kind != Kind_Heading)
      Fill(Brushes.topBar, x + Layout.margin / 2 + 1, top, x + Layout.W - (Layout.margin / 2 + 1),
           top + height - 1, std::min(opacity, kCoverOpacity));
  }
}

void DrawPageAt(int x, int offset, BYTE opacity) {
  int kept = Scroll.offset;
  Scroll.offset = offset;
  DrawPage(x, opacity);
  Scroll.offset = kept;
}

void DrawTitleBar() {
  Fill(Brushes.topBar, 0, 0, Layout.W, Layout.topBarHeight, OPACITY_FULL);
  Display.DrawHLine(0, Layout.topBarHeight, Layout.W - 1, Layout.topBarHeight, Brushes.line.colour,
                    OPACITY_FULL);
  // The battery's field has to be laid down before DrawBattery, whose gauge sits on it 2 further
  // right.
  BlitPart(Gfx.stsystem, Layout.W - Scaled(21), 0, Scaled(kGlyphs[0].width), Gfx.stsystem.height, 0,
           0, 28);
  DrawOperator();
  BlitCentred(TitleClock, 0, Layout.W, (Layout.topBarHeight - int(TitleClock.height)) / 2,
              OPACITY_FULL);
  DrawBattery();
  DrawStatusIcons();
}

void DrawButtonBar(int x, BYTE opacity) {
  // The confirm box takes the place of the whole bar, so the four buttons are not drawn while a
  // question is open.
  if (Editing.ConfirmState != Confirm_None) return DrawConfirmBox(x, opacity);
  Blit(Gfx.barStrip, x, Layout.barTop, opacity);
  for (int slot = 0; slot < 4; ++slot) DrawBarButton(slot, x, SlotOpacity(slot, opacity));
}

// Draws the bar at an opacity given by the caller and leaves Scroll.barOpacity alone, unlike
// FadeScrollBar. A barRange of 0 must be turned away, as BarTop divides by it.
void DrawScrollIndicator(BYTE opacity) {
  if (Scroll.barRange == 0 || opacity == 0) return;
  DrawBar(BarTop(), opacity);
}

// Draws with the opacity that the last frame left and then changes it, so a new movement shows the
// bar one frame later.
void FadeScrollBar() {
  if (Scroll.barRange == 0) return;
  if (Scroll.barOpacity > 0) DrawBar(BarTop(), Scroll.barOpacity);
  bool moving = Motion.penHeld || Motion.velocity != 0 || Motion.accumulatedTime != 0;
  if (!moving) {
    if (Scroll.barOpacity > 0) --Scroll.barOpacity;
  } else {
    // Fades in by 4 a frame, 0, 4, 8, 12, 16, 20, and stays at 20; it fades out by only 1 a frame.
    // The test before adding keeps an uneven start such as 13 from passing 20.
    Scroll.barOpacity = Scroll.barOpacity + 4 > 16 ? 20 : BYTE(Scroll.barOpacity + 4);
  }
  if (Scroll.barOpacity > 0) Program.redraw = true;
}

void DrawCreditLine() {
  if (Program.SettingsScreen != State_Page || Program.currentPage != Page_About) return;
  // A position above 0 is drawn at 0, so a positive start value makes the line wait at the left
  // edge before it begins to move.
  BlitText(Gfx.creditLine, int(std::min(Frame.creditPosition, 0.0)),
           Layout.barTop - Layout.smallText - Scaled(4), 28);
  if (Frame.creditPosition < Frame.creditStop) return;
  DWORD dt = GetTickCount() - Frame.lastFrameTick;
  // The normal speed is Scaled(1) in 120 ms, so the fraction is kept in a double. After a gap
  // longer than one render period the step is a fixed half of Scaled(1), which keeps a late frame
  // from making the line jump.
  Frame.creditPosition -= dt <= kRenderPeriodMs ? Scaled(1) * double(dt) / 120 : Scaled(1) / 2.0;
  Program.redraw = true;
}

void DrawSwitchRow(int page, int r, int x, int y, BYTE opacity) {
  const SettingsRow& row = Pages.rows[page][r];
  int s = Layout.switchWidth, h = Layout.switchHeight;
  int left = x + Layout.switchLeft, top = ControlY(y, h);
  // A knobOffset of 0 means that no switch is moving, so the row then shows its resting face.
  bool pressed = Editing.pressedSwitch.page == page && Editing.pressedSwitch.row == r &&
                 Editing.knobOffset != 0;
  if (!pressed) {
    BlitPart(Gfx.stonoff, left, top, s, h, row.value ? 0 : s, 0, opacity);
    return;
  }
  // The knob travels towards the face it goes to; while the pen holds it, towards the other
  // value, after the release towards the value it now has.
  bool toOn = Editing.switchHeld ? row.value == 0 : row.value != 0;
  int g = Editing.knobOffset;
  // While held, the offset itself is the part uncovered; after the release the movement goes on
  // from the middle. With a width of 60, an offset of 20 shows 20 columns when held, and one of 10
  // shows 40 after the release. The clamp ignores a pull the wrong way.
  int shown = std::clamp(Editing.switchHeld ? g : s / 2 + g, 0, s);
  int onColumns = toOn ? shown : s - shown;
  // The on face lies at 0 and the off face at s, and each is cut at the same column. With s at 60
  // and 20 on columns, the left 20 come from 0 and the right 40 from 80.
  BlitPart(Gfx.stonoff, left, top, onColumns, h, 0, 0, opacity);
  BlitPart(Gfx.stonoff, left + onColumns, top, s - onColumns, h, s + onColumns, 0, opacity);
  if (Editing.switchHeld) return;
  Editing.knobOffset += Layout.knobStep;
  // Past half the width the target face is fully shown, and 0 ends the movement. The redraw below
  // is still needed then, to draw the resting face.
  if (Editing.knobOffset > s / 2) Editing.knobOffset = 0;
  Program.redraw = true;
}

void DrawThreeWayRow(int page, int r, int x, int y, BYTE opacity) {
  const SettingsRow& row = Pages.rows[page][r];
  DrawControl(x, y, row.value != 0, opacity);
  // Value 0 is off and has no word, so words start at value 1 with index 0; a larger value than 2
  // gets the last word. The kind is itself an index into the table, hence the test against
  // kChoiceKinds.
  if (row.value != 0 && row.kind < kChoiceKinds)
    DrawOnControl(WordPics.choice[row.kind][std::min(row.value, 2) - 1], x, y, opacity);
  DrawPressHighlight(page, r, x, y);
}

void DrawFourWayRow(int page, int r, int x, int y, BYTE opacity) {
  const SettingsRow& row = Pages.rows[page][r];
  DrawControl(x, y, row.value != 0, opacity);
  // As in the three-way row, but with three words, so the value is held at 3.
  if (row.value != 0 && row.kind < kChoiceKinds)
    DrawOnControl(WordPics.choice[row.kind][std::min(row.value, 3) - 1], x, y, opacity);
  DrawPressHighlight(page, r, x, y);
}

void DrawListRow(int page, int r, int x, int y, BYTE opacity) {
  DrawControl(x, y, true, opacity);
  DrawOnControl(RowTexts.text[page][r], x, y, opacity);
  DrawPressHighlight(page, r, x, y);
}

void DrawPressHighlight(int page, int r, int x, int y) {
  BYTE highlight = Pages.rows[page][r].pressHighlight;
  if (highlight == 0) return;
  int a = Layout.pressHalf;
  int top = ControlY(y, Gfx.stlrs.height);
  // 1 marks the left arrow and other values the right one. The picture holds both halves side by
  // side, and the right one is set against the control's right edge.
  if (highlight == 1)
    BlitPart(Gfx.stlrs, x + Layout.arrowLeft, top, a, Gfx.stlrs.height, 0, 0, OPACITY_FULL);
  else
    BlitPart(Gfx.stlrs, x + Layout.arrowLeft + Layout.arrowWidth - a, top, a, Gfx.stlrs.height, a,
             0, OPACITY_FULL);
}

// The index is a menu entry or a page row, depending on the caller; both are compared with the
// same Program.pressedRow.
void DrawRowHighlight(int index, int x, int y, BYTE opacity) {
  if (Program.pressedRow != index) return;
  Gfx.highlight.Draw(Display, x + Scaled(6), y + 1, 0, Layout.W - Scaled(12), 0, DRAW_OPACITY,
                     std::min(opacity, kHighlightOpacity));
}

void DrawPinRow(int page, int r, int x, int y, BYTE opacity) {
  const Surface& word = Pages.rows[page][r].value ? WordPics.on : WordPics.off;
  BlitText(word, x + ArrowLeft() - int(word.width), ControlY(y, word.height), opacity);
  DrawRowHighlight(r, x, y, opacity);
}

// The on or off word and the highlight are the same as in a PIN row; the chosen path or name is
// added on the second line.
void DrawPathRow(int page, int r, int x, int y, BYTE opacity) {
  DrawPinRow(page, r, x, y, opacity);
  DrawSecondLine(RowTexts.text[page][r], x, y, opacity);
}

// Timers with the same window and id are replaced, so a second call restarts these two and adds
// none.
void SetAllTimer() {
  SetTimer(Program.window, Timer_Render, kRenderPeriodMs, nullptr);
  SetTimer(Program.window, Timer_Clock, kClockPeriodMs, nullptr);
  DebugLog(u"SetAllTimer");
}

void KillAllTimer() {
  KillTimer(Program.window, Timer_Render);
  KillTimer(Program.window, Timer_Clock);
  DebugLog(u"KillAllTimer");
}
