/*
 * Puts the call screens over the lock screen and takes them down again. ShowCallerScreen
 * (incoming) and RunDialing (outgoing) turn the caller's name, number and picture into surfaces in
 * CallImages, then hand over to AwakeCallerID, which lays them out, shows the window and slides
 * everything in. The Draw functions paint from CallImages and the positions in CallScreen, so
 * pictures and texts must be rendered before LayoutCallScreen measures them. EndCaller reverses it
 * all: it slides out or hides, frees the pictures and restores the lock screen. The remaining
 * functions refresh the caller's details during a call and fill the last-call and in-call blocks.
 */
#include "lockscreen/screens/call_screens.h"

#include <algorithm>

#include "common/langfile.h"
#include "common/log.h"
#include "common/protocol.h"
#include "graphics/blit.h"
#include "graphics/helpers.h"
#include "graphics/text.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/hit_test.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"

CallPictures CallImages;
// Static storage, so it starts zeroed: no shift, no elapsed-time window and a number that isn't
// withheld.
CallScreenState CallScreen;

namespace {

constexpr DWORD PhoneStatusCallUp = 0x10000;
constexpr const WCHAR* PhoneStateKey = u"System\\State\\Phone";
constexpr int CallerValueChars = 260;
// The longest number CanonicalFormat works on; its local buffers are this long plus the
// terminator.
constexpr int CanonicalCopyChars = 80;
constexpr int EntryFrames = 6;
constexpr int ExitFrames = 5;
// The least time a transition frame takes: the entry's six frames last at least 300 ms, the exit's
// five at least 250 ms.
constexpr DWORD TransitionFrameMs = 50;
constexpr WORD PlateWhite = 0xFFFF;
constexpr WPARAM RingMuteHotKey = 2;
constexpr LPARAM RingMuteDown = 0x750000, RingMuteUp = 0x751000;  // key 0x75 down, then up
constexpr const WCHAR* OutOfAreaText = u"Out of Area";

// Scales a base measure by a power of two: with a layout shift of 1, Shifted(20) gives 40.
int Shifted(int base) { return base << LayoutShift(); }

// Settings.CallerID picks the layout: 3 puts a white plate behind a found picture, 2 sets the
// texts on the left and the picture on the right, and other values centre everything without a
// plate.
bool FramedLayout() { return Settings.CallerID == 3; }
bool SideLayout() { return Settings.CallerID == 2; }

constexpr int MaxWrappedLines = 3;

// One line or block of the call screen's text, in the lock screen's colour (and shadow). With a
// width the text wraps, in at most three lines.
void RenderLine(Surface& out, LPCWSTR text, int height, int weight, UINT flags, int width) {
  // Empty text frees the surface instead of drawing a blank one. Layout and drawing take a width
  // or height of 0 as "no such line" and leave out its gap.
  if (!text || !text[0]) {
    out.Release(false);
    return;
  }
  // The box is three lines of one and a half times the font height: height 20 gives 30 a line and
  // 90 in all. Without a width the box is 0 as well.
  const int box = width > 0 ? height * 3 / 2 * MaxWrappedLines : 0;
  BOOL drawn = Settings.ShadowShown
                   ? DrawShadowText(out, Display, Settings.TextShadow, height, weight,
                                    Settings.TextColour, text, flags, width, box, 0, 0)
                   : DrawPlainText(out, Display, height, weight, Settings.TextColour, text, flags,
                                   width, box, 0, 0);
  // A failed draw also leaves an empty surface, so the line is skipped instead of showing an
  // earlier caller's text.
  if (!drawn) out.Release(false);
}

void DrawText(Surface& text, int x, int y, BYTE opacity) {
  if (text.width == 0) return;
  text.DrawPart(Display, x, y, 0, 0, 0, 0, text.alphaBytes ? DRAW_ALPHAKEY : DRAW_COLORKEY,
                opacity);
}

// Centred word-wrapped lines in the text width, or left-aligned ones for the side layout.
UINT LineFlags(bool ellipsis) {
  UINT flags = DT_WORDBREAK | (SideLayout() ? DT_LEFT : DT_CENTER);
  return ellipsis ? flags | DT_END_ELLIPSIS : flags;
}

// Wraps at CallScreen.TextWidth, so TakeTextWidth must have run for the present picture first.
void RenderCallerLines(LPCWSTR name, LPCWSTR number, bool ellipsis) {
  RenderLine(CallImages.NameText, name, Shifted(20), 600, LineFlags(ellipsis),
             CallScreen.TextWidth);
  RenderLine(CallImages.NumberText, number, Shifted(20), 600, LineFlags(ellipsis),
             CallScreen.TextWidth);
}

// The property is freed only on request: when an incoming call's screen is rebuilt for the same
// state, its rendered property stays, and UpdateIncomingProperty won't render it again while it
// has a width.
void ReleaseSlots(bool property) {
  CallImages.NameText.Release(false);
  CallImages.NumberText.Release(false);
  if (property) CallImages.PropertyText.Release(false);
  CallImages.Plate.Release(false);
  CallImages.DialingText.Release(false);
}

void ReleaseCallPictures() {
  ReleaseSlots(true);
  for (Surface* s : {&CallImages.CallerPicture, &CallImages.ButtonStrip, &CallImages.RedButton,
                     &CallImages.WideButton, &CallImages.IgnoreLabel, &CallImages.HoldAnswerLabel,
                     &CallImages.EndAnswerLabel})
    s->Release(false);
}

// The buffer must hold CallerValueChars characters. It is emptied first, so a value that can't be
// read leaves an empty string if the read writes nothing.
bool ReadCaller(LPCWSTR name, LPWSTR text) {
  text[0] = 0;
  return ReadSettingString(name, text, CallerValueChars);
}

// The text width: the screen, less the picture and its gap in the side layout.
void TakeTextWidth() {
  // On a 240 wide screen with no shift this is 230; a 60 wide picture in the side layout takes 75
  // more and leaves 155. The picture must therefore be loaded first.
  CallScreen.TextWidth = Layout.ScreenWidth - 2 * Shifted(5);
  if (SideLayout() && CallImages.CallerPicture.width > 0)
    CallScreen.TextWidth -= CallImages.CallerPicture.width + Shifted(15);
  // Keeps a width above 0 even beside a very wide picture, since RenderLine takes 0 to mean "don't
  // wrap".
  CallScreen.TextWidth = std::max(CallScreen.TextWidth, Shifted(20));
}

void BuildPlate() {
  // The plate is one pixel wide and 8 base units taller than the picture; DrawCallerRows widens it
  // when drawing and starts it 4 units up and left, which leaves an even border. It needs the
  // picture's height, so it is built after the load.
  if (FramedLayout() && CallImages.CallerPicture.width > 0)
    CallImages.Plate.Fill(Display, 1, CallImages.CallerPicture.height + Shifted(8), PlateWhite,
                          false, 0);
}

void LoadFallbackPicture(bool withheld) {
  if (withheld)
    LoadCallerPictureFile(FramedLayout() ? u"funknown.png" : u"unknown.png");
  else
    LoadCallerPictureFile(FramedLayout() ? u"fnopic.png" : u"nopic.png");
}

// The bottom curtain at the call screen's height (the lock screen's own, or call waiting's taller
// one for its three buttons).
void RebuildBottomCurtain(int height) {
  // The bottom curtain is scaled from the top bar's picture, so there is nothing to build it from
  // while that is empty.
  if (!Settings.BottomCurtain || Pictures.TopBarPicture.width == 0) return;
  Surface::Scale(Pictures.BottomCurtainPicture, Display, Pictures.TopBarPicture, 1, height, false,
                 false);
}

// Matches the Shifted(100) by which EndButtonRect raises call waiting's top button; the two must
// change together or that button won't clear the screen in the transitions.
int WaitingButtonsRise() { return State.LastCallKind == CALL_WAITING ? Shifted(100) : 0; }

void PaceFrame(DWORD start) {
  // Unsigned subtraction stays right when the tick count wraps. A frame that took 20 ms sleeps 30
  // more; one that took 50 or longer doesn't sleep.
  const DWORD spent = GetTickCount() - start;
  if (spent < TransitionFrameMs) Sleep(TransitionFrameMs - spent);
}

// How far the caller's block reaches down from the top: the way the upper elements travel.
int UpperWay() {
  // Reads the positions and heights that LayoutCallScreen has set, so the layout must be done
  // before a transition starts. Only the side layout counts the picture, because in the others it
  // keeps its place and merely fades.
  int bottom = std::max(CallScreen.DialingY + CallImages.DialingText.height,
                        CallScreen.NumberY + CallImages.NumberText.height);
  if (SideLayout())
    bottom = std::max(bottom, CallScreen.PictureY + int(CallImages.CallerPicture.height));
  return std::max(bottom, Layout.CurtainTop + Layout.CurtainHeight);
}

// From the slider band's top to the screen's bottom: with a height of 320 and a band at 250 the
// way is 70, and 170 for call waiting without a shift.
int LowerWay() { return Layout.ScreenHeight - Layout.SliderBandTop + WaitingButtonsRise(); }

// Moves the call elements off their places: the upper ones up, the lower ones (the slider
// group, the buttons and the bottom curtain) down.
void PlaceShifted(const GroupPositions& place, int upper, int lower) {
  // Works on a copy of the saved places, so each frame's shift counts from the resting positions
  // and doesn't add up with the last one's. The shifts are stored too, for the elements drawn and
  // hit-tested from CallScreen.
  GroupPositions now = place;
  now.top[0] += upper;
  for (int& y : now.bottom) y += lower;
  WriteGroupPositions(now);
  CallScreen.UpperShift = upper;
  CallScreen.LowerShift = lower;
}

void EntryTransition() {
  GroupPositions place;
  ReadGroupPositions(place);
  const int up = UpperWay(), down = LowerWay();
  for (int k = 1; k <= EntryFrames; ++k) {
    const DWORD start = GetTickCount();
    // Multiplies before dividing to keep the steps even: a way of 120 gives -100, -80, -60, -40,
    // -20 and 0, so the last frame already stands in place.
    PlaceShifted(place, -up * (EntryFrames - k) / EntryFrames,
                 down * (EntryFrames - k) / EntryFrames);
    // The opacity climbs from 5 to 30 over the six frames.
    const BYTE level = BYTE(5 * k);
    DrawScreen(level, level);
    PaceFrame(start);
  }
  PlaceShifted(place, 0, 0);
}

void ExitTransition() {
  GroupPositions place;
  ReadGroupPositions(place);
  // The added 1 makes up for the division's remainder, so the last frame goes at least the whole
  // way: 123 / 5 + 1 = 25, and five steps make 125.
  const int up = UpperWay() / ExitFrames + 1, down = LowerWay() / ExitFrames + 1;
  Slider.LabelSweepPos = kSweepPastEnd;
  for (int k = 1; k <= ExitFrames; ++k) {
    const DWORD start = GetTickCount();
    PlaceShifted(place, -up * k, down * k);
    // Falls through 24, 18, 12 and 6 to 0, so the last frame is drawn fully faded.
    const BYTE level = BYTE(30 - 6 * k);
    DrawScreen(level, level);
    PaceFrame(start);
  }
  // Puts the saved places back once the elements are out of sight; the lock screen uses the same
  // group positions afterwards.
  PlaceShifted(place, 0, 0);
}

// Leaves full screen and hides: the application the call came over shows again.
void HideCallScreen() {
  PostToService(WM_UnhideTaskBar, 0, 0);
  SHFullScreen(Program.LockWindow, FULLSCREEN_SHOW);
  ShowWindow(Program.LockWindow, SW_HIDE);
  Display.Suspend();
  // EndCaller tests this flag for a due PIN, so it has to be cleared after that test, as happens
  // here.
  State.LockScreenUp = 0;
}

HWND ChildOfClass(HWND parent, LPCWSTR prefix) {
  // Looks through the direct children only, and returns the first whose class name begins with the
  // prefix, whatever its case; null if there is none.
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR name[64] = {};
    GetClassName(child, name, 64);
    if (_wcsnicmp(name, prefix, wcslen(prefix)) == 0) return child;
  }
  return nullptr;
}

// The phone program's "name CR LF number"; without the CR LF the whole text is the name, and an
// empty name gives the number its place.
void SplitCallerId(LPCWSTR text, LPWSTR name, LPWSTR number, int chars) {
  const WCHAR* line_end = wcsstr(text, u"\r\n");
  size_t name_chars = line_end ? size_t(line_end - text) : wcslen(text);
  // Cuts the name to leave room for its terminator, which wcsncpy doesn't write when the source is
  // longer than the count.
  name_chars = std::min(name_chars, size_t(chars - 1));
  wcsncpy(name, text, name_chars);
  name[name_chars] = 0;
  number[0] = 0;
  if (line_end) {
    // Skips the two characters CR and LF: "Ann\r\n5551234" gives the name "Ann" and the number
    // "5551234".
    wcsncpy(number, line_end + 2, size_t(chars - 1));
    number[chars - 1] = 0;
  }
  // For "\r\n5551234" the number moves up into the name and the number line stays empty, so the
  // layout closes its gap.
  if (!name[0]) {
    wcscpy(name, number);
    number[0] = 0;
  }
}

// The number from its second character on ends at its first space.
void CutAtSpace(LPWSTR number) {
  // Without this test the search at number + 1 would begin beyond an empty string's terminator.
  if (!number[0]) return;
  if (WCHAR* space = wcschr(number + 1, u' ')) *space = 0;
}

bool AllDigits(LPCWSTR text) {
  for (; *text; ++text)
    if (*text < u'0' || *text > u'9') return false;
  return true;
}

bool LooksLikeNumber(LPCWSTR number) {
  // Takes four characters or more, each from code 32 to 63: digits, spaces and signs such as '+',
  // '(' and '-'. Any letter rules the text out, and a short "911" is left as it came.
  if (wcslen(number) < 4) return false;
  for (const WCHAR* c = number; *c; ++c)
    if (*c < 32 || *c > 63) return false;
  return true;
}

// "(555) 123-4567" from ten digits.
void GroupTen(LPCWSTR digits, LPWSTR out, int size) {
  // Reads ten characters unchecked, so the caller must have counted them. The result has 14
  // characters, well within the 32 of the callers' buffer.
  _snwprintf(out, size, u"(%c%c%c) %c%c%c-%c%c%c%c", digits[0], digits[1], digits[2], digits[3],
             digits[4], digits[5], digits[6], digits[7], digits[8], digits[9]);
}

// For a slider that can go both ways: the knob starts in the middle and wears the call's arrows.
// EndCaller later restores the usual knob and its rest position.
void SetSoloSlider() {
  Slider.KnobX = Layout.KnobMiddle;
  LoadCallSliderKnob();
}

RECT ButtonAt(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

// The strip's cell width and the buttons' row, on the slider's row.
int StripCell() { return int(CallImages.ButtonStrip.width / 4); }
// Centres a button on the slider's track. One taller than the track reaches out equally on both
// sides: height 60 on a track of 40 starts 10 above the row.
int ButtonRowY(int height) { return Layout.SliderRowTop + (Sizes.trackHeight - height) / 2; }

// The cells lie side by side and are as wide as the rectangle, so cell 3 of a strip with 50 wide
// cells is read from x = 150.
void DrawCell(Surface& picture, const RECT& r, int cell, BYTE opacity) {
  if (picture.width == 0) return;
  picture.DrawPart(Display, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   cell * (r.right - r.left), 0, picture.alphaBytes ? DRAW_ALPHAKEY : DRAW_OPACITY,
                   opacity);
}

void DrawLabelOn(Surface& label, const RECT& r, BYTE opacity) {
  DrawText(label, (r.left + r.right - int(label.width)) / 2,
           (r.top + r.bottom - int(label.height)) / 2, opacity);
}

}  // namespace

// ---- keys

void EndKey(UINT key) {
  // Stops the lock screen's timers before the key goes to the service. RenderTimerOn is cleared
  // along with the Render timer so that the flag agrees with it.
  SetOffLCD(0, 0);
  KillLockTimer(LockTimer::WM_StartRepeatLock);
  KillLockTimer(LockTimer::Render);
  KillLockTimer(LockTimer::Clock);
  Timers.RenderTimerOn = 0;
  DebugLog(u"KillAllTimer s=%d", 0);
  PostToService(WM_PhoneKey, key, 0);
  // Only notes the wish for a busy message; EndCaller acts on it when the call screen goes. A
  // withheld number leaves nobody to send it to.
  if (Settings.SendBusySMS && !CallScreen.NumberWithheld) State.BusySmsFlag = 1;
}

void MuteRing() {
  if (State.LastCallKind == CALL_WAITING || !Program.TaskBarWindow) return;
  DebugLog(u"MuteRing %0X", unsigned(uintptr_t(Program.TaskBarWindow)));
  // SendMessage waits for the receiver, so the key's down is handled before its up is sent.
  SendMessage(Program.TaskBarWindow, WM_HOTKEY, RingMuteHotKey, RingMuteDown);
  SendMessage(Program.TaskBarWindow, WM_HOTKEY, RingMuteHotKey, RingMuteUp);
}

// ---- the buttons

RECT AnswerButtonRect() {
  // Call waiting stacks its buttons in one centred column: this one stands 50 base units above the
  // slider's row, the end button 100 above, and the third on the row itself. The pictures hold two
  // cells, hence the halved width.
  if (State.LastCallKind == CALL_WAITING) {
    if (CallImages.WideButton.width == 0) return RECT{};
    const int w = int(CallImages.WideButton.width / 2), h = int(CallImages.WideButton.height);
    return ButtonAt((Layout.ScreenWidth - w) / 2,
                    ButtonRowY(h) - Shifted(50) + CallScreen.LowerShift, w, h);
  }
  // An empty rectangle means no button. Adding LowerShift moves the rectangle with the button
  // during a transition.
  if (CallImages.ButtonStrip.width == 0) return RECT{};
  const int w = StripCell(), h = int(CallImages.ButtonStrip.height);
  // Centred in the left half of the screen: with a width of 240 and a cell of 100, x is 10.
  // EndButtonRect mirrors it in the right half at 130.
  return ButtonAt((Layout.ScreenWidth / 2 - w) / 2, ButtonRowY(h) + CallScreen.LowerShift, w, h);
}

RECT EndButtonRect() {
  if (State.LastCallKind == CALL_WAITING) {
    if (CallImages.RedButton.width == 0) return RECT{};
    const int w = int(CallImages.RedButton.width / 2), h = int(CallImages.RedButton.height);
    return ButtonAt((Layout.ScreenWidth - w) / 2,
                    ButtonRowY(h) - Shifted(100) + CallScreen.LowerShift, w, h);
  }
  if (CallImages.ButtonStrip.width == 0) return RECT{};
  const int w = StripCell(), h = int(CallImages.ButtonStrip.height);
  return ButtonAt(Layout.ScreenWidth / 2 + (Layout.ScreenWidth / 2 - w) / 2,
                  ButtonRowY(h) + CallScreen.LowerShift, w, h);
}

RECT ThirdCallButtonRect() {
  if (State.LastCallKind != CALL_WAITING || CallImages.WideButton.width == 0) return RECT{};
  const int w = int(CallImages.WideButton.width / 2), h = int(CallImages.WideButton.height);
  return ButtonAt((Layout.ScreenWidth - w) / 2, ButtonRowY(h) + CallScreen.LowerShift, w, h);
}

void LoadCallButtons() {
  // The call's kind decides which pictures are loaded, so State.LastCallKind must be set before
  // this runs.
  if (State.LastCallKind != CALL_WAITING) {
    // A strip narrower than its four cells would make a cell 0 wide, so it is treated as not
    // loaded; the two-cell pictures below have the same test with 2.
    if (!LoadPicture(CallImages.ButtonStrip, u"buttons.png") || CallImages.ButtonStrip.width < 4)
      CallImages.ButtonStrip.Release(false);
    return;
  }
  if (!LoadPicture(CallImages.RedButton, u"buttonR.png") || CallImages.RedButton.width < 2)
    CallImages.RedButton.Release(false);
  if (!LoadPicture(CallImages.WideButton, u"buttonL.png") || CallImages.WideButton.width < 2)
    CallImages.WideButton.Release(false);
  WCHAR text[64];
  RenderLine(CallImages.IgnoreLabel, s_Ignore, Shifted(18), 700, 0, 0);
  _snwprintf(text, 64, u"%s + %s", s_HoldCall, s_Answer);
  RenderLine(CallImages.HoldAnswerLabel, text, Shifted(18), 700, 0, 0);
  _snwprintf(text, 64, u"%s + %s", s_EndCall, s_Answer);
  RenderLine(CallImages.EndAnswerLabel, text, Shifted(18), 700, 0, 0);
}

void LoadCallSliderKnob() {
  // The second arrows picture is tried only with SliderPosition set, and the usual one stands in
  // if it can't be loaded.
  if (Settings.SliderPosition && LoadKnobNamed(u"s2earrows2.png")) return;
  LoadKnobNamed(u"s2earrows.png");
}

void LoadCallerPictureFile(LPCWSTR name) {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", Program.ProgramFolder, name);
  bool loaded =
      FileExists(path) &&
      (SideLayout() ? CallImages.CallerPicture.LoadFile(Display, path, 4, Shifted(60), Shifted(60))
                    : CallImages.CallerPicture.LoadFile(Display, path, 0, 0, 0));
  // A missing or unreadable file leaves no picture, and DrawCallerRows then draws neither picture
  // nor plate.
  if (!loaded) CallImages.CallerPicture.Release(false);
}

// ---- the screens

void CanonicalFormat(LPWSTR number, int size) {
  // Formats by the count of digits: up to nine are stripped of punctuation, ten get the country
  // prefix, ten plus the prefix's own digits are grouped if they begin with it, and other lengths
  // stay as they came. Text that doesn't look like a number is left alone.
  if (!Settings.CanonicalFormat || size <= 0 || !number[0]) return;
  if (_wcsicmp(number, u"unknown") == 0 || _wcsicmp(number, u"outofarea") == 0 ||
      !LooksLikeNumber(number))
    return;
  WCHAR copy[CanonicalCopyChars + 1];
  if (wcslen(number) > size_t(CanonicalCopyChars)) return;  // longer than the copy: as it came
  wcscpy(copy, number);
  // The length test above bounds both arrays: at most 80 characters each and the terminator.
  WCHAR digits[CanonicalCopyChars + 1], kept[CanonicalCopyChars + 1];
  size_t n = 0, k = 0;
  for (const WCHAR* c = copy; *c; ++c) {
    if (*c >= u'0' && *c <= u'9') digits[n++] = *c;
    // A short number keeps what makes it another number: '+', '*' and '#'.
    if ((*c >= u'0' && *c <= u'9') || *c == u'+' || *c == u'*' || *c == u'#') kept[k++] = *c;
  }
  digits[n] = kept[k] = 0;
  WCHAR grouped[32];
  // "555-1234" becomes "5551234", while "*100#" keeps its signs.
  if (n <= 9) {
    wcsncpy(number, kept, size_t(size - 1));
    number[size - 1] = 0;
    return;
  }
  const DWORD prefix = Settings.CanonicalPrefix;
  // With prefix 1, "555 123 4567" becomes "+1 (555) 123-4567".
  if (n == 10) {
    GroupTen(digits, grouped, 32);
    _snwprintf(number, size, u"+%d %s", int(prefix), grouped);
    return;
  }
  // The expected length follows from the prefix: 1 needs 11 digits in all, 44 needs 12.
  const size_t prefix_digits = prefix < 10 ? 1 : prefix < 100 ? 2 : 3;
  if (n != 10 + prefix_digits) {
    wcsncpy(number, copy, size_t(size - 1));
    number[size - 1] = 0;
    return;
  }
  WCHAR lead[4] = {};
  // The lead holds at most three digits, and its zeroed array supplies the terminator that wcsncpy
  // leaves out here.
  wcsncpy(lead, digits, prefix_digits);
  WCHAR expected[8];
  _snwprintf(expected, 8, u"%d", int(prefix));
  // With prefix 1, "2-555-123-4567" begins with another digit and comes out as the bare
  // "25551234567".
  if (wcscmp(lead, expected) != 0 || !AllDigits(lead)) {
    wcsncpy(number, digits, size_t(size - 1));
    number[size - 1] = 0;
    return;
  }
  // With prefix 1, "1-555-123-4567" gives "+1 (555) 123-4567". Formatting that result again gives
  // the same text.
  GroupTen(digits + prefix_digits, grouped, 32);
  _snwprintf(number, size, u"+%s %s", lead, grouped);
}

void ShowCallerScreen(BYTE previousState) {
  LoadCallButtons();
  // Answer and end share one slider here, so the knob has to start between them.
  if (Settings.Slide2End && IsAnswerSlider()) SetSoloSlider();
  WCHAR name[CallerValueChars], number[CallerValueChars];
  ReadCaller(u"IncomingName", name);
  ReadCaller(u"IncomingNumber", number);
  ReleaseSlots(previousState != SCREEN_INCOMING_CALL);
  CallImages.CallerPicture.Release(false);
  CallScreen.NumberWithheld = 0;
  // The lookup gets the number as it was read; CanonicalFormat changes it only further down, for
  // display.
  if (number[0] && LoadCallerPicture(CallImages.CallerPicture, number, Shifted(60), 1, 0)) {
    BuildPlate();
  } else if (_wcsnicmp(number, u"unknown", 7) == 0 || _wcsnicmp(number, u"outofarea", 9) == 0) {
    // Compares beginnings without regard to case, so longer values starting with either word count
    // too. The flag keeps EndKey from asking for a busy message.
    CallScreen.NumberWithheld = 1;
    wcscpy(number, number[0] == u'u' || number[0] == u'U' ? s_Unknown : OutOfAreaText);
    LoadFallbackPicture(true);
  } else {
    LoadFallbackPicture(false);
  }
  TakeTextWidth();
  DebugLog(u"RunCaller:%s", number);
  if (!CallScreen.NumberWithheld) CanonicalFormat(number, CallerValueChars);
  RenderCallerLines(name, number, false);
  AwakeCallerID();
}

void RunDialing(HWND phoneWindow) {
  DebugLog(u"RD %0X", unsigned(uintptr_t(phoneWindow)));
  // The old call's texts go before the phone's window is searched; without its caller-id child the
  // function ends here and no call screen comes up.
  ReleaseSlots(true);
  HWND caller_id = phoneWindow ? ChildOfClass(phoneWindow, u"MS_PHONE_CALLERIDINFO") : nullptr;
  if (!caller_id) return;
  WCHAR text[CallerValueChars] = {}, name[CallerValueChars], number[CallerValueChars];
  GetWindowText(caller_id, text, CallerValueChars);
  SplitCallerId(text, name, number, CallerValueChars);
  DebugLog(u"Name:%s No:%s", name, number);
  CallImages.CallerPicture.Release(false);
  CallScreen.NumberWithheld = 0;
  WCHAR key[CallerValueChars];
  // The lookup key is cut at a space in a copy, so the number line still shows the whole text.
  wcscpy(key, number);
  CutAtSpace(key);
  DWORD oid = 0;
  // A stored id takes precedence, and a number is looked up only when the id can't be read. An id
  // that finds no picture leads to the fallback picture, not to a second lookup.
  bool by_id = SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, PhoneStateKey, u"Caller OID", &oid));
  bool found = by_id
                   ? LoadCallerPicture(CallImages.CallerPicture, nullptr, Shifted(60), 5, LONG(oid))
                   : key[0] && LoadCallerPicture(CallImages.CallerPicture, key, Shifted(60), 1, 0);
  DebugLog(u"RunDialing %s(%s) %s(%d)", name, key, by_id ? u"OID" : u"No", int(oid));
  if (found) {
    DebugLog(u"found CallerPic");
    BuildPlate();
  } else {
    LoadFallbackPicture(false);
  }
  TakeTextWidth();
  // The side layout keeps this on one unwrapped line; the others centre it across the text width.
  RenderLine(CallImages.DialingText, s_Dialing, Shifted(18), 400,
             SideLayout() ? DT_LEFT : DT_CENTER, SideLayout() ? 0 : CallScreen.TextWidth);
  RenderCallerLines(name, number, true);
  SetSoloSlider();
  AwakeCallerID();
}

void AwakeCallerID() {
  DebugLog(u"AwakeCallerID");
  // Needs the caller's texts and picture ready. The lock screen's timers are stopped first, as the
  // entry draws its own frames in a loop.
  SetOffLCD(0, 0);
  KillLockTimer(LockTimer::WM_StartRepeatLock);
  KillLockTimer(LockTimer::Render);
  KillLockTimer(LockTimer::Clock);
  Timers.RenderTimerOn = 0;
  Slider.LabelSweepPos = 0;
  if (Settings.TopCurtain) {
    const int dialing = int(CallImages.DialingText.height);
    // The curtain must cover all the lines: name 24, gap 20, number 24 and "dialing" 20 with a
    // quarter more give 93 without a shift.
    int height = int(CallImages.NameText.height) + Shifted(20) + int(CallImages.NumberText.height) +
                 dialing + dialing / 4;
    // The picture starts at 20 in the side layout, so short texts still get a curtain of at least
    // 68.
    if (SideLayout()) height = std::max(height, Shifted(68));
    SetTopBarHeight(height);
  }
  UpdateTime2();
  // The bottom curtain at its height: call waiting's three buttons stand higher (the curtain's
  // height is shifted once; shifted twice it would cover a quarter of the screen).
  RebuildBottomCurtain(State.LastCallKind == CALL_WAITING ? Shifted(160) : Shifted(60));
  // Comes after the heights are settled and before the entry, which takes its distances from these
  // positions.
  LayoutCallScreen();
  SetLockTimer(LockTimer::CallClock, 1000);
  ShowWindow(Program.LockWindow, SW_SHOW);
  SetForegroundWindow(Program.LockWindow);
  HideForeignWindows();
  Display.Resume();
  EntryTransition();
  SetCallSliderTexts();
  SetScreenTimer(0);
  SetLockTimer(LockTimer::WM_StartRepeatCallerLock, 200);
  Timers.RepeatCounter = 0;
  SHFullScreen(Program.LockWindow, FULLSCREEN_HIDE);
  // Drops any busy-message request from an earlier call, so EndCaller sees only this call's.
  State.BusySmsFlag = 0;
}

void EndCaller(BYTE stayLocked) {
  DebugLog(u"EndCaller %d", stayLocked);
  KillLockTimer(LockTimer::WM_StartRepeatLock);
  KillLockTimer(LockTimer::WM_StartRepeatCallerLock);
  KillLockTimer(LockTimer::Render);
  KillLockTimer(LockTimer::Clock);
  KillLockTimer(LockTimer::CallClock);
  Timers.RenderTimerOn = 0;
  SetOffLCD(0, 0);
  // A call's end never uncovers a phone whose PIN is due.
  if (!stayLocked && State.LockScreenUp && IsPinDue()) stayLocked = 1;
  // The exit draws the call's pictures and uses LastCallKind for its distances and buttons, so
  // both are released or reset only afterwards.
  if (stayLocked)
    ExitTransition();
  else
    HideCallScreen();
  SetSliderTextByMode();
  SetLockMode(0);
  ReleaseCallPictures();
  LoadKnobPicture();
  ReloadClock();
  RebuildBottomCurtain(Shifted(60));
  DebugLog(u"EndCaller: %d R=%d", stayLocked, int(Unlocking.RelockPending));
  State.ScreenState = SCREEN_LOCK;
  State.LastCallKind = CALL_NONE;
  Slider.KnobX = KnobRest();
  // Staying locked rearms the lock and shows the busy-message prompt at once; over an application
  // the prompt's timer waits 1.5 seconds.
  if (stayLocked) {
    Unlocking.RelockPending = 1;
    SetLockTimer(LockTimer::WM_Starting, 0);
    if (State.BusySmsFlag) LoadBusySmsPrompt(SCREEN_BUSY_SMS_LOCK);
  } else if (State.BusySmsFlag) {
    SetLockTimer(LockTimer::BusySmsOverApp, 1500);
  }
}

void LayoutCallScreen() {
  const int m = Shifted(5), W = Layout.ScreenWidth;
  const Surface& picture = CallImages.CallerPicture;
  const int name_h = int(CallImages.NameText.height), number_h = int(CallImages.NumberText.height);
  int y = Layout.CurtainTop + Shifted(10);
  CallScreen.NameY = y;
  // A line with no height adds no gap. With name and number 24 high and no shift, the number
  // starts 32 below the name and "dialing" 28 below the number.
  CallScreen.NumberY = y + name_h + (name_h ? Shifted(8) : 0);
  CallScreen.DialingY = CallScreen.NumberY + number_h + (number_h ? Shifted(4) : 0);
  if (SideLayout()) {
    CallScreen.PictureX = W - m - int(picture.width);
    CallScreen.PictureY = Shifted(20);
    CallScreen.NameX = CallScreen.NumberX = CallScreen.DialingX = m;
    CallScreen.PropertyX = m + int(CallImages.NumberText.width) + m;
    return;
  }
  CallScreen.PictureX = (W - int(picture.width)) / 2;
  CallScreen.PictureY = (Layout.ScreenHeight - int(picture.height)) / 2;
  CallScreen.NameX = m;
  CallScreen.DialingX = (W - int(CallImages.DialingText.width)) / 2;
  // The number row centred with the property beside it.
  const int number_w = int(CallImages.NumberText.width),
            property_w = int(CallImages.PropertyText.width);
  // With a width of 240, a number of 100 and a property of 60, the row is 165: the number starts
  // at 37 and the property at 142.
  const int row = property_w ? number_w + m + property_w : number_w;
  CallScreen.NumberX = (W - row) / 2 - (number_w - std::min(number_w, CallScreen.TextWidth)) / 2;
  CallScreen.PropertyX = CallScreen.NumberX + number_w + m;
}

void SetCallSliderTexts() {
  // An outgoing call can only be ended. When the answer slider isn't in use for an incoming call,
  // the labels stay as they are.
  if (State.LastCallKind == CALL_OUTGOING) {
    SetSliderLabels(s_CVelkText, s_End);
  } else if (IsAnswerSlider() && Settings.Slide2End) {
    SetSliderLabels(s_S2EAnswer, s_S2EEnd);
  } else if (IsAnswerSlider()) {
    SetSliderLabels(s_S2AText, u"");
  }
}

bool IsCallUp() {
  DWORD status = 0;
  // A status that can't be read counts as no call.
  if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, PhoneStateKey, u"Status", &status))) return false;
  return (status & PhoneStatusCallUp) != 0;
}

bool CallerWithheld() { return CallScreen.NumberWithheld != 0; }

void UpdateIncomingProperty() {
  // Renders the property once for a call. An empty value leaves the width at 0, so a later notice
  // tries again.
  if (State.ScreenState != SCREEN_INCOMING_CALL || CallImages.PropertyText.width != 0) return;
  WCHAR property[CallerValueChars] = {};
  RegistryGetString(HKEY_LOCAL_MACHINE, PhoneStateKey, u"Incoming Caller PropName", property,
                    CallerValueChars);
  DebugLog(u"Incoming Property: %s", property);
  RenderLine(CallImages.PropertyText, property, Shifted(20), 600, 0, 0);
  // The property shares the number's row, which has to be centred anew.
  LayoutCallScreen();
  SetScreenTimer(0);
}

void UpdateIncomingCaller() {
  if (State.ScreenState != SCREEN_INCOMING_CALL) return;
  WCHAR number[CallerValueChars] = {}, name[CallerValueChars] = {};
  HRESULT has_number = RegistryGetString(HKEY_LOCAL_MACHINE, PhoneStateKey,
                                         u"Incoming Caller Number", number, CallerValueChars);
  HRESULT has_name = RegistryGetString(HKEY_LOCAL_MACHINE, PhoneStateKey, u"Incoming Caller Name",
                                       name, CallerValueChars);
  DebugLog(u"Incoming CallerNo: %s", number);
  DebugLog(u"Incoming Caller: %s", name);
  // Both values must be readable; otherwise the caller already on the screen stays untouched.
  if (FAILED(has_number) || FAILED(has_name)) return;
  CallImages.CallerPicture.Release(false);
  if (LoadCallerPicture(CallImages.CallerPicture, number, Shifted(60), 1, 0))
    BuildPlate();
  else
    LoadFallbackPicture(false);
  CallScreen.NumberWithheld = 0;
  TakeTextWidth();
  CanonicalFormat(number, CallerValueChars);
  RenderCallerLines(name, number, false);
  // May return without laying out when the property is already there, so the layout is done again
  // below for the new name and number.
  UpdateIncomingProperty();
  LayoutCallScreen();
  SetScreenTimer(0);
}

void RenderCallerText(LPCWSTR text) {
  RenderLine(CallImages.CallerText, text, Lengths.CallerText, 700, 0, 0);
}

void RenderLastCallLabel(LPCWSTR text) {
  WCHAR label[64];
  _snwprintf(label, 64, u"%s ", text);
  RenderLine(CallImages.LastCallLabel, label, Lengths.CallerText, 400, 0, 0);
}

void FindElapsedTime(HWND phoneWindow) {
  CallScreen.ElapsedWindow =
      phoneWindow ? ChildOfClass(phoneWindow, u"MS_PHONE_ELAPSEDTIME") : nullptr;
}

void UpdateElapsedTime() {
  // FindElapsedTime sets the window and leaves null when there is none; the last text then
  // remains.
  if (!CallScreen.ElapsedWindow) return;
  WCHAR text[64] = {};
  GetWindowText(CallScreen.ElapsedWindow, text, 64);
  DebugLog(u"Last Elapsed (%s)", text);
  RenderLine(CallImages.ElapsedText, text, Lengths.CallerText, 700, 0, 0);
  // The tallest of the three texts sets the line height for DrawLastCallRows, so the caller and
  // label must be rendered, or released, before this.
  Sizes.callBlockLineHeight =
      std::max({int(CallImages.ElapsedText.height), int(CallImages.CallerText.height),
                int(CallImages.LastCallLabel.height)});
  SetScreenTimer(0);
}

bool ReadLastCallDetails(HWND phoneWindow) {
  FindElapsedTime(phoneWindow);
  if (!CallScreen.ElapsedWindow) return false;
  RenderLastCallLabel(s_LastCall);
  UpdateElapsedTime();
  // Starts at 32, the ceiling DrawLastCallRows clamps to, with no fade until StartLastCallFade
  // sets a step.
  Frame.LastCallOpacity = 32;
  Frame.LastCallFadeStep = 0;
  return true;
}

void ReleaseLastCallPictures() {
  CallImages.ElapsedText.Release(false);
  CallImages.LastCallLabel.Release(false);
}

bool ReadInCallDetails(HWND phoneWindow) {
  FindElapsedTime(phoneWindow);
  if (!CallScreen.ElapsedWindow) return false;
  // Released before the update so that an old last-call label doesn't count in the line height.
  CallImages.LastCallLabel.Release(false);
  UpdateElapsedTime();
  return true;
}

void StartLastCallFade() { Frame.LastCallFadeStep = 2; }

// ---- drawing

void DrawCallerRows(BYTE a) {
  const int up = CallScreen.UpperShift;
  const Surface& picture = CallImages.CallerPicture;
  if (picture.width > 0) {
    // The picture travels with the upper elements only in the side layout, in step with UpperWay.
    const int py = CallScreen.PictureY + (SideLayout() ? up : 0);
    if (CallImages.Plate.width > 0) {
      const int pad = Shifted(4);
      // Drawn before the picture, which must lie on top of it: a 60 wide picture gets a plate 68
      // wide, starting 4 to its left.
      CallImages.Plate.Draw(Display, CallScreen.PictureX - pad, py - pad, 0,
                            int(picture.width) + 2 * pad, 0, DRAW_OPACITY, a);
    }
    CallImages.CallerPicture.DrawPart(Display, CallScreen.PictureX, py, 0, 0, 0, 0,
                                      picture.alphaBytes ? DRAW_ALPHAKEY : DRAW_OPACITY, a);
  }
  DrawText(CallImages.NameText, CallScreen.NameX, CallScreen.NameY + up, a);
  DrawText(CallImages.NumberText, CallScreen.NumberX, CallScreen.NumberY + up, a);
  DrawText(CallImages.PropertyText, CallScreen.PropertyX, CallScreen.NumberY + up, a);
  DrawText(CallImages.DialingText, CallScreen.DialingX, CallScreen.DialingY + up, a);
}

void DrawCallButtons(BYTE a) {
  if (State.LastCallKind == CALL_WAITING) {
    DrawCell(CallImages.WideButton, ThirdCallButtonRect(), Pressed.ThirdCallPressed ? 1 : 0, a);
    DrawCell(CallImages.WideButton, AnswerButtonRect(), Pressed.AnswerPressed ? 1 : 0, a);
    DrawCell(CallImages.RedButton, EndButtonRect(), Pressed.EndPressed ? 1 : 0, a);
    // The labels come after all three buttons, so that no button picture covers them.
    DrawLabelOn(CallImages.EndAnswerLabel, ThirdCallButtonRect(), a);
    DrawLabelOn(CallImages.HoldAnswerLabel, AnswerButtonRect(), a);
    DrawLabelOn(CallImages.IgnoreLabel, EndButtonRect(), a);
    return;
  }
  DrawCell(CallImages.ButtonStrip, AnswerButtonRect(), Pressed.AnswerPressed ? 1 : 0, a);
  // The strip's first two cells belong to answer and the last two to end, the pressed one second
  // in each pair.
  DrawCell(CallImages.ButtonStrip, EndButtonRect(), Pressed.EndPressed ? 3 : 2, a);
}

void DrawLastCallRows(BYTE a) {
  const int y = Layout.AppointmentBottom + Shifted(4);
  const int line = Sizes.callBlockLineHeight;
  // The weaker of the frame's opacity and the block's own fade wins, held within 0 to 32.
  const BYTE opacity = BYTE(std::clamp(std::min<int>(a, Frame.LastCallOpacity), 0, 32));
  // Mode 1 puts the last-call label on top with caller and time below; otherwise the caller is the
  // title and the time stands alone.
  Surface& title = State.CallBlockMode == 1 ? CallImages.LastCallLabel : CallImages.CallerText;
  DrawText(title, (Layout.ScreenWidth - int(title.width)) / 2, y, opacity);
  const int caller_w = State.CallBlockMode == 1 ? int(CallImages.CallerText.width) : 0;
  const int row = caller_w + (caller_w ? Shifted(5) : 0) + int(CallImages.ElapsedText.width);
  const int x = (Layout.ScreenWidth - row) / 2;
  if (caller_w) DrawText(CallImages.CallerText, x, y + line, opacity);
  // Placed from the row's right end: on a 240 wide screen, a caller of 100 and a time of 40 make a
  // row of 145 from x = 47, with the time at 152.
  DrawText(CallImages.ElapsedText, x + row - int(CallImages.ElapsedText.width), y + line, opacity);
}
