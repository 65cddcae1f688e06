/*
 * Loads, draws and settles the hour and minute wheels, then carries the picked time back to the
 * row that opened them. OpenTimeRow loads the pictures, sets the start position and opener, and
 * switches to State_Timer; ApplyWheels reads the opener to decide where the value goes, and
 * CloseWheels returns to the page. The pictures and their places lie in Wheels, while the offsets,
 * row height and wrap flag lie in TimeRows, shared with the conversions and dragging. The row
 * height comes from the rendered digits, so LoadRollerGfx must run before a time is turned into
 * offsets.
 */
#include "settings/wheels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/log.h"
#include "common/protocol.h"
#include "graphics/blit.h"
#include "graphics/text.h"
#include "settings/companions.h"
#include "settings/layout.h"
#include "settings/pages.h"
#include "settings/program.h"
#include "settings/screens.h"
#include "settings/settings_store.h"
#include "settings/time_rows.h"
#include "settings/words.h"

WheelGfx Wheels;

namespace {

constexpr int kRowsAbove = 2;
constexpr int kRowsBelow = 4;

// The limit is fixed at MAX_PATH characters here and not passed in, so the caller's buffer must
// have at least that size. For "stbg" the result ends in \gfx\stbg.png.
void GfxPath(WCHAR* path, LPCWSTR name) {
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s.png", Companions.ProgramFolder, name);
}

bool LoadNamed(Surface& s, LPCWSTR name) {
  WCHAR path[MAX_PATH];
  GfxPath(path, name);
  return s.LoadFile(Display, path, 0, 0, 0) != 0;
}

void MakeBackground(LPCWSTR title) {
  Surface stbg;
  // When the picture can't be loaded, a single pixel takes its place, so that the scaling below
  // still has a source to stretch over the whole screen.
  if (!LoadNamed(stbg, u"stbg")) stbg.Fill(Display, 1, 1, 0, false, 0);
  Surface::Scale(Wheels.background, Display, stbg, Layout.W, Layout.H, true, false);
  Wheels.background.alphaBytes = 0;
  DrawHeading(&Wheels.background, title, Scaled(16), Scaled(19));
}

// Needs Wheels.button loaded already, because the button's height decides how much room is left
// for the window.
void LayOutWindow() {
  Surface window;
  LoadNamed(window, u"srroll");
  int buttonHeight = Wheels.button.height;
  // The two margins are the gap above the window, the same Scaled(40) as windowY, and Scaled(16)
  // to spare around the button.
  int room = Layout.barTop - Scaled(16) - buttonHeight - Scaled(40);
  // A picture 400 high is squeezed to 300 when room is 300 and keeps its 400 when room is 500. The
  // lower bound of 1 keeps the height positive on a very low screen.
  Wheels.windowHeight = std::max(1, std::min(int(window.height), room));
  if (window.height > Wheels.windowHeight)
    Surface::Scale(Wheels.window, Display, window, window.width, Wheels.windowHeight, true, false);
  else
    Surface::Scale(Wheels.window, Display, window, window.width, window.height, true, false);
  Wheels.windowX = (Layout.W - int(Wheels.window.width)) / 2;
  Wheels.windowY = Scaled(40);
  // Only half of the button picture's width is shown, so the half is what gets centred: on a
  // screen 480 wide, a picture 400 wide shows 200 and starts at 140.
  Wheels.buttonX = (Layout.W - int(Wheels.button.width) / 2) / 2;
  int below = Wheels.windowY + Wheels.windowHeight;
  Wheels.buttonY = below + (Layout.barTop - below - buttonHeight) / 2;
}

int CentreY() { return Wheels.windowY + Wheels.windowHeight / 2; }

// The wheel's selected value as a fraction of rows, and the values it has.
double Position(int offset) {
  // Offsets are zero or negative for values from 0 up, hence the sign: with rows of 40, offset
  // -100 gives 2.5, halfway between 2 and 3. A row height of 0 gives 0 and avoids the division.
  int r = TimeRows.rollerRowHeight;
  return r > 0 ? -double(offset) / r : 0;
}

// Takes values from 0 to 99. The tens picture is chosen even when it isn't drawn; with twoDigits,
// 7 appears as 07, and the pair is centred as one.
void DrawNumber(int value, int centreX, int y, bool twoDigits) {
  const Surface& tens = Wheels.digits[(value / 10) % 10];
  const Surface& ones = Wheels.digits[value % 10];
  int width = int(ones.width) + (twoDigits ? int(tens.width) : 0);
  int x = centreX - width / 2;
  if (twoDigits) {
    const_cast<Surface&>(tens).DrawPart(Display, x, y, 0, 0, 0, 0, DRAW_COLORKEY, OPACITY_FULL);
    x += tens.width;
  }
  const_cast<Surface&>(ones).DrawPart(Display, x, y, 0, 0, 0, 0, DRAW_COLORKEY, OPACITY_FULL);
}

// Walks the rows around the selected value and places each by its distance from the exact
// position, so the numbers glide while the wheel moves. With rows of 40 and offset -100, the
// position is 2.5, the selected value 3, and the 3 is drawn 20 below the centre.
void DrawWheel(int offset, int values, int centreX, bool hours) {
  double at = Position(offset);
  int selected = int(std::floor(at + 0.5));
  int r = TimeRows.rollerRowHeight;
  int digitHeight = Wheels.digits[0].height;
  int top = Wheels.windowY, bottom = Wheels.windowY + Wheels.windowHeight - digitHeight;
  for (int v = selected - kRowsAbove; v <= selected + kRowsBelow; ++v) {
    int value = v;
    // Adding `values` before the second remainder is needed because C++ gives a negative remainder
    // for a negative v: for the hours, -1 becomes 23 and 24 becomes 0. Without wrap, such rows are
    // left out by the next line.
    if (TimeRows.wrap) value = ((v % values) + values) % values;
    if (value < 0 || value >= values) continue;
    int y = CentreY() + int(std::lround((v - at) * r)) - digitHeight / 2;
    // A number is drawn only when its full height fits the window, so nothing spills over the
    // edges.
    if (y < top || y > bottom) continue;
    bool twoDigits = !hours || value >= 10 || Wheels.withUnits;
    DrawNumber(value, centreX, y, twoDigits);
    if (Wheels.withUnits && v == selected) {
      // The index follows the order in which LoadRollerGfx renders the units: hour, hours, min,
      // mins. Both 0 and 1 take the singular.
      int unit = hours ? (value <= 1 ? 0 : 1) : (value <= 1 ? 2 : 3);
      Wheels.units[unit].DrawPart(Display, centreX + Wheels.columnWidth / 2 + Scaled(4), y, 0, 0, 0,
                                  0, DRAW_COLORKEY, OPACITY_FULL);
    }
  }
}

int WheelCentre(bool hours) {
  int quarter = int(Wheels.window.width) / 4;
  int centre = Layout.W / 2;
  if (Wheels.withUnits) quarter += Scaled(10);
  // With units, both wheels end up about Scaled(10) further left than without, which leaves space
  // for the text to the right of each number. The minutes get there by adding 10 and taking off
  // 20.
  return hours ? centre - quarter : centre + quarter - (Wheels.withUnits ? Scaled(20) : 0);
}

// Moves one small step towards the nearest row on each call, so repeated calls make the wheel
// glide into place. With rows of 40, offset -50 has 10 to go and passes -47, -44 and -41 before it
// rests at -40. A wheel already at rest returns early and asks for no redraw.
void Settle(int& offset, int values) {
  int r = TimeRows.rollerRowHeight;
  if (r <= 0) return;
  int nearest = int(std::lround(double(offset) / r)) * r;
  int distance = nearest - offset;
  if (distance == 0) return;
  int step = std::abs(distance) > 2 ? 3 : 1;
  offset += distance > 0 ? std::min(step, distance) : std::max(-step, distance);
  if (!TimeRows.wrap) offset = std::clamp(offset, -(values - 1) * r, 0);
  Program.redraw = true;
}

}  // namespace

bool LoadRollerGfx(LPCWSTR title, COLORREF colour, LPCWSTR buttonImage, bool withUnits) {
  DebugLog(u"Timer loading gfx");
  MakeBackground(title);
  LoadNamed(Wheels.button, buttonImage);
  // Must follow the loading of the button, whose height it uses.
  LayOutWindow();
  LoadNamed(Wheels.cover, u"srcover");
  int widest = 0;
  for (int d = 0; d < 10; ++d) {
    WCHAR digit[2] = {WCHAR(u'0' + d), 0};
    DrawPlainText(Wheels.digits[d], Display, Scaled(18), 700, kWheelDigitText, digit, 0, 0, 0, 0,
                  kTextKey);
    widest = std::max(widest, int(Wheels.digits[d].width));
  }
  // Derived from the digits just rendered: a height of 21 with Scaled(1) equal to 1 gives rows of
  // 40. The minimum of 1 keeps later divisions by the row height valid.
  TimeRows.rollerRowHeight = std::max(2 * (int(Wheels.digits[0].height) - Scaled(1)), 1);
  Wheels.withUnits = withUnits;
  Wheels.columnWidth = (widest + Scaled(2)) * (withUnits ? 1 : 2);
  if (withUnits) {
    const WCHAR* units[] = {Words.s_Hour, Words.s_Hours, Words.s_Min, Words.s_Mins};
    for (int i = 0; i < 4; ++i)
      DrawPlainText(Wheels.units[i], Display, Layout.smallText, 700, kWheelDigitText, units[i], 0,
                    0, 0, 0, kTextKey);
  }
  DrawPlainText(Wheels.buttonText, Display, Scaled(15), 700, colour,
                withUnits ? Words.s_Start : Words.s_OK, 0, 0, 0, 0, kButtonTextKey);
  // Both wheels go back to 0 on each load, so a start time has to be set after this call, as
  // OpenTimeRow does.
  TimeRows.hourOffset = TimeRows.minuteOffset = 0;
  TimeRows.beyondEnd = false;
  Wheels.loaded = true;
  return true;
}

void UnloadRollerGfx() {
  Surface* pictures[] = {&Wheels.background, &Wheels.window, &Wheels.cover, &Wheels.button,
                         &Wheels.buttonText};
  for (Surface* s : pictures) s->Release(true);
  for (Surface& s : Wheels.digits) s.Release(true);
  for (Surface& s : Wheels.units) s.Release(true);
  Wheels.loaded = false;
  TimeRows.opener = Roller_None;
}

// The order is back to front: the cover goes over the numbers, and the button's text over the
// button. `x` shifts the whole screen sideways.
void DrawWheels(int x) {
  Wheels.background.DrawPart(Display, x, 0, 0, 0, 0, 0, DRAW_OPACITY, OPACITY_FULL);
  Wheels.window.DrawPart(Display, x + Wheels.windowX, Wheels.windowY, 0, 0, 0, 0, DRAW_OPACITY,
                         OPACITY_FULL);
  DrawWheel(TimeRows.hourOffset, 24, x + WheelCentre(true), true);
  DrawWheel(TimeRows.minuteOffset, 60, x + WheelCentre(false), false);
  Wheels.cover.DrawPart(Display, x + (Layout.W - int(Wheels.cover.width)) / 2,
                        CentreY() - int(Wheels.cover.height) / 2, 0, 0, 0, 0, DRAW_OPACITY,
                        OPACITY_FULL);
  int half = Wheels.button.width / 2;
  Wheels.button.DrawPart(Display, x + Wheels.buttonX, Wheels.buttonY, half, Wheels.button.height, 0,
                         0, DRAW_OPACITY, OPACITY_FULL);
  Wheels.buttonText.DrawPart(
      Display, x + Wheels.buttonX + (half - int(Wheels.buttonText.width)) / 2,
      Wheels.buttonY + (int(Wheels.button.height) - int(Wheels.buttonText.height)) / 2, 0, 0, 0, 0,
      DRAW_COLORKEY, OPACITY_FULL);
}

void SettleWheels(int heldX, bool holding) {
  // The screen's middle divides the wheels: heldX at exactly W / 2 belongs to the minutes. Only
  // the held wheel is left alone; the other keeps settling.
  bool holdsMinutes = holding && heldX >= Layout.W / 2;
  bool holdsHours = holding && heldX < Layout.W / 2;
  if (!holdsHours) Settle(TimeRows.hourOffset, 24);
  if (!holdsMinutes) Settle(TimeRows.minuteOffset, 60);
}

bool HitWheelButton(int x, int y) {
  int half = Wheels.button.width / 2;
  return x >= Wheels.buttonX && x < Wheels.buttonX + half && y >= Wheels.buttonY &&
         y < Wheels.buttonY + int(Wheels.button.height);
}

bool InWheelWindow(int y) {
  return y >= Wheels.windowY && y < Wheels.windowY + Wheels.windowHeight;
}

void CloseWheels() {
  // The transition runs before the pictures are released and before the screen state changes.
  RunTransition(Transition::WheelsToPage);
  UnloadRollerGfx();
  Program.SettingsScreen = State_Page;
}

void ApplyWheels() {
  if (TimeRows.opener == Roller_SleepTimer) {
    // The program stays, so that no edit made before is lost.
    if (SetSleepTimerFromRoller() && SUCCEEDED(SaveSleepTimer())) {
      DebugLog(u"WM_ADD_SLEEPTIMER");
      if (PostToService(WM_ADD_SLEEPTIMER, 0)) UpdateSleepTimerRow();
    } else {
      // When the time can't be set or saved, the setting is emptied so that no half-armed timer
      // stays behind in memory.
      Settings.SleepTimer = {};
    }
    // Closing also resets the opener, so it comes only after the opener has been read.
    return CloseWheels();
  }
  FILETIME picked{};
  RollerToTime(&picked);
  if (TimeRows.opener == Roller_RemindStart)
    Settings.RemindStartTime = picked;
  else
    Settings.RemindEndTime = picked;
  UpdateRemindTimeRows();
  CloseWheels();
}

void OpenTimeRow(int kind) {
  // A timer that is already on is cancelled without opening the wheels. The message carries 1
  // here, where ApplyWheels sends 0 for a new timer.
  if (kind == Kind_SleepTimer && RowAt(Row_SleepTimer).value) {
    Settings.SleepTimer = {};
    DeleteSleepTimer();
    PostToService(WM_ADD_SLEEPTIMER, 1);
    UpdateSleepTimerRow();
    RowAt(Row_SleepTimer).value = 0;
    return;
  }
  if (kind == Kind_SleepTimer) {
    LoadRollerGfx(Words.s_SleepPondle, kButtonText, u"buttonLG", true);
    TimeRows.wrap = false;
    TimeRows.opener = Roller_SleepTimer;
  } else {
    bool start = kind == Kind_RemindStart;
    LoadRollerGfx(RowAt(start ? Row_RemindStart : Row_RemindEnd).label, kButtonText, u"buttonG",
                  false);
    TimeRows.wrap = true;
    // Comes after LoadRollerGfx, which zeroes the offsets and sets the row height. The sleep timer
    // has no such call and therefore starts at 0 hours and 0 minutes.
    TimeToRoller(start ? Settings.RemindStartTime : Settings.RemindEndTime);
    TimeRows.opener = start ? Roller_RemindStart : Roller_RemindEnd;
  }
  RunTransition(Transition::PageToWheels);
  Program.SettingsScreen = State_Timer;
}
