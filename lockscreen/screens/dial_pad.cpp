/*
 * Runs the emergency pad as a small state machine kept in DialPad: keys edit a number, the call
 * button checks it against the phone's emergency list and hands it to the service, and call
 * messages move SubState between idle, dialing and connected. Text is rendered into surfaces when
 * it changes, and DrawDialPad puts those surfaces together for each frame. The pad borrows the PIN
 * keypad's geometry, key grid and label slots, so the keypad has to be loaded first. InitDialPad
 * must run before the pad is drawn, and ReleaseDialPad hands the shared title, labels and panel
 * back.
 */
#include "lockscreen/screens/dial_pad.h"

#include <algorithm>

#include "common/langfile.h"
#include "common/log.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "graphics/blit.h"
#include "graphics/text.h"
#include "lockscreen/drawing/fly.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/screens/pin_keypad.h"

DialPadState DialPad;
DialPadPictures DialImages;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kSwitchFrames = 5;
constexpr int kEmergencyListChars = 1024;
// After a call, timer 1050 redraws and re-arms the lock screen's timers at this tick and takes the
// status away at the next.
constexpr BYTE kTicksToRearm = 3, kTicksToClear = 4;

// Sizes are written for layout shift 0 and double with each step: Shifted(60) is 60 at shift 0 and
// 120 at shift 1.
int Shifted(int base) { return base << LayoutShift(); }

bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Built on TitleRowHeight, not on the title picture's present height, so the panel keeps its size
// when RenderTitleLine shrinks the title to fit a status beside it.
int PanelHeight() { return 3 * PinPad.M + 2 * DialPad.TitleRowHeight; }
// The grid's position is the top of its bottom key row; DrawPadKeys stacks the other rows upwards
// from there. Raising it by Shifted(60) frees the strip in which ButtonTop centres the buttons.
int RaisedGridTop() { return Layout.ScreenHeight - PinPad.Kh - Shifted(60); }
int KeypadGridTop() { return Layout.ScreenHeight - PinPad.Kh; }

Surface& EraseArrow() { return PadLabel(kPinLabelErase); }

// The bottom strip below the raised grid holds the buttons.
int ButtonTop(const Surface& picture) {
  const int strip = Shifted(60);
  return Layout.ScreenHeight - strip + (strip - int(picture.height)) / 2;
}

RECT CallButtonRect() {
  // The sheet's four cells lie side by side, so one button is a quarter of the picture's width. On
  // a screen 240 wide, a cell of 100 starts at (120 - 100) / 2 = 10.
  const int w = int(DialImages.CallButtons.width / 4), h = int(DialImages.CallButtons.height);
  const int x = (Layout.ScreenWidth / 2 - w) / 2, y = ButtonTop(DialImages.CallButtons);
  return RECT{x, y, x + w, y + h};
}

RECT RightButtonRect() {
  const int w = int(DialImages.RightButton.width / 2), h = int(DialImages.RightButton.height);
  const int half = Layout.ScreenWidth / 2;
  // While idle the button shares the strip with the call button and is centred in the right half;
  // in a call it stands alone and is centred on the screen. With a screen of 240 and a button of
  // 100 that is 130 against 70. Drawing and hit tests both ask here, so they move together when
  // SubState changes.
  const int x =
      DialPad.SubState == DIAL_IDLE ? half + (half - w) / 2 : (Layout.ScreenWidth - w) / 2;
  const int y = ButtonTop(DialImages.RightButton);
  return RECT{x, y, x + w, y + h};
}

// The erase arrow's touch area: its width by three times its height, up from the panel's bottom.
RECT EraseRect() {
  // The arrow itself is drawn between 1.5 and 0.5 of its height above this same bottom, so the
  // touch area takes in the whole arrow and reaches well above it.
  const int bottom = PinPad.Y + PanelHeight();
  return RECT{DialPad.EraseX, bottom - 3 * int(EraseArrow().height),
              DialPad.EraseX + int(EraseArrow().width), bottom};
}

// dx moves the picture and not the rectangle: the slides pass their offset here, while the pen is
// tested against the resting place. The cell number picks the source column, so cell 1 of a button
// 100 wide is read from x = 100.
void DrawCell(Surface& picture, const RECT& r, int cell, int dx, BYTE opacity) {
  if (picture.width == 0) return;
  const int w = r.right - r.left;
  picture.DrawPart(Display, r.left + dx, r.top, w, r.bottom - r.top, cell * w, 0, DRAW_OPACITY,
                   opacity);
}

void DrawCentredOn(Surface& label, const RECT& r, int dx, BYTE opacity) {
  if (label.width == 0) return;
  label.DrawPart(Display, r.left + dx + (r.right - r.left - int(label.width)) / 2,
                 r.top + (r.bottom - r.top - int(label.height)) / 2, 0, 0, 0, 0, DRAW_COLORKEY,
                 opacity);
}

void RenderText(Surface& out, LPCWSTR text, int height, int weight, COLORREF colour, UINT flags,
                int boxWidth, int boxHeight) {
  BOOL drawn = Settings.ShadowShown
                   ? DrawShadowText(out, Display, Settings.TextShadow, height, weight, colour, text,
                                    flags, boxWidth, boxHeight, 0, 0)
                   : DrawPlainText(out, Display, height, weight, colour, text, flags, boxWidth,
                                   boxHeight, 0, 0);
  // A failed render gives the surface up, so no earlier text stays behind to be drawn as if it
  // were current.
  if (!drawn) out.Release(false);
}

// Has the signature FitFontHeight wants for its width callback. It measures at weight 400, the
// weight in which the title line and the number are rendered; another weight there would make the
// fit wrong.
int MeasureText(int height, LPCWSTR text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateTahomaFont(height, 400, 0);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32(dc, text, int(wcslen(text)), &size);
  // The font has to leave the device context before it is deleted, as GDI does not delete a font
  // that is still selected.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return int(size.cx);
}

// The title and the status after it, shrunk together (down to the small labels' height) when they
// would not fit the screen's width.
void RenderTitleLine(LPCWSTR status) {
  const int full = PinPad.T - Shifted(2);
  int height = full;
  if (status) {
    WCHAR line[96];
    _snwprintf(line, 96, u"%s%s", s_Emergency, status);
    // Title and status are measured as one string because DrawDialPad sets them side by side as
    // one centred line. The lower limit is capped at the full height: FitFontHeight starts from
    // the larger of the two, and would otherwise enlarge the text on a pad with a very small
    // title.
    height = FitFontHeight(full, std::min(full, Shifted(12)), Layout.ScreenWidth - 2 * PinPad.M,
                           MeasureText, line);
  }
  RenderPadTitle(s_Emergency, height, 400);
  // Without a status the old picture must go as well, since DrawDialPad adds its width when it
  // centres the line and the title would sit too far left.
  if (status)
    RenderText(DialImages.StatusText, status, height, 400, kWhite, 0, 0, 0);
  else
    DialImages.StatusText.Release(true);
}

void ClearStatusText() { RenderTitleLine(nullptr); }

void RenderStatus(LPCWSTR format, LPCWSTR value) {
  WCHAR text[64];
  _snwprintf(text, 64, format, value);
  RenderStatusText(text);
}

void ShowEndCallButton() {
  LoadCallButton(u"buttonR.png");
  RenderText(DialImages.EndCallLabel, s_EndCall, Shifted(18), 700, kWhite, 0, 0, 0);
  // DrawDialPad adds 4 to the fade after each frame, so the new button comes up from nothing to
  // the full 32 in eight steps instead of popping in.
  DialPad.ButtonFade = 0;
}

void KeepInFront() {
  Timers.RepeatCounter = 0;
  SetLockTimer(LockTimer::WM_StartRepeatLock, 200);
  SetOffLCD(0, 0);
  SetScreenTimer(0);
}

void OnCallDialing() {
  // The timer may still be counting down from an earlier call's end; left running, its fourth tick
  // would wipe the new call's status.
  KillLockTimer(LockTimer::DialPad);
  DialPad.SubState = DIAL_DIALING;
  RenderStatus(u" - %s...", s_Dialing);
  ShowEndCallButton();
  DialPad.CallPlaced = 0;
  KeepInFront();
}

void OnCallConnected() {
  // Dialing has already put the end button up, and loading it again would restart its fade. A
  // connection that arrives without a dialing message still gets the button here.
  if (DialPad.SubState != DIAL_DIALING) ShowEndCallButton();
  DialPad.SubState = DIAL_CONNECTED;
  RenderStatus(u" - %s", s_Connected);
  // From now on each tick is one second of the call. The count starts from the zero that
  // DialEmergencyNumber stored.
  SetLockTimer(LockTimer::DialPad, 1000);
  KeepInFront();
}

// The call ended: the pad is idle again. The lock screen's timers come back three seconds later,
// from timer 1050, rather than from a wait that would hold up the whole UI thread.
void OnCallDisconnected() {
  DialPad.SubState = DIAL_IDLE;
  // A call that never reached its first counted second loses its status at once. Otherwise the
  // last running time stays readable until DialPadTick clears it.
  if (DialPad.CallSeconds == 0) ClearStatusText();
  DialImages.EndCallLabel.Release(true);
  LoadCallButton(u"buttonB.png");
  DialPad.ButtonFade = 0;
  DialPad.HangUpRequested = 0;
  // The count must start from zero with the timer, or leftover ticks from an earlier call would
  // bring the re-arming and the clearing forward.
  DialPad.StatusTicks = 0;
  SetLockTimer(LockTimer::DialPad, 1000);
  SetScreenTimer(0);
}

void OnCallBusy() {
  DialPad.SubState = DIAL_IDLE;
  RenderStatus(u" - %s", s_Busy);
  SetScreenTimer(0);
}

// The phone program's dial window, found again when the cached one has gone.
HWND PhoneWindow() {
  if (!DialPad.PhoneWindow || !IsWindow(DialPad.PhoneWindow))
    DialPad.PhoneWindow = FindWindow(PhoneDialWindowClass, nullptr);
  return DialPad.PhoneWindow;
}

// The keypad's grid and the dial pad's move between their heights in five frames.
void MoveGrid(int from, int to, int frame) {
  // Using frame + 1 makes the first frame move already and the last land exactly on the target.
  // From 280 to 220 the five frames give 268, 256, 244, 232 and 220.
  Layout.KeypadBottomRowTop = from + (to - from) * (frame + 1) / kSwitchFrames;
}

// Renders the keypad's two text labels anew when the dial pad goes, and drops the cancel text that
// DrawDialPad puts on its right button.
void RestoreKeypadLabels() {
  DrawPlainText(PadLabel(kPinLabelEmergency), Display, Shifted(12), 700, kWhite, s_Emergency,
                DT_CENTER | DT_WORDBREAK, PinPad.Kw - Shifted(6), PinPad.Kh, 0, 0);
  DrawPlainText(PadLabel(kPinLabelDelete), Display, Shifted(12), 700, kWhite, s_Cancel, 0, 0, 0, 0,
                0);
  PadLabel(kPinLabelDialCancel).Release(true);
}

void ClearNumber() {
  DialPad.Number[0] = 0;
  DialPad.NumberLength = 0;
  // The height has to be put back by hand: RenderDialNumber starts fitting from the present height
  // and can only shrink it, so the next number would begin as small as the last one ended.
  DialPad.NumberFontHeight = PinPad.M + PinPad.T;
  DialImages.NumberText.Release(true);
  DialPad.EraseFade = 0;
}

}  // namespace

bool DialPadIdle() { return DialPad.SubState == DIAL_IDLE; }

bool DialPadCallPlaced() { return DialPad.CallPlaced != 0; }

// An entry matches only as a whole. In the list 112, 911 the number 11 is refused because the
// lengths differ, although 112 begins with it. An empty number matches nothing, as the empty
// string ends the list.
bool NumberInList(LPCWSTR list, int listChars, LPCWSTR number) {
  const int length = int(wcslen(number));
  int at = 0;
  while (at < listChars && list[at] != 0) {
    int end = at;
    while (end < listChars && list[end] != 0) ++end;
    if (end >= listChars) return false;  // an entry cut by the end of the list is no entry
    DebugLog(u"EC list %s", list + at);
    if (end - at == length && wcsncmp(list + at, number, size_t(length)) == 0) return true;
    // Steps over the terminator to the next entry. For 112 and 911 the position goes 0, 4, 8, and
    // the zero found at 8 ends the loop.
    at = end + 1;
  }
  return false;
}

void FormatCallTime(DWORD seconds, LPWSTR text, int chars) {
  // 3599 seconds give 59:59 and 3725 give 01:02:05. Hours are not wrapped; the largest DWORD has
  // 1193046 of them, 13 characters in all, which still fits the 16 that DialPadTick provides.
  const DWORD hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  if (hours == 0)
    _snwprintf(text, size_t(chars), u"%02d:%02d", int(minutes), int(rest));
  else
    _snwprintf(text, size_t(chars), u"%02d:%02d:%02d", int(hours), int(minutes), int(rest));
}

int FitFontHeight(int start, int smallest, int room, int (*width)(int, LPCWSTR), LPCWSTR text) {
  // Goes down one step at a time and stops at the first height that fits. With a start of 40, a
  // limit of 20, a width of ten times the height and a room of 350 it returns 35. Text too wide
  // even at the smallest height still gets that height, so the caller may see it overrun.
  int height = std::max(start, smallest);
  while (height > smallest && width(height, text) > room) --height;
  return height;
}

// ---- Opening and closing

void OpenDialPad() {
  // The frames of both slides are presented from here, so the screen timer stays off until the
  // end, where it is set again.
  KillScreenTimer();
  PinPad.TintOn = 0;
  const int W = Layout.ScreenWidth;
  for (int i = 1; i <= kSwitchFrames; ++i) {
    const DWORD start = GetTickCount();
    // ScreenState still names the PIN keypad, so this half moves the keypad out to the left: on a
    // width of 240 the offsets are -48 to -240. The last frame is not paced, because loading
    // follows directly.
    PresentPadFrame(start, -i * W / kSwitchFrames, 0, 32, 32, i < kSwitchFrames);
  }
  // Must come before the state changes: DrawCurrentPad chooses the pad by ScreenState, and the
  // dial pad's pictures and sizes have to exist by its first frame.
  InitDialPad();
  State.ScreenState = SCREEN_DIAL_PAD;
  // InitDialPad has put the grid at its raised height. It is kept here because MoveGrid overwrites
  // the layout value on each frame.
  const int raised = Layout.KeypadBottomRowTop;
  for (int i = 0; i < kSwitchFrames; ++i) {
    const DWORD start = GetTickCount();
    MoveGrid(KeypadGridTop(), raised, i);
    PresentPadFrame(start, W - (i + 1) * W / kSwitchFrames, 0, 32, 32, i + 1 < kSwitchFrames);
  }
  SetScreenTimer(0);
}

void InitDialPad() {
  // Digits of a half-typed PIN do not outlive the move to this pad, so the keypad is empty on
  // return.
  std::fill(std::begin(PinPad.Entry), std::end(PinPad.Entry), 0);
  // The keypad may have left its erase label on this key after a digit was typed; the dial pad has
  // its own erase arrow and needs the key's usual slot.
  PinPad.KeyLabels[kPadEraseKey] = BYTE(kPinLabelDelete);
  ClearNumber();
  // This order matters: the title is rendered at full height, its height becomes TitleRowHeight,
  // and PanelHeight uses that for the panel picture below.
  ClearStatusText();
  DialPad.TitleRowHeight = int(PadImages.Title.height);
  DialPad.StatusShown = 0;
  ColumnPicture(PadImages.Panel, Pictures.TopBarPicture, PanelHeight());
  LoadPicture(PadLabel(kDialLabelStar), u"ecasterik.png");
  RenderText(PadLabel(kDialLabelHash), u"#", PinPad.L, 700, kWhite, 0, 0, 0);
  RenderText(PadLabel(kPinLabelDialCancel), s_Cancel, Shifted(18), 700, kWhite, 0, 0, 0);
  LoadPicture(DialImages.CallButtons, u"buttons.png");
  LoadCallButton(u"buttonB.png");
  Layout.KeypadBottomRowTop = RaisedGridTop();
  DialPad.EraseX = Layout.ScreenWidth - int(EraseArrow().width);
  // Tells the service that the pad is open; ReleaseDialPad posts the matching 0.
  PostToService(WM_DialPad, 1, 0);
  DialPad.EraseFade = DialPad.ButtonFade = 0;
  DialPad.CallPressed = DialPad.CancelPressed = DialPad.ErasePressed = DialPad.EndPressed = 0;
  DialPad.SubState = DIAL_IDLE;
  DialPad.CallPlaced = 0;
  DialPad.HangUpRequested = 0;
  SetAllTimer();
}

void CloseDialPad() {
  if (DialPad.CallPlaced && DialPad.SubState != DIAL_IDLE) HangUpDialPad();
  KillScreenTimer();
  const int W = Layout.ScreenWidth;
  for (int i = 1; i <= kSwitchFrames; ++i) {
    const DWORD start = GetTickCount();
    // Each draw adds 4 back, so taking 8 lowers the buttons by 4 a frame. From 32 they are drawn
    // at 24, 20, 16, 12 and 8.
    DialPad.ButtonFade = BYTE(std::max(int(DialPad.ButtonFade) - 8, 0));
    PresentPadFrame(start, -i * W / kSwitchFrames, 0, 32, 32, true);
  }
  // Read before the release, which sets the layout straight to the keypad's height; the slide back
  // needs the raised one as its start.
  const int raised = Layout.KeypadBottomRowTop;
  ReleaseDialPad();
  State.ScreenState = SCREEN_PIN;
  for (int i = 0; i < kSwitchFrames; ++i) {
    const DWORD start = GetTickCount();
    MoveGrid(raised, KeypadGridTop(), i);
    PresentPadFrame(start, W - (i + 1) * W / kSwitchFrames, 0, 32, 32, i + 1 < kSwitchFrames);
  }
  SetScreenTimer(0);
}

// Gives the shared pictures back in the keypad's form and leaves ScreenState to the caller:
// CloseDialPad returns to the keypad, while the keypad's own closing functions go on to unload
// everything.
void ReleaseDialPad() {
  KillLockTimer(LockTimer::DialPad);
  for (Surface* s : {&DialImages.CallButtons, &DialImages.RightButton, &DialImages.EndCallLabel,
                     &DialImages.NumberText, &DialImages.StatusText})
    s->Release(true);
  DialPad.Number[0] = 0;
  DialPad.NumberLength = 0;
  DialPad.SubState = DIAL_IDLE;
  DialPad.CallPlaced = 0;
  DialPad.StatusShown = 0;
  RenderPadTitle(s_EnterPw, PinPad.T, 700);
  RestoreKeypadLabels();
  PinPad.TintOn = 0;
  PostToService(WM_DialPad, 0, 0);
  Layout.KeypadBottomRowTop = KeypadGridTop();
  ColumnPicture(PadImages.Panel, Pictures.TopBarPicture, PinPad.PanelHeight);
}

// ---- Keys and the number

void DialPadKey(int label) {
  // Keys are dead while a call is being set up. They work again once it is connected, when they
  // are sent on as tones.
  if (DialPad.SubState == DIAL_DIALING || label < 0 || label > kDialLabelHash) return;
  const WCHAR character = label == kDialLabelHash   ? u'#'
                          : label == kDialLabelStar ? u'*'
                                                    : WCHAR(u'0' + label);
  const WCHAR tone = label == kDialLabelHash   ? kToneHash
                     : label == kDialLabelStar ? kToneStar
                                               : character;
  // A full number takes no more characters, but the tone below still sounds, so a caller in a long
  // menu can keep pressing keys. The array has one place more than the limit for the terminator.
  if (DialPad.NumberLength < kDialNumberChars) {
    DialPad.Number[DialPad.NumberLength++] = character;
    DialPad.Number[DialPad.NumberLength] = 0;
  }
  DialPadTone(tone);
  RenderDialNumber();
}

void DialPadTone(WCHAR character) {
  // Outside a connected call the tone is just feedback, played by the service. In a call the key
  // goes to the phone program's window, and is dropped if that window cannot be found.
  if (DialPad.SubState != DIAL_CONNECTED) {
    PostToService(WM_PlayDtmf, WPARAM(character), 0);
    return;
  }
  // The phone's window gets the key's character, so the tone codes of star and hash are turned
  // back first; digits are the same in both forms.
  const WCHAR key = character == kToneStar ? u'*' : character == kToneHash ? u'#' : character;
  if (HWND phone = PhoneWindow()) PostMessage(phone, WM_PhoneDialKey, WPARAM(key), 0);
}

void DialPadErase(bool all) {
  // Taking away the last digit is the same as clearing, which also resets the font height and the
  // arrow's fade, so one digit goes the ClearNumber way.
  if (!all && DialPad.NumberLength >= 2) {
    DialPad.Number[--DialPad.NumberLength] = 0;
    const int full = PinPad.M + PinPad.T;
    // A shorter number may be larger again, but fitting only shrinks. The height is therefore
    // raised a little first and RenderDialNumber brings it down to what fits.
    if (DialPad.NumberFontHeight < full)
      DialPad.NumberFontHeight = std::min(DialPad.NumberFontHeight + Shifted(5), full);
    RenderDialNumber();
    return;
  }
  ClearNumber();
}

void RenderDialNumber() {
  const int room = Layout.ScreenWidth - int(EraseArrow().width);
  if (DialPad.NumberLength == 0 || room <= 0) {
    DialImages.NumberText.Release(true);
    return;
  }
  // The fitted height is kept for the next key, so the digits shrink steadily as the number grows.
  // PinPad.L, the height of the key digits, is the lower limit.
  DialPad.NumberFontHeight =
      FitFontHeight(DialPad.NumberFontHeight, PinPad.L, room, MeasureText, DialPad.Number);
  const int height = DialPad.NumberFontHeight;
  RenderText(DialImages.NumberText, DialPad.Number, height, 400, Settings.TextColour,
             DT_RIGHT | DT_SINGLELINE, room, 2 * height);
}

bool IsEmergencyNumber(LPCWSTR number) {
  // Starts zeroed and counts as having no match when the phone's list cannot be read, so in that
  // case no number is dialled.
  WCHAR list[kEmergencyListChars] = {};
  bool found = SUCCEEDED(SHGetEmergencyCallList(list, kEmergencyListChars)) &&
               NumberInList(list, kEmergencyListChars, number);
  DebugLog(u"Validate EC %d", found ? 1 : 0);
  return found;
}

void DialEmergencyNumber() {
  if (DialPad.NumberLength == 0) return;
  if (!IsEmergencyNumber(DialPad.Number)) {
    RenderStatus(u" - %s", s_Invalid);
    // Marks this status as one that StopStatusBlink may remove; the statuses of a call do not set
    // it and stay.
    DialPad.StatusShown = 1;
    SetScreenTimer(0);
    return;
  }
  HKEY key = nullptr;
  DWORD disposition = 0;
  // The dial message carries no number, so the number is stored in the registry before the message
  // is posted.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &key, &disposition) == ERROR_SUCCESS) {
    // The size is in bytes and includes the terminator: 112 takes 4 characters, 8 bytes.
    RegSetValueEx(key, u"DialNumber", 0, REG_SZ, reinterpret_cast<const BYTE*>(DialPad.Number),
                  DWORD((DialPad.NumberLength + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
  }
  PostToService(WM_Dial, 0, 0);
  // Keeps the call button drawn pressed until the dialing message arrives and SubState takes over.
  DialPad.CallPlaced = 1;
  DialPad.HangUpRequested = 0;
  DialPad.CallSeconds = 0;
  SetScreenTimer(0);
}

void HangUpDialPad() {
  if (DialPad.SubState == DIAL_IDLE) return;
  PostToService(WM_Dial, 1, 0);
  // This is a request and nothing more: SubState stays as it is until the disconnect message
  // comes, and the flag keeps the end button drawn pressed meanwhile.
  DialPad.HangUpRequested = 1;
}

void RenderStatusText(LPCWSTR text) { RenderTitleLine(text); }

void LoadCallButton(LPCWSTR name) { LoadPicture(DialImages.RightButton, name); }

// ---- Drawing and input

void DrawDialPad(int x, int titleDx, BYTE opacity) {
  const int W = Layout.ScreenWidth, panel = PanelHeight();
  DrawPadPanel(x, panel, opacity);
  Surface& title = PadImages.Title;
  Surface& status = DialImages.StatusText;
  // Title and status are centred as one line. On a width of 240, a title of 100 and a status of 60
  // start at 40 and 140.
  const int titleX = x + (W - int(title.width) - int(status.width)) / 2 + titleDx;
  const int titleY = PinPad.Y + PinPad.M + (DialPad.TitleRowHeight - int(title.height)) / 2;
  if (title.width) title.DrawPart(Display, titleX, titleY, 0, 0, 0, 0, DRAW_COLORKEY, opacity);
  if (status.width)
    status.DrawPart(Display, titleX + int(title.width), titleY, 0, 0, 0, 0, DRAW_COLORKEY, opacity);
  if (DialImages.NumberText.width != 0) {
    Surface& arrow = EraseArrow();
    const int bottom = PinPad.Y + panel;
    const int arrowY = bottom - int(arrow.height) * 3 / 2;
    // The arrow appears with the first digit and reaches full strength in four frames. The smaller
    // of its own fade and the pad's opacity is used, so it also fades with the pad.
    DialPad.EraseFade = BYTE(std::min<int>(DialPad.EraseFade + 8, 32));
    const BYTE arrowOpacity = std::min(DialPad.EraseFade, opacity);
    if (arrow.width)
      arrow.DrawPart(Display, x + DialPad.EraseX, arrowY, 0, 0, 0, 0, DRAW_COLORKEY, arrowOpacity);
    Surface& glow = Pictures.PressedPicture;
    if (DialPad.ErasePressed && glow.width) {
      glow.DrawPart(Display, x + DialPad.EraseX + (int(arrow.width) - int(glow.width)) / 2,
                    arrowY + (int(arrow.height) - int(glow.height)) / 2, 0, 0, 0, 0, DRAW_OPACITY,
                    arrowOpacity);
    }
    Surface& number = DialImages.NumberText;
    number.DrawPart(Display, x + DialPad.EraseX - int(number.width), bottom - int(number.height), 0,
                    0, 0, 0, DRAW_COLORKEY, opacity);
  }
  DrawPadKeys(x, Layout.KeypadBottomRowTop, opacity, opacity);
  // Drawn after the keys and before the buttons, and at x 0: the curtain stays where it is while
  // the pad slides over the screen.
  if (Pictures.BottomCurtainPicture.width != 0) {
    Pictures.BottomCurtainPicture.Draw(
        Display, 0, Layout.ScreenHeight - int(Pictures.BottomCurtainPicture.height), 0, W, 0,
        DRAW_OPACITY, Settings.CurtainAlpha);
  }
  const BYTE buttons = std::min(DialPad.ButtonFade, opacity);
  if (DialPad.SubState == DIAL_IDLE) {
    DrawCell(DialImages.CallButtons, CallButtonRect(),
             DialPad.CallPressed || DialPad.CallPlaced ? 1 : 0, x, buttons);
    DrawCell(DialImages.RightButton, RightButtonRect(), DialPad.CancelPressed ? 1 : 0, x, buttons);
    DrawCentredOn(PadLabel(kPinLabelDialCancel), RightButtonRect(), x, buttons);
  } else {
    DrawCell(DialImages.RightButton, RightButtonRect(),
             DialPad.EndPressed || DialPad.HangUpRequested ? 1 : 0, x, buttons);
    DrawCentredOn(DialImages.EndCallLabel, RightButtonRect(), x, buttons);
  }
  DialPad.ButtonFade = BYTE(std::min<int>(DialPad.ButtonFade + 4, 32));
}

bool DialPadPenDown(int x, int y) {
  BYTE* pressed = nullptr;
  // The call button is tested only while idle, since it is not shown in a call. Parts without a
  // picture take no touch.
  if (DialPad.SubState == DIAL_IDLE && DialImages.CallButtons.width &&
      Inside(CallButtonRect(), x, y))
    pressed = &DialPad.CallPressed;
  else if (DialImages.RightButton.width && Inside(RightButtonRect(), x, y))
    pressed = DialPad.SubState == DIAL_IDLE ? &DialPad.CancelPressed : &DialPad.EndPressed;
  else if (DialImages.NumberText.width && Inside(EraseRect(), x, y))
    pressed = &DialPad.ErasePressed;
  if (!pressed) return false;
  *pressed = 1;
  PressFeedback();
  // The start of the press, by which a short tap on the erase arrow is told from a long one that
  // clears the number.
  Input.TapTick = GetTickCount();
  return true;
}

void DialPadPenUp(int x, int y, bool tapOlderThan200) {
  const bool call = DialPad.CallPressed && Inside(CallButtonRect(), x, y);
  const bool right =
      (DialPad.CancelPressed || DialPad.EndPressed) && Inside(RightButtonRect(), x, y);
  const bool erase = DialPad.ErasePressed && Inside(EraseRect(), x, y);
  // What was pressed decides, not the state at release. If the call ends while the pen is down on
  // the end button, the release still means hanging up, which does nothing when idle, and does not
  // close the pad.
  const bool hangUp = DialPad.EndPressed;
  // Cleared before acting, because closing the pad draws frames that would otherwise show the
  // button held down. A release outside the pressed part ends here without effect.
  DialPad.CallPressed = DialPad.CancelPressed = DialPad.ErasePressed = DialPad.EndPressed = 0;
  if (call) {
    DialEmergencyNumber();
  } else if (right && hangUp) {
    HangUpDialPad();
  } else if (right) {
    CloseDialPad();
  } else if (erase) {
    DialPadErase(tapOlderThan200);
  }
}

void DialPadCallKey(UINT key) {
  if (DialPad.SubState != DIAL_IDLE) {
    if (key == VK_F4) HangUpDialPad();
  } else if (key == VK_F4) {
    CloseDialPad();
  } else if (key == VK_F3) {
    DialEmergencyNumber();
  }
}

void StopStatusBlink() {
  if (!DialPad.StatusShown) return;
  DialPad.StatusShown = 0;
  ClearStatusText();
}

// ---- The call's events

void OnDialPadEvent(UINT message) {
  switch (message) {
    case WM_CallDialing:
      OnCallDialing();
      break;
    case WM_CallConnected:
      OnCallConnected();
      break;
    case WM_CallDisconnected:
      OnCallDisconnected();
      break;
    case WM_CallBusy:
      OnCallBusy();
      break;
    default:
      break;
  }
}

void DialPadTick() {
  if (DialPad.SubState == DIAL_CONNECTED) {
    ++DialPad.CallSeconds;
    WCHAR time[16];
    FormatCallTime(DialPad.CallSeconds, time, 16);
    RenderStatus(u" - %s", time);
    SetScreenTimer(0);
    return;
  }
  ++DialPad.StatusTicks;
  // Equality makes the re-arming happen once, on the third tick, while the status stays for one
  // more second and then goes together with the timer.
  if (DialPad.StatusTicks == kTicksToRearm) {
    SetScreenTimer(0);
    SetAllTimer();
  }
  if (DialPad.StatusTicks >= kTicksToClear) {
    ClearStatusText();
    KillLockTimer(LockTimer::DialPad);
  }
}
