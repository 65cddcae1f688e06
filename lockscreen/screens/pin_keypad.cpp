/*
 * Shows the PIN keypad, collects the digits, has them checked on a worker thread, and draws
 * whichever pad ScreenState names. Keys fill PinPad.Entry from the first slot; the last one starts
 * CheckPin, whose answer returns as a message to OnPinChecked, which unlocks or shakes the pad.
 * LoadPasswordPad takes sizes from the key and box pictures, so it has to succeed before
 * LoadPasswordKeys, the slides or any drawing. UnloadPasswordPad undoes both loads and returns to
 * the lock screen, and a dial pad that is still open must be released before it.
 */
#include "lockscreen/panels/prompts.h"
#include "lockscreen/screens/pin_keypad.h"

#include <algorithm>
#include <random>
#include <vector>

#include "common/langfile.h"
#include "common/log.h"
#include "common/pin_digest.h"
#include "graphics/blit.h"
#include "graphics/text.h"
#include "lockscreen/drawing/fly.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/screens/dial_pad.h"

PinKeypadState PinPad;
PinKeypadPictures PadImages;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr DWORD kFrameMs = 50;
constexpr int kSlideFrames = 8;
constexpr int kShakeFrames = 5;
// Below this a key picture holds no label: the pad cannot be shown.
constexpr LONG kSmallestKey = 8;

// The pad's labels, apart from the clock's digits, which the slides still draw.
Surface g_labels[kPadLabels];

int Shifted(int base) { return base << LayoutShift(); }

// Gives a number from 0 to upperBound - 1, each equally likely. The bound must be at least 1, as 0
// would wrap round to the whole 32-bit range.
uint32_t DrawUniform(uint32_t upperBound) {
  static std::random_device source;
  return std::uniform_int_distribution<uint32_t>(0, upperBound - 1)(source);
}

// Reports and logs, but switches nothing off: a theme without the pad's pictures does not remove
// the PIN.
bool PadPictureMissing(LPCWSTR name) {
  if (ThemeFileExists(name)) return false;
  LogMessage(u"PW %s missing: the PIN stays on", name);
  return true;
}

void RenderWhite(Surface& out, LPCWSTR text, int height, int weight, UINT flags, int boxWidth,
                 int boxHeight) {
  BOOL drawn = Settings.ShadowShown
                   ? DrawShadowText(out, Display, Settings.TextShadow, height, weight, kWhite, text,
                                    flags, boxWidth, boxHeight, 0, 0)
                   : DrawPlainText(out, Display, height, weight, kWhite, text, flags, boxWidth,
                                   boxHeight, 0, 0);
  if (!drawn) out.Release(false);
}

void DrawCentred(Surface& picture, int x, int y, int w, int h, BYTE opacity) {
  if (picture.width == 0 || opacity == 0) return;
  picture.DrawPart(Display, x + (w - int(picture.width)) / 2, y + (h - int(picture.height)) / 2, 0,
                   0, 0, 0, DRAW_COLORKEY, opacity);
}

void ClearEntry() { std::fill(std::begin(PinPad.Entry), std::end(PinPad.Entry), 0); }

// A zero byte marks an empty slot. Digits are stored as characters, so a typed 0 is 48 and counts
// as filled.
bool EntryFilled(int slot) { return PinPad.Entry[slot] != 0; }

void ReleasePadPictures() {
  for (Surface* s :
       {&PadImages.Box, &PadImages.Key, &PadImages.Highlight, &PadImages.Title, &PadImages.Panel})
    s->Release(true);
  PinPad.Loaded = 0;
}

void DrawBoxes(int x, BYTE opacity, BYTE labelOpacity) {
  const int y = PadBoxY(PinPad, int(PadImages.Title.height));
  for (int i = 0; i < int(kPinDigits); ++i) {
    const int bx = x + PadBoxX(PinPad, i);
    PadImages.Box.DrawPart(Display, bx, y, 0, 0, 0, 0, DRAW_OPACITY, opacity);
    // The typed digit is never drawn, just a dot over its box.
    if (EntryFilled(i))
      DrawCentred(PadLabel(kPinLabelDot), bx, y, PinPad.Bw, PinPad.Bh, labelOpacity);
  }
}

// The current pad (the keypad, or the dial pad in state 8).
void DrawCurrentPad(int x, int titleDx, BYTE opacity, BYTE labelOpacity) {
  // Chosen anew for each frame, so the same slide and shake code serves both pads, and a caller
  // changes pads by changing ScreenState between frames.
  if (State.ScreenState == SCREEN_DIAL_PAD)
    DrawDialPad(x, titleDx, opacity);
  else
    DrawPasswordPad(x, titleDx, opacity, labelOpacity);
}

// The lock screen's slider and elements, where the slides have moved them, under the pad.
void PresentSlideFrame(DWORD start, int padX, BYTE body, BYTE padOpacity, BYTE labelOpacity,
                       bool pace) {
  DrawBackground(32);
  DrawLockBody(body);
  DrawTopBar(32);
  DrawCurrentPad(padX, 0, padOpacity, labelOpacity);
  Display.Present();
  if (pace) PaceTransitionFrame(start, kFrameMs);
}

// What the check's worker gets: its own copies, wiped when it is done.
struct PinCheck {
  char entry[kPinDigits];
  std::vector<BYTE> stored;
  bool readable;
  DWORD number;
  HWND window;
};

// Owns the PinCheck and deletes it at the end, whether it runs as a thread or is called directly
// by CheckPin.
DWORD PinCheckThread(LPVOID parameter) {
  PinCheck* check = static_cast<PinCheck*>(parameter);
  // A stored PIN that could not be read counts as no match, so a read failure cannot unlock.
  const bool match = check->readable && VerifyPin(check->stored.data(), check->stored.size(),
                                                  check->entry, kPinDigits);
  std::fill(check->stored.begin(), check->stored.end(), 0);
  std::fill(std::begin(check->entry), std::end(check->entry), 0);
  // Posted, so the answer is handled after CheckPin has returned even when the check ran on the UI
  // thread. It must come before the delete, which takes the window and number away.
  PostMessage(check->window, WM_PinChecked, match ? 1 : 0, LPARAM(check->number));
  delete check;
  return 0;
}

void ShakeFrames(int fromX, int step) {
  for (int i = 0; i < kShakeFrames; ++i) {
    const DWORD start = GetTickCount();
    PresentPadFrame(start, fromX - i * step, 0, 32, PinPad.LabelFade, true);
  }
}

}  // namespace

// A label outside the range is brought to the nearest slot, so callers get a surface in every case
// and need no test.
Surface& PadLabel(int label) { return g_labels[std::clamp(label, 0, kPadLabels - 1)]; }

int PadKeyLabel(int index) {
  if (index < 0 || index >= kPadKeys) return -1;
  return PinPad.KeyLabels[index];
}

// Needs the key and box sizes to be set already. Font heights, margins and gaps all follow from
// them and the screen.
void ComputePadGeometry(PinKeypadState& pad, int w, int h, int shift) {
  pad.L = pad.Kw * 2 / 7;
  // The title gets what is left under four key rows, the boxes and a reserve, up to 24. With h
  // 320, Kh 50, Bh 40 and shift 0 there are 40 left, so T is 24.
  pad.T = std::min(24 << shift, h - 4 * pad.Kh - (40 << shift) - pad.Bh);
  pad.M = 8 << shift;
  // On a tight screen the title would be no taller than the key digits or even negative. With Kh
  // 60 in the same example nothing is left, so the title takes the digits' height and the margins
  // are halved.
  if (pad.L >= pad.T) {
    pad.T = pad.L;
    pad.M = 4 << shift;
  }
  pad.Y = 16 << shift;
  // Seven gaps share the free width: two before the first box, three between the four, two after
  // the last. With w 240 and Bw 32 a gap is 16 and the boxes start at 32, 80, 128 and 176.
  pad.g = (w - 4 * pad.Bw) / 7;
}

int PadBoxX(const PinKeypadState& pad, int box) { return 2 * pad.g + box * (pad.Bw + pad.g); }

int PadBoxY(const PinKeypadState& pad, int titleHeight) {
  return pad.Y + pad.M + titleHeight + pad.M;
}

void ShufflePadDigits(BYTE labels[kPadKeys], uint32_t (*draw)(uint32_t)) {
  bool used[10] = {};
  uint32_t r = draw(10);
  // Key 1 is the middle of the bottom row. Its neighbours 0 and 2 are not digits, so they are
  // passed over here and keep their labels.
  labels[1] = BYTE(r);
  used[r] = true;
  for (int key = 3; key < kPadKeys; ++key) {
    r = draw(10);
    while (used[r]) r = (r + 1) % 10;
    labels[key] = BYTE(r);
    used[r] = true;
  }
}

// ---- Keys

void PasswordKey(int label) {
  // The entry is frozen while its check is under way. OnPinChecked or a new load of the pad opens
  // the keys again.
  if (PinPad.Checking) return;
  if (label == kPinLabelDelete) {
    SlideOutPasswordPad(0);
  } else if (label == kPinLabelErase) {
    // A long press empties all slots, a short one the last filled slot. Searching from the end
    // keeps the entry without holes, which is why the first slot alone tells whether anything was
    // typed.
    if (TapOlderThan200()) {
      ClearEntry();
    } else {
      for (int slot = int(kPinDigits) - 1; slot >= 0; --slot) {
        if (!EntryFilled(slot)) continue;
        PinPad.Entry[slot] = 0;
        break;
      }
    }
  } else if (label == kPinLabelEmergency) {
    OpenDialPad();
  } else if (label >= 0 && label <= 9) {
    for (int slot = 0; slot < int(kPinDigits); ++slot) {
      if (EntryFilled(slot)) continue;
      PinPad.Entry[slot] = char('0' + label);
      // Filling the last slot starts the check by itself; there is no confirming key.
      if (slot == int(kPinDigits) - 1) CheckPin();
      break;
    }
  }
}

void PasswordEraseKey() {
  if (PinPad.Checking) return;
  // With nothing left to erase the key leaves the keypad, matching the label DrawPasswordPad gives
  // the erase key for an empty entry.
  if (!EntryFilled(0)) {
    SlideOutPasswordPad(0);
    return;
  }
  for (int slot = int(kPinDigits) - 1; slot >= 0; --slot) {
    if (!EntryFilled(slot)) continue;
    PinPad.Entry[slot] = 0;
    break;
  }
  SetScreenTimer(0);
}

void PasswordPadCallKey(UINT key) {
  if (key == VK_F3) {
    OpenDialPad();
  } else if (key == VK_F4) {
    PasswordKey(EntryFilled(0) ? kPinLabelErase : kPinLabelDelete);
  }
}

void CheckPin() {
  auto* check = new PinCheck{};
  std::copy(std::begin(PinPad.Entry), std::end(PinPad.Entry), check->entry);
  check->readable = ReadSavedPassword(&check->stored);
  // Each check gets a new number, which travels with the answer, so a late answer to an earlier
  // check can be told apart.
  check->number = ++PinPad.CheckNumber;
  check->window = Program.LockWindow;
  PinPad.Checking = 1;
  HANDLE worker = CreateThread(nullptr, 0, PinCheckThread, check, 0, nullptr);
  if (worker) {
    // Closing the handle does not stop the thread; from here on the worker owns the check, and
    // this function must not touch it.
    CloseHandle(worker);
    return;
  }
  PinCheckThread(check);  // no thread to be had: the check on the UI thread
}

void OnPinChecked(WPARAM matched, LPARAM checkNumber) {
  // An answer for a pad that has closed meanwhile, or for an earlier check, is no answer.
  if (!PinPad.Checking || DWORD(checkNumber) != PinPad.CheckNumber ||
      State.ScreenState != SCREEN_PIN)
    return;
  PinPad.Checking = 0;
  if (!matched) {
    WrongPinAnimation(s_WrongPw);
    return;
  }
  Unlocking.PinAccepted = 1;
  RequestUnlock(PinPad.UnlockWithoutAction);
  Unlocking.PinAccepted = 0;  // never left for a later unlock request
}

void WrongPinAnimation(LPCWSTR text) {
  KillScreenTimer();
  const int W = Layout.ScreenWidth;
  // Twice the gap between the boxes, which is the free space beside the first and last of them.
  const int b = 2 * ((W - 4 * PinPad.Bw) / 7);
  const int a = (W - b) / 5;
  // The pad runs out to the left and comes in again from the right. With W 240 and Bw 32, b is 32
  // and a is 41: first 0 to -164, then 208 down to 44. The normal frame after the screen timer is
  // set puts it back at 0.
  ShakeFrames(0, a);
  // Changed between the two halves, so the pad leaves with the dots and the old title and returns
  // empty, with the message and the red tint starting from 0.
  ClearEntry();
  RenderPadTitle(text, PinPad.T, 600);
  PinPad.TintOn = 1;
  PinPad.TintLevel = 0;
  ShakeFrames(W - b, a);
  SetScreenTimer(0);
}

// ---- Drawing

void DrawPadPanel(int x, int height, BYTE opacity) {
  if (PadImages.Panel.width == 0) return;
  // Capped at 18 of 32, so the wallpaper shows through the panel even when the pad is at full
  // opacity.
  PadImages.Panel.Draw(Display, x, PinPad.Y, 0, Layout.ScreenWidth, height, DRAW_OPACITY,
                       std::min<BYTE>(opacity, 18));
}

void DrawPadKeys(int x, int bottomRowTop, BYTE opacity, BYTE labelOpacity) {
  const int left = x + (Layout.ScreenWidth - 3 * PinPad.Kw) / 2;
  for (int row = 0; row < 4; ++row) {
    // Row 0 is the bottom row and later rows lie above it, so indexes 0 to 2 are the lowest keys.
    // KeyLabels and KeyPressed use the same numbering.
    const int y = bottomRowTop - row * PinPad.Kh;
    for (int column = 0; column < 3; ++column) {
      const int index = 3 * row + column;
      const int kx = left + column * PinPad.Kw;
      PadImages.Key.DrawPart(Display, kx, y, 0, 0, 0, 0, DRAW_OPACITY, std::min<BYTE>(opacity, 20));
      if (labelOpacity != 0)
        DrawCentred(PadLabel(PinPad.KeyLabels[index]), kx, y, PinPad.Kw, PinPad.Kh, labelOpacity);
      if (Pressed.KeyPressed[index] && PadImages.Highlight.width != 0)
        PadImages.Highlight.Draw(Display, kx, y, 0, PinPad.Kw, PinPad.Kh, DRAW_OPACITY, 20);
    }
  }
}

void DrawPasswordPad(int x, int titleDx, BYTE opacity, BYTE labelOpacity) {
  const int W = Layout.ScreenWidth;
  DrawPadPanel(x, PinPad.PanelHeight, opacity);
  if (PinPad.TintOn) {
    Brush* previous = Display.Select(&Pictures.RedBrush);
    // The tint covers everything from the screen's top to the panel's lower edge. It deepens by 2
    // with each frame drawn, up to 16, and never exceeds the pad's own opacity.
    Display.FillRect(x, 0, x + W, PinPad.Y + PinPad.PanelHeight,
                     std::min(PinPad.TintLevel, opacity), false);
    // The brush selected before is put back, so later fills on the display do not come out red.
    if (previous) Display.Select(previous);
    PinPad.TintLevel = BYTE(std::min(PinPad.TintLevel + 2, 16));
  }
  Surface& title = PadImages.Title;
  if (title.width != 0 && labelOpacity != 0) {
    title.DrawPart(Display, x + (W - int(title.width)) / 2 + titleDx, PinPad.Y + PinPad.M, 0, 0, 0,
                   0, DRAW_COLORKEY, labelOpacity);
  }
  DrawBoxes(x, opacity, labelOpacity);
  // Set on each frame from the first slot, so the key says cancel on an empty entry and erase
  // otherwise, without the key handlers having to update it.
  PinPad.KeyLabels[kPadEraseKey] = BYTE(EntryFilled(0) ? kPinLabelErase : kPinLabelDelete);
  DrawPadKeys(x, Layout.KeypadBottomRowTop, opacity, labelOpacity);
}

void DrawPadFrame(BYTE opacity, BYTE background) {
  DrawBackground(background);
  DrawCurrentPad(0, 0, opacity, std::min(opacity, PinPad.LabelFade));
  DrawTopBar(opacity);
  // Labels start at 0 after loading and gain 8 a frame, so they appear over four frames once the
  // pad has slid in.
  PinPad.LabelFade = BYTE(std::min(PinPad.LabelFade + 8, 32));
}

void PresentPadFrame(DWORD start, int x, int titleDx, BYTE opacity, BYTE labelOpacity, bool pace) {
  DrawBackground(32);
  DrawCurrentPad(x, titleDx, opacity, labelOpacity);
  DrawTopBar(32);
  Display.Present();
  if (pace) PaceTransitionFrame(start, kFrameMs);
}

void RenderPadTitle(LPCWSTR text, int height, int weight) {
  RenderWhite(PadImages.Title, text, height, weight, 0, 0, 0);
}

// ---- Opening and closing

void LoadPasswordSettings() {
  PasswordLockReading lock = ReadPasswordLock();
  PinPad.PasswordLock = PasswordLockOn(lock);
  if (lock == PasswordLockReading::Damaged)
    LogMessage(u"PW PasswordLock damaged: the PIN stays on");
  if (!PinPad.PasswordLock) return;
  if (!StoredPinReadable()) LogMessage(u"PW stored PIN unreadable");
  // The results are not used: the calls are made for their log lines, at a time when the lock is
  // known to be on.
  PadPictureMissing(u"pwbox.png");
  PadPictureMissing(u"pwkey.png");
}

bool LoadPasswordPad() {
  DebugLog(u"PW loading gfx");
  LoadPicture(PadImages.Box, u"pwbox.png");
  LoadPicture(PadImages.Key, u"pwkey.png");
  // All geometry is derived from the key's size, so without a usable key picture nothing can be
  // laid out. The pictures already loaded are released and the caller is told.
  if (PadImages.Key.width < kSmallestKey || PadImages.Key.height < kSmallestKey) {
    LogMessage(u"PW pwkey.png missing or too small: the keypad cannot be shown");
    ReleasePadPictures();
    return false;
  }
  PinPad.Kw = int(PadImages.Key.width);
  PinPad.Kh = int(PadImages.Key.height);
  PinPad.Bw = int(PadImages.Box.width);
  PinPad.Bh = int(PadImages.Box.height);
  Sizes.keyWidth = PinPad.Kw;
  Sizes.keyHeight = PinPad.Kh;
  Surface highlight;
  if (LoadPicture(highlight, u"highlight.png"))
    ColumnPicture(PadImages.Highlight, highlight, PinPad.Kh);
  ComputePadGeometry(PinPad, Layout.ScreenWidth, Layout.ScreenHeight, LayoutShift());
  // The title is rendered after the geometry, which gives its height, and before the panel, whose
  // height includes the title picture. A title of 26, margins of 8 and boxes of 40 make a panel of
  // 90.
  RenderPadTitle(s_EnterPw, PinPad.T, 700);
  PinPad.TintOn = 0;
  PinPad.PanelHeight = int(PadImages.Title.height) + 3 * PinPad.M + PinPad.Bh;
  ColumnPicture(PadImages.Panel, Pictures.TopBarPicture, PinPad.PanelHeight);
  std::fill(std::begin(Pressed.KeyPressed), std::end(Pressed.KeyPressed), 0);
  ClearEntry();
  Layout.KeypadBottomRowTop = Layout.ScreenHeight - PinPad.Kh;
  SetAllTimer();
  PinPad.LabelFade = 0;
  // Also disowns a check begun before this load: OnPinChecked ignores an answer while no check is
  // marked as running.
  PinPad.Checking = 0;
  PinPad.Loaded = 1;
  return true;
}

void LoadPasswordKeys() {
  DebugLog(u"PW Keys loading gfx");
  for (int digit = 0; digit <= 9; ++digit) {
    const WCHAR text[2] = {WCHAR(u'0' + digit), 0};
    RenderWhite(PadLabel(digit), text, PinPad.L, 700, 0, 0, 0);
  }
  const int small = Shifted(12);
  if (!DrawPlainText(PadLabel(kPinLabelEmergency), Display, small, 700, kWhite, s_Emergency,
                     DT_CENTER | DT_WORDBREAK, PinPad.Kw - Shifted(6), PinPad.Kh, 0, 0))
    PadLabel(kPinLabelEmergency).Release(false);
  if (!DrawPlainText(PadLabel(kPinLabelDelete), Display, small, 700, kWhite, s_Cancel, 0, 0, 0, 0,
                     0))
    PadLabel(kPinLabelDelete).Release(false);
  LoadPicture(PadLabel(kPinLabelDot), u"pwasterik.png");
  LoadPicture(PadLabel(kPinLabelErase), u"pwback.png");
  // The defaults must be in place first, since the shuffle writes digits only and leaves the two
  // function keys as they are.
  std::copy(std::begin(kDefaultPadLabels), std::end(kDefaultPadLabels), PinPad.KeyLabels);
  if (Settings.ShufflePassword) ShufflePadDigits(PinPad.KeyLabels, DrawUniform);
}

void SlideInPasswordPad(BYTE) {
  const bool suspended = Display.suspended;
  // A suspended display is woken for the slide and suspended again afterwards, so the caller finds
  // it as it was.
  if (suspended) Display.Resume();
  Slider.LabelSweepPos = kSweepPastEnd;
  const int W = Layout.ScreenWidth;
  PinPad.Y = Shifted(16);
  GroupPositions now, step;
  ReadGroupPositions(now);
  GroupStepsOut(now, kSlideFrames, step);
  for (int i = 0; i < kSlideFrames; ++i) {
    const DWORD start = GetTickCount();
    MoveGroups(now, step);
    // On a width of 240 the pad moves from -210 to 0 while its opacity rises from 4 to 32 and the
    // lock screen's falls from 28 to 0. Labels are left out; DrawPadFrame fades them in later.
    PresentSlideFrame(start, -W + (i + 1) * (W / kSlideFrames), BYTE(28 - 4 * i), BYTE(4 + 4 * i),
                      0, i + 1 < kSlideFrames);
  }
  Slider.LabelSweepPos = 0;
  // The slide has moved the lock screen's elements away; their proper places are restored while
  // the pad covers the scene, ready for the next time they are drawn.
  RestoreGroupPositions();
  if (suspended) Display.Suspend();
}

void SlideOutPasswordPad(BYTE) {
  if (State.ScreenState != SCREEN_PIN && State.ScreenState != SCREEN_DIAL_PAD) return;
  if (State.ScreenState == SCREEN_DIAL_PAD && !DialPadIdle()) return;  // the emergency call stays
  const bool suspended = Display.suspended;
  if (suspended) Display.Resume();
  KillScreenTimer();
  ClearDragState();
  Input.KnobLatched = 0;
  Slider.KnobX = KnobRest();
  Slider.LabelSweepPos = kSweepPastEnd;
  const int W = Layout.ScreenWidth;
  GroupPositions place, now, step;
  ReadGroupPositions(place);
  // Works from the resting places to starting points and steps, so the elements come back in as
  // the pad leaves to the left.
  GroupStepsIn(place, kSlideFrames, now, step);
  for (int i = 0; i < kSlideFrames; ++i) {
    const DWORD start = GetTickCount();
    MoveGroups(now, step);
    const BYTE fading = BYTE(28 - 4 * i);
    PresentSlideFrame(start, -(i + 1) * (W / kSlideFrames), BYTE(4 + 4 * i), fading, fading,
                      i + 1 < kSlideFrames);
  }
  // The dial pad goes first: its release renders keypad labels, title and panel once more, and the
  // unloading that follows frees them. The other way round they would be left loaded.
  if (State.ScreenState == SCREEN_DIAL_PAD) ReleaseDialPad();
  UnloadPasswordPad();
  Slider.LabelSweepPos = 0;
  RestoreGroupPositions();
  SetScreenTimer(0);
  if (suspended) Display.Suspend();
  SetLockMode(LOCKMODE_NONE);
  Prompts.SendOnUnlock = 0;  // a cancelled PIN drops the busy SMS that waited for it
}

void ClosePasswordPad(BYTE flyOut, BYTE fast) {
  // An open call keeps the dial pad on the screen, so this returns having done nothing and the
  // caller's pad is still loaded.
  if (State.ScreenState == SCREEN_DIAL_PAD && !DialPadIdle()) return;
  FlyOut(flyOut, fast);
  if (State.ScreenState == SCREEN_DIAL_PAD) ReleaseDialPad();
  UnloadPasswordPad();
  ClearDragState();
  Slider.LabelSweepPos = 0;
  Input.KnobLatched = 0;
  Slider.KnobX = KnobRest();
}

void UnloadPasswordPad() {
  DebugLog(u"PW Unloading gfx");
  ReleasePadPictures();
  ClearEntry();
  std::fill(std::begin(Pressed.KeyPressed), std::end(Pressed.KeyPressed), 0);
  for (Surface& label : g_labels) label.Release(true);
  // Both pads end in this state. A check still running is harmless to the lock screen, because
  // OnPinChecked drops answers that arrive outside the PIN screen.
  State.ScreenState = SCREEN_LOCK;
  ReloadClock();
}
