/*
 * Runs the entry of a four-digit PIN. Pen and hardware keys both end in PinKeyPressed, which fills
 * Keypad.entry and at the fourth digit calls PinStep; Keypad.step then decides whether the digits
 * are checked against the stored PIN, kept as the first entry, or compared with it and saved.
 * LoadPasswordGfx has to run first, because drawing and hit testing use the sizes it computes.
 */
#include "settings/pin_keypad.h"

#include <algorithm>
#include <cstring>

#include "common/log.h"
#include "graphics/blit.h"
#include "graphics/text.h"
#include "settings/companions.h"
#include "settings/frame.h"
#include "settings/layout.h"
#include "settings/pages.h"
#include "settings/program.h"
#include "settings/screens.h"
#include "settings/settings_store.h"
#include "settings/words.h"

PinKeypadState Keypad;
PinKeypadGfx KeypadGfx;

namespace {

constexpr DWORD kClearAllMs = 250;
constexpr int kAnimationFrames = 5;
constexpr BYTE kBandOpacity = 16;
constexpr BYTE kPressedKeyOpacity = 20;
// Keys listed from the bottom row up: Cancel, 0, backspace; 7 8 9; 4 5 6; 1 2 3.
constexpr int kKeyCodes[kPinKeys] = {kPinKeyCancel, 0, kPinKeyBackspace, 7, 8, 9, 4, 5, 6, 1, 2, 3};

bool LoadNamed(Surface& s, LPCWSTR name) {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", Companions.ProgramFolder, name);
  return s.LoadFile(Display, path, 0, 0, 0) != 0;
}

void RenderTitle(LPCWSTR text) {
  DrawPlainText(KeypadGfx.title, Display, Scaled(16), 600, kWhiteText, text, 0, 0, 0, 0, kTextKey);
}

void Compose(Surface& dest, const Surface& src, int x, int y, DWORD rop) {
  Surface::Compose(dest, Display, src, x, y, 0, 0, 0, 0, rop, OPACITY_FULL);
}

// The key's rectangle on the screen by its index.
RECT KeyRect(int index) {
  // Indexes count from the bottom row, screen rows from the top: index 7 (the key 5) gives row 3 -
  // 2 = 1 and column 1.
  int rowFromTop = 3 - index / 3;
  int left = Keypad.blockLeft + (index % 3) * Keypad.keyWidth;
  int top = Keypad.blockTop + rowFromTop * Keypad.keyHeight;
  return {left, top, left + Keypad.keyWidth, top + Keypad.keyHeight};
}

void DrawKeyLabel(Surface& bg, int index) {
  RECT r = KeyRect(index);
  int code = kKeyCodes[index];
  const Surface& label = code < 10               ? KeypadGfx.digits[code]
                         : code == kPinKeyCancel ? KeypadGfx.cancel
                                                 : KeypadGfx.back;
  // The backspace picture is blended by its opacity, while the other labels are text rendered on
  // kTextKey and drawn with that colour left out.
  DWORD rop = code == kPinKeyBackspace ? DRAW_OPACITY : DRAW_COLORKEY;
  Compose(bg, label, r.left + (Keypad.keyWidth - int(label.width)) / 2,
          r.top + (Keypad.keyHeight - int(label.height)) / 2, rop);
}

// Keys and labels are drawn into the background once, so a frame needs one picture for the whole
// block plus highlights for held keys.
void MakeKeypadBackground() {
  Surface stbg;
  if (!LoadNamed(stbg, u"stbg.png")) stbg.Fill(Display, 1, 1, 0, false, 0);
  Surface::Scale(KeypadGfx.background, Display, stbg, Layout.W, Layout.H, true, false);
  KeypadGfx.background.alphaBytes = 0;
  for (int i = 0; i < kPinKeys; ++i) {
    RECT r = KeyRect(i);
    Compose(KeypadGfx.background, KeypadGfx.key, r.left, r.top, DRAW_OPACITY);
    DrawKeyLabel(KeypadGfx.background, i);
  }
}

void ClearKeyFlags() {
  std::fill(std::begin(Keypad.keyPressed), std::end(Keypad.keyPressed), false);
}

// Digits are stored as characters, so a typed 0 is nonzero and counts; a zero byte marks the first
// empty slot.
int FilledSlots() {
  int n = 0;
  while (n < 4 && Keypad.entry[n]) ++n;
  return n;
}

void DrawBoxes(int x) {
  int boxWidth = KeypadGfx.box.width;
  int y = Layout.topBarHeight + Keypad.titleHeight + 4 * Keypad.gapU;
  for (int i = 0; i < 4; ++i) {
    int left = x + Keypad.boxOffset + 2 * Keypad.gapC + i * (boxWidth + Keypad.gapC);
    KeypadGfx.box.DrawPart(Display, left, y, 0, 0, 0, 0, DRAW_OPACITY, OPACITY_FULL);
    if (Keypad.entry[i])
      KeypadGfx.mark.DrawPart(Display, left + (boxWidth - int(KeypadGfx.mark.width)) / 2,
                              y + (int(KeypadGfx.box.height) - int(KeypadGfx.mark.height)) / 2, 0,
                              0, 0, 0, DRAW_OPACITY, OPACITY_FULL);
  }
}

void AnimationFrame() {
  DWORD start = GetTickCount();
  DrawPinPage(0);
  DrawTitleBar();
  PresentPaced(start);
}

// The boxes slide out to the left, the entry clears and the new title comes with the boxes
// from the right.
void StepAnimation(LPCWSTR title) {
  // The frames below are drawn and presented in this call, so the periodic render timer is stopped
  // until they are done.
  KillTimer(Program.window, Timer_Render);
  // The distance that takes the last box just past the left edge. With a width of 480 and gaps of
  // 40 it is 400: the offsets run -80 to -400, then 320 down to 0.
  int travel = Layout.W - 2 * Keypad.gapC;
  for (int k = 1; k <= kAnimationFrames; ++k) {
    Keypad.boxOffset = -k * travel / kAnimationFrames;
    AnimationFrame();
  }
  // Cleared while the boxes are off the screen, so the marks leave with the old boxes and empty
  // ones arrive. Callers must have used the entry before this.
  std::memset(Keypad.entry, 0, sizeof(Keypad.entry));
  RenderTitle(title);
  for (int k = kAnimationFrames - 1; k >= 0; --k) {
    Keypad.boxOffset = k * travel / kAnimationFrames;
    AnimationFrame();
  }
  SetTimer(Program.window, Timer_Render, kRenderPeriodMs, nullptr);
  Program.redraw = true;
}

void CloseKeypad() {
  // Runs before the pictures are released, so the keypad can still be drawn during the transition.
  RunTransition(Transition::KeypadToPage);
  UnloadPasswordGfx();
  Program.SettingsScreen = State_Page;
}

void Backspace() {
  // Measured from key down to release: after 250 ms one digit goes, after 251 ms the whole entry.
  // The unsigned difference stays right when the tick counter wraps.
  if (GetTickCount() - Keypad.keyDownTick > kClearAllMs) {
    std::memset(Keypad.entry, 0, sizeof(Keypad.entry));
    return;
  }
  int filled = FilledSlots();
  if (filled > 0) Keypad.entry[filled - 1] = 0;
}

}  // namespace

bool LoadPasswordGfx() {
  DebugLog(u"PW loading gfx");
  LoadNamed(KeypadGfx.box, u"pwbox.png");
  LoadNamed(KeypadGfx.key, u"pwkey.png");
  LoadNamed(KeypadGfx.mark, u"pwasterik.png");
  LoadNamed(KeypadGfx.back, u"pwback.png");
  // At least 1, because PinKeyAt divides by both sizes.
  Keypad.keyWidth = std::max(int(KeypadGfx.key.width), 1);
  Keypad.keyHeight = std::max(int(KeypadGfx.key.height), 1);
  for (int d = 0; d < 10; ++d) {
    WCHAR digit[2] = {WCHAR(u'0' + d), 0};
    DrawPlainText(KeypadGfx.digits[d], Display, Keypad.keyHeight * 4 / 7, 700, kWhiteText, digit, 0,
                  0, 0, 0, kTextKey);
  }
  DrawPlainText(KeypadGfx.cancel, Display, Scaled(13), 700, kWhiteText, Words.s_Cancel, 0, 0, 0, 0,
                kTextKey);
  RenderTitle(Words.s_EnterNewPw);
  // Taken from this title and kept for the others, so the boxes don't move when the text changes.
  Keypad.titleHeight = KeypadGfx.title.height;
  int spare = Layout.H - 4 * Keypad.keyHeight - Layout.topBarHeight - Keypad.titleHeight -
              int(KeypadGfx.box.height);
  // At most a quarter of the free height, since the boxes start four gaps below the title area: 40
  // spare pixels allow 10. With no room to spare the gap is 0.
  Keypad.gapU = std::max(0, std::min(Scaled(12), spare / 4));
  // Seven gaps: two on each side and three between the boxes. A width of 480 with boxes of 50
  // gives 40, so the boxes start at 80, 170, 260 and 350.
  Keypad.gapC = (Layout.W - 4 * int(KeypadGfx.box.width)) / 7;
  Keypad.blockLeft = (Layout.W - 3 * Keypad.keyWidth) / 2;
  Keypad.blockTop = Layout.H - 4 * Keypad.keyHeight;
  // Needs the key sizes, block position and label pictures set above.
  MakeKeypadBackground();
  std::memset(Keypad.entry, 0, sizeof(Keypad.entry));
  ClearKeyFlags();
  Keypad.boxOffset = 0;
  Keypad.wrongBand = false;
  // The old PIN is asked for only when the lock row is on and a usable PIN is stored; otherwise
  // entry starts with a new one.
  bool checkStored = RowAt(Row_PasswordLock).value != 0 && Store.storedPinUsable;
  Keypad.step = checkStored ? Pin_CheckStored : Pin_EnterNew;
  if (checkStored) RenderTitle(Words.s_EnterOldPw);
  return true;
}

void UnloadPasswordGfx() {
  DebugLog(u"PW Unloading gfx");
  Surface* pictures[] = {&KeypadGfx.box,   &KeypadGfx.key,    &KeypadGfx.mark,      &KeypadGfx.back,
                         &KeypadGfx.title, &KeypadGfx.cancel, &KeypadGfx.background};
  for (Surface* s : pictures) s->Release(true);
  for (Surface& s : KeypadGfx.digits) s.Release(true);
  std::memset(Keypad.entry, 0, sizeof(Keypad.entry));
  std::memset(Keypad.firstEntry, 0, sizeof(Keypad.firstEntry));
}

void DrawPinPage(int x) {
  KeypadGfx.background.DrawPart(Display, x, 0, 0, 0, 0, 0, DRAW_OPACITY, OPACITY_FULL);
  // The band is filled before the title is drawn, so it tints the background and not the text.
  if (Keypad.wrongBand) {
    Display.Select(&Brushes.red);
    Display.FillRect(x, Layout.topBarHeight, x + Layout.W, Layout.topBarHeight + Keypad.titleHeight,
                     kBandOpacity, false);
  }
  KeypadGfx.title.DrawPart(Display, x + (Layout.W - int(KeypadGfx.title.width)) / 2,
                           Layout.topBarHeight + Keypad.gapU, 0, 0, 0, 0, DRAW_COLORKEY,
                           OPACITY_FULL);
  DrawBoxes(x);
  Display.Select(&Brushes.accent);
  for (int i = 0; i < kPinKeys; ++i) {
    if (!Keypad.keyPressed[i]) continue;
    RECT r = KeyRect(i);
    Display.FillRect(x + r.left, r.top, x + r.right, r.bottom, kPressedKeyOpacity, false);
  }
}

int PinKeyAt(int x, int y) {
  // Tested before dividing, because integer division rounds toward zero and a point just left of
  // the block would otherwise land in column 0.
  if (y < Keypad.blockTop || x < Keypad.blockLeft || x >= Keypad.blockLeft + 3 * Keypad.keyWidth)
    return -1;
  int column = (x - Keypad.blockLeft) / Keypad.keyWidth;
  int rowFromTop = (y - Keypad.blockTop) / Keypad.keyHeight;
  if (rowFromTop > 3) return -1;
  return (3 - rowFromTop) * 3 + column;
}

int PinKeyCode(int index) { return index >= 0 && index < kPinKeys ? kKeyCodes[index] : -1; }

void PinPenDown(int x, int y) {
  Keypad.keyDownTick = GetTickCount();
  int index = PinKeyAt(x, y);
  if (index >= 0) Keypad.keyPressed[index] = true;
}

// Nothing here logs a key or a position: they would tell the PIN.
void PinPenUp(int x, int y) {
  int index = PinKeyAt(x, y);
  bool pressed = index >= 0 && Keypad.keyPressed[index];
  // A key counts only if the pen lifts on a key it pressed. The flags are cleared first, as the
  // action may animate and would draw the key still held.
  ClearKeyFlags();
  if (pressed) PinKeyPressed(kKeyCodes[index]);
}

void PinKeyPressed(int key) {
  if (key == kPinKeyBackspace) return Backspace();
  if (key == kPinKeyCancel) return CloseKeypad();
  if (key < 0 || key > 9) return;
  int filled = FilledSlots();
  if (filled == 4) return;
  Keypad.entry[filled] = char('0' + key);
  if (filled + 1 < 4) return;
  // A digit from the hardware keys can complete the entry while the pen still holds a key on the
  // screen.
  ClearKeyFlags();
  PinStep();
}

void PinStep() {
  switch (Keypad.step) {
    case Pin_CheckStored:
      // On a mismatch the step stays the same, so the next four digits are checked again.
      if (!StoredPinMatches(Keypad.entry, 4)) {
        Keypad.wrongBand = true;
        return StepAnimation(Words.s_EnterWrongPw);
      }
      // A correct old PIN removes the lock and closes the keypad; opening it again then asks for a
      // new PIN.
      ClearStoredPin();
      RowAt(Row_PasswordLock).value = 0;
      return CloseKeypad();
    case Pin_EnterNew:
      // Copied before StepAnimation clears the entry.
      std::memcpy(Keypad.firstEntry, Keypad.entry, 4);
      Keypad.wrongBand = false;
      Keypad.step = Pin_RepeatNew;
      return StepAnimation(Words.s_ReenterPw);
    default:
      Keypad.wrongBand = false;
      // SetNewPin is called only when both entries match. A mismatch or a failed save starts over
      // with a new first entry, and the lock row keeps its value.
      if (std::memcmp(Keypad.firstEntry, Keypad.entry, 4) != 0 || !SetNewPin(Keypad.entry, 4)) {
        Keypad.step = Pin_EnterNew;
        return StepAnimation(Words.s_EnterNewPw);
      }
      RowAt(Row_PasswordLock).value = 1;
      return CloseKeypad();
  }
}

// Acts on release so that Backspace can measure the hold. Digit key codes equal their characters,
// and the number pad codes are consecutive, so subtracting the first gives the digit.
void PinKeyReleased(WPARAM key) {
  if (key == VK_CANCEL) return PinKeyPressed(kPinKeyCancel);
  if (key == VK_BACK || key == VK_CLEAR) return PinKeyPressed(kPinKeyBackspace);
  if (key >= '0' && key <= '9') return PinKeyPressed(int(key - '0'));
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return PinKeyPressed(int(key - VK_NUMPAD0));
}

// Must run before the matching release; with an older tick, Backspace would take a short press for
// a long one and clear everything.
void PinKeyDown() { Keypad.keyDownTick = GetTickCount(); }
