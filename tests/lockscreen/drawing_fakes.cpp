/*
 * Lets the drawing, layout and input code run in a test without a device or a window, by defining
 * the display back end, the program's global state and the screen and panel functions that code
 * calls. Drawing goes into a block of RGB565 memory that a test can read. Many functions that
 * would act on the program add their name and arguments to g_calls in the order they are called,
 * while questions get fixed answers and most panel drawing does nothing. All of this state is
 * global, so a test calls ResetProgram first, then runs the code and looks at the pixels, the
 * recorded calls or the count of presented frames.
 */
#include "tests/lockscreen/drawing_fakes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/protocol.h"
#include "graphics/screen.h"
#include "lockscreen/screens/call_screens.h"
#include "lockscreen/screens/dial_pad.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/screens/pin_keypad.h"
#include "lockscreen/screens/power_off.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/screens/volume_control.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/panels/weather.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/program/startup.h"

namespace drawing_test {

// One text for each recorded call, the name followed by its arguments with spaces between, oldest
// first.
std::vector<std::string> g_calls;
int g_presents;
// What GetDisplayOrientation answers; a test sets it to turn the device.
BYTE g_displayAngle;
// Called by DrawClockBlock when set, so a test can see where and how strongly the clock would be
// drawn. ResetProgram clears it, so a hook does not outlive its test.
void (*g_onClockBlock)(int y, BYTE opacity);

namespace {

// Owns the pixels that Display points into. A new size may move them, so pointers taken before
// AttachDisplay must not be used after it.
std::vector<WORD> g_backBuffer;

void Record(const std::string& call) { g_calls.push_back(call); }

void AttachDisplay(int w, int h) {
  Screen& s = Display;
  g_backBuffer.assign(size_t(w) * h, 0);
  s.backBuffer = g_backBuffer.data();
  s.screenWidth = w;
  s.screenHeight = h;
  s.pixelCount = DWORD(w * h);
  s.backBufferBytes = s.pixelCount * 2;
  s.mode = DISPLAY_RAWFB;
  s.UsePixelFormat(SCREEN_FORMAT_RGB565);
  // Steps are in bytes: 2 to the next pixel and, at 240 wide, 480 to the next row.
  s.hwXStep = s.nativeXStep = 2;
  s.hwYStep = s.nativeYStep = 2 * w;
  BYTE* b = reinterpret_cast<BYTE*>(s.backBuffer);
  // Each view starts at another corner of the same buffer. At 240 x 320 the byte offsets are 0 for
  // the top left, 153120 for the bottom left (90), 478 for the top right (270) and 153598 for the
  // last pixel (180).
  s.viewOrigin0 = b;
  s.viewOrigin90 = b + s.nativeYStep * (h - 1);
  s.viewOrigin270 = b + s.nativeXStep * (w - 1);
  s.viewOrigin180 = b + h * s.nativeYStep - s.nativeXStep;
  s.suspended = false;
  s.lastError = 0;
  // Comes last, when the origins and steps of the views are in place.
  s.SetView(ROTATION_0);
}

}  // namespace

// The settings the drawing tests start from; the rest are 0.
void ResetSettings(BYTE shift) {
  Settings = {};
  Settings.OffLCD = 17;
  Settings.ShowTask = 1;
  Settings.AlignClock = 1;
  Settings.S2AEndKey = 1;
  Settings.NoSystemLock = 1;
  Settings.TopCurtain = 1;
  Settings.BottomCurtain = 1;
  Settings.CurtainAlpha = 15;
  wcscpy_s(Settings.ClockPath, 30, u"clock\\");
  wcscpy_s(Settings.TimeFormat, 20, u"H':'mm");
  Settings.TextColour = 0xFFFFFF;
  // Each step of shift doubles the heights: 14 and 19 pixels at 0, 28 and 38 at 1.
  Settings.TextHeight = (2 + 12) << shift;
  Settings.SlideTextHeight = (2 + 17) << shift;
}

// Brings the global state back to a known start for a screen of w x h pixels, with the sizes
// doubled for each step of shift. The order counts: the structures are cleared first, then filled,
// and the layout is worked out at the end.
void ResetProgram(int w, int h, BYTE shift) {
  g_calls.clear();
  g_presents = 0;
  g_displayAngle = 0;
  g_onClockBlock = nullptr;
  ResetSettings(shift);
  Program = {};
  wcscpy_s(Program.ProgramFolder, MAX_PATH, u"\\Program Files\\Varnel");
  Input = {};
  Pressed = {};
  for (DWORD& count : Notices.NotifyCount) count = 0;
  StatusBar = {};
  State = {};
  State.LockScreenUp = 1;
  State.LabelSweepCount = 6;
  Timers = {};
  Unlocking = {};
  Slider = {};
  Frame = {};
  Layout = {};
  // Must follow the clearing of Layout, which would wipe out anything set there earlier.
  SetLayoutShift(shift);
  AttachDisplay(w, h);
  Layout.ScreenWidth = w;
  Layout.ScreenHeight = h;
  Sizes = {};
  Sizes.trackWidth = 202 << shift;
  Sizes.trackHeight = 44 << shift;
  Sizes.knobHeight = 40 << shift;
  Sizes.iconWidth = 28 << shift;
  Sizes.iconHeight = 28 << shift;
  // The width is kept in a byte, so shift can be 2 at most: 48 << 2 is 192, but 48 << 3 is 384 and
  // would be cut to 128.
  Slider.KnobWidth = BYTE(48 << shift);
  // Needs the screen size, the picture sizes and the knob width set above.
  CalcLayout();
}

// Compares the whole text, arguments included: "KillAllTimer 1" does not count a call recorded as
// "KillAllTimer 0", and the bare name finds neither.
int CallCount(const std::string& call) {
  return int(std::count(g_calls.begin(), g_calls.end(), call));
}

}  // namespace drawing_test

using drawing_test::Record;

// ---- The display back end.
int Screen::Init(HWND, BYTE&) { return -1; }
// The ways to open a display report failure; the tests get theirs from AttachDisplay.
BOOL Screen::InitGdi() { return 0; }
BOOL Screen::InitRawFrameBuffer() { return 0; }
BOOL Screen::InitDirectDraw() { return 0; }
// Only drops the pointer; the memory stays with g_backBuffer.
void Screen::Close() { backBuffer = nullptr; }
BOOL Screen::Shutdown() { return 1; }
// Counts the frame and copies nothing, so the finished picture is still in the back buffer for the
// test to read.
BOOL Screen::Present() {
  ++drawing_test::g_presents;
  return 1;
}
BOOL Screen::Suspend() {
  suspended = true;
  return 1;
}
BOOL Screen::Resume() {
  suspended = false;
  return 1;
}
void Screen::RestoreSurface() {}
BYTE GetDisplayOrientation() { return drawing_test::g_displayAngle; }

// ---- The program's state.
LockSettings Settings;
ProgramState Program;
LockState State;
TimerState Timers;
UnlockState Unlocking;
StatusBarState StatusBar;
NoticeIconState Notices;

// ---- The program's functions, recorded.
void PostToService(UINT message, WPARAM wParam, LPARAM) {
  // The number is looked up among the service's messages so that tests can name them; an unknown
  // one is recorded as "?". The last parameter is left out of the record.
  const ProtocolMessage* known = FindProtocolMessage(ServiceWindowName, message);
  Record(std::string("PostToService ") + (known ? known->name : "?") + " " +
         std::to_string(wParam));
}
// Starts no timer, so nothing fires by itself during a test; timer 3 at 50 ms is recorded as
// "SetTimer 3 50".
void SetLockTimer(LockTimer id, UINT ms) {
  Record("SetTimer " + std::to_string(UINT_PTR(id)) + " " + std::to_string(ms));
}
void KillLockTimer(LockTimer id) { Record("KillTimer " + std::to_string(UINT_PTR(id))); }
void SetOffLCD(DWORD seconds, DWORD acSeconds) {
  Record("SetOffLCD " + std::to_string(seconds) + " " + std::to_string(acSeconds));
}
void SetScreenTimer(BYTE) { Record("SetScreenTimer"); }
void ResetAnimLCD() { Record("ResetAnimLCD"); }
void KillAllTimer(BYTE suspend) { Record("KillAllTimer " + std::to_string(suspend)); }
void UpdateRenderTimer() {}
// Does more than record: it latches the knob and ends the drag, so the input code that runs on
// afterwards finds the state of an accepted unlock.
void RequestUnlock(BYTE withoutAction) {
  Record("RequestUnlock " + std::to_string(withoutAction));
  Input.KnobLatched = 1;
  ClearDragState();
}
void SetLockMode(BYTE mode) { Record("SetLockMode " + std::to_string(mode)); }
bool StartupFaultKeepsLock(LPCWSTR, UINT) {
  Record("StartupFaultKeepsLock");
  return false;
}

void EndKey(UINT key) { Record("EndKey " + std::to_string(key)); }
void MuteRing() { Record("MuteRing"); }
// The three call buttons do not overlap, so a tap at (35, 220), (205, 220) or (120, 270) falls in
// just one of them.
RECT AnswerButtonRect() { return RECT{10, 200, 60, 240}; }
RECT EndButtonRect() { return RECT{180, 200, 230, 240}; }
RECT ThirdCallButtonRect() { return RECT{20, 250, 220, 290}; }
void ReleaseLastCallPictures() { Record("ReleaseLastCallPictures"); }
CallPictures CallImages;
CallScreenState CallScreen;
void DrawCallerRows(BYTE) {}
void DrawCallButtons(BYTE) {}
void DrawLastCallRows(BYTE) {}
void ChangeVibrate() { Record("ChangeVibrate"); }
bool VolumeControlPenDown(int, int) { return false; }
void VolumeControlPenMove(int, int) {}
void VolumeControlPenUp() {}
void VolumeControlKey(UINT) {}
int CurrentCallVolume() { return 0; }
void DrawVolumeControl(BYTE) {}
void DrawInCallVolume(BYTE) {}
void ConfirmShutDown() { Record("ConfirmShutDown"); }
bool ShutDownPenDown(int, int) { return false; }
void ShutDownCancelRelease(int, int) {}
void DrawShutDownScreen(BYTE) {}
// Gives the default label of each key, and -1 for an index outside the pad, which keeps the table
// from being read past its ends.
int PadKeyLabel(int index) {
  return index >= 0 && index < kPadKeys ? kDefaultPadLabels[index] : -1;
}
void PasswordKey(int label) { Record("PasswordKey " + std::to_string(label)); }
void PasswordEraseKey() { Record("PasswordEraseKey"); }
bool DialPadPenDown(int, int) { return false; }
void DialPadPenUp(int, int, bool) {}
void PasswordPadCallKey(UINT) {}
void DrawPadFrame(BYTE, BYTE) {}
bool DialPadIdle() { return true; }
void DialPadKey(int label) { Record("DialPadKey " + std::to_string(label)); }
void DialPadErase(bool all) { Record("DialPadErase " + std::to_string(all)); }
void DialPadCallKey(UINT) {}
void StopStatusBlink() {}
BYTE ReadSoundProfile() { return 2; }
bool BluetoothIconOn() { return false; }
void DrawTopBar(BYTE) {}
bool OnExternalPower() { return false; }
bool ChargingScreenShown() { return false; }
void DrawChargingScreen(BYTE) {}
void LoadBatteryImages() {}
void AdvanceStatusPulses(DWORD) {}
void DrawOwnerLine(BYTE) {}
void LoadClock() {}
void DrawClockBlock(int y, BYTE opacity) {
  if (drawing_test::g_onClockBlock) drawing_test::g_onClockBlock(y, opacity);
}
void DrawDatePicture(int, int, BYTE) {}
void DrawAlarmLine(BYTE) {}
bool SwapClockOnTap() { return false; }
// Agrees with HitTestAppointment below: with no appointments shown, no row can be hit.
int AppointmentsShown() { return 0; }
int HitTestAppointment(int) { return -1; }
void ToggleAppointmentView() { Record("ToggleAppointmentView"); }
void DrawAppointments(BYTE) {}
void SnoozeNotification() { Record("SnoozeNotification"); }
void DismissNotification() { Record("DismissNotification"); }
void OnLockItemTap() { Record("OnLockItemTap"); }
bool DismissNotifyOnTap() { return true; }
bool MusicPanelShown() { return false; }
bool MusicControlsOpen() { return false; }
// An empty rectangle contains no point, so a tap cannot land on a music button.
RECT MusicButtonRect(int) { return RECT{}; }
RECT MusicBarRect() { return RECT{}; }
int MusicBarKnobWidth() { return 0; }
int MusicBarKnobHeight() { return 0; }
bool MusicKeyDown(UINT) { return false; }
void MusicKeyUp(UINT) {}
void DrawMusicPanel(BYTE) {}
bool MusicPanelPenUp() { return false; }
void SetPlayerVolume(int volume) { Record("SetPlayerVolume " + std::to_string(volume)); }
// Unlike PostToService, this records the message as a number and includes both parameters.
void PostToPlayer(UINT message, WPARAM wParam, LPARAM lParam) {
  Record("PostToPlayer " + std::to_string(message) + " " + std::to_string(wParam) + " " +
         std::to_string(lParam));
}
// One picture, made at the first call and shared by all callers. ResetProgram does not empty it,
// so what a test puts in stays until it is taken out.
Surface& PromptBoxPicture() {
  static Surface box;
  return box;
}
void DrawPromptDecorations(BYTE) {}
RECT BusySmsButtonRect(int) { return RECT{}; }
void BusySmsPenUp(int, int) {}
void ReleasePromptPictures() { Record("ReleasePromptPictures"); }
Surface& WallpaperPicture() {
  static Surface wallpaper;
  return wallpaper;
}
void DrawWallpaper(BYTE level) {
  // Without a picture the whole buffer is cleared to black, so nothing of the previous frame shows
  // through; level matters only when there is a picture to copy.
  if (WallpaperPicture().width == 0) {
    Display.Clear(0);
    return;
  }
  WallpaperPicture().CopyToBackBuffer(Display, level);
}
void DrawWeather(int, BYTE) {}
bool WeatherFading() { return false; }
