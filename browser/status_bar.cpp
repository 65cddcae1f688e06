/*
 * Keeps the state behind the status bar and draws the bar from it. The update functions read the
 * registry or the clock into Status and render text to surfaces ahead of time, so a frame only
 * blends ready pictures. OperatorX both places the operator label and tells the drawing code
 * whether signal bars are shown. UpdateOperator reads the connection icon and the cellular kind to
 * decide how much of a name fits, so these have to be set before it runs.
 */
#include "browser/status_bar.h"

#include "browser/program.h"
#include "browser/skin.h"
#include "common/log.h"
#include "common/protocol.h"
#include "graphics/blit.h"
#include "graphics/helpers.h"
#include "platform/platform.h"

StatusState Status;

namespace {

constexpr LPCWSTR kPhoneState = u"System\\State\\Phone";
constexpr LPCWSTR kHardwareState = u"System\\State\\Hardware";
constexpr BYTE kIconOpacity = 29;
constexpr DWORD kFlightMode = 0x10;

struct IconFrame {
  int x, width;  // unscaled
};
// Indexed by StatusIcon. Frame 0 is what DrawBattery draws as the battery's body, so an ICON_NONE
// slot must not reach DrawIcon.
constexpr IconFrame kIconFrames[10] = {{0, 21},   {23, 18},  {45, 18},  {66, 18},  {89, 13},
                                       {110, 21}, {152, 17}, {170, 18}, {188, 17}, {206, 17}};
// The fill lies between frames 5 and 6: at 100 percent it is 16 wide and ends at 148, and frame 6
// starts at 152.
constexpr int kBatteryFillX = 132;

DWORD ReadDword(HKEY root, LPCWSTR key, LPCWSTR name) {
  DWORD value = 0;
  RegistryGetDWORD(root, key, name, &value);
  return value;
}

void RenderStatusText(Surface& out, LPCWSTR text) {
  if (!RenderLabel(out, text, 13 << Layout.Shift, 400, DarkText, true)) out.Release(false);
}

void DrawIcon(BYTE icon, int x, int y, BYTE opacity) {
  const int s = Layout.Shift;
  const IconFrame f = kIconFrames[icon];
  Skin.System.DrawPart(Program.Display, x, y, f.width << s, Skin.System.height, f.x << s, 0,
                       DRAW_OPACITY, opacity);
}

void DrawSignalBars(BYTE opacity) {
  const int s = Layout.Shift;
  for (int i = 0; i < 5; ++i) {
    const int x = (1 << s) + i * (4 << s);
    // Lit bars have their tops at 10, 8, 6, 4 and 2 units over a base at 12; an unlit bar is a
    // stub one unit high.
    const int top = i < Status.SignalBars ? (10 << s) - i * (2 << s) : 11 << s;
    FillBox(x, top, x + (3 << s), 12 << s, Colour(82, 112, 246), opacity);
  }
}

void DrawBattery(BYTE opacity) {
  const int s = Layout.Shift, W = Layout.W;
  DrawIcon(0, W - (21 << s), 0, opacity);
  if (Status.BatteryPercent > 100) return;
  // At Shift 1, 50 percent gives 52 * 16 / 50 = 16 pixels and 100 percent gives 32; 0 percent
  // rounds down to 0 and draws no fill.
  const int width = (Status.BatteryPercent + 2) * (8 << s) / 50;
  const int row = Status.BatteryPercent > 20 ? 0 : 8 << s;
  if (width > 0) {
    Skin.System.DrawPart(Program.Display, W - (19 << s), 4 << s, width, 8 << s, kBatteryFillX << s,
                         row, DRAW_OPACITY, opacity);
  }
  if (Status.OnPower)
    DrawFrame(Skin.Charge, 2, Status.BatteryPercent == 100 ? 1 : 0, W - (17 << s), 4 << s, opacity);
}

void DrawIconSlots(BYTE opacity) {
  const int s = Layout.Shift;
  // Starts one unit right of the battery's left edge, W - 21. Each icon takes its width and one
  // unit more, so the first one ends exactly at the battery. Empty slots take no room.
  int x = (1 << s) + Layout.W - (21 << s);
  for (int slot = SLOT_PROFILE; slot <= SLOT_HEADSET; ++slot) {
    const BYTE icon = Status.Icons[slot];
    if (icon == ICON_NONE || icon > 9) continue;
    // One gap of 1 << s between icons.
    x -= (1 << s) + (kIconFrames[icon].width << s);
    DrawIcon(icon, x, 0, BYTE(kIconOpacity * opacity / 32));
  }
}

void DrawOperatorAndSignal(BYTE opacity) {
  const int s = Layout.Shift, band = Layout.StatusBarHeight;
  const int afterOperator = (1 << s) + Status.Operator.width;
  DrawLabel(Status.Operator, Status.OperatorX, (band - Status.Operator.height) / 2, opacity);
  const BYTE connection = Status.Icons[SLOT_CONNECTION];
  const BYTE faded = BYTE(kIconOpacity * opacity / 32);
  // The left position is UpdateOperator's sign for flight mode or no operator name, so no signal
  // bars are drawn.
  if (Status.OperatorX == (1 << s)) {
    if (connection) DrawIcon(connection, afterOperator + (1 << s), 0, faded);
    return;
  }
  // The label starts at 22 units, past the signal bars, which end at 20; this is one unit after
  // its right edge.
  const int x = afterOperator + (22 << s);
  if (Status.CellularKind) {
    DrawFrame(Skin.ConnectionKinds, 7, Status.CellularKind - 1, x, 1 << s, faded);
  } else if (connection) {
    DrawIcon(connection, x, 0, faded);
  }
  DrawSignalBars(faded);
}

}  // namespace

// Raw 75 gives 80 / 20 = 4 bars, and raw 251 wraps to 0 and gives none. A result above 5 simply
// lights all five bars.
BYTE SignalBarsOf(DWORD raw) { return BYTE(((raw + 5) & 0xFF) / 20); }

// ABCDEFGHIJKLM, 13 characters, becomes ABCDEFGHIJ..., or ABCDEFG... beside an icon. No result is
// longer than 13 characters, so `chars` must be at least 14 for _snwprintf to add the terminator.
void FitOperatorName(LPCWSTR name, bool besideIcon, LPWSTR out, int chars) {
  const size_t longest = besideIcon ? 9 : 12, kept = besideIcon ? 7 : 10;
  if (wcslen(name) <= longest) {
    _snwprintf(out, size_t(chars), u"%s", name);
  } else {
    _snwprintf(out, size_t(chars), u"%.*s...", int(kept), name);
  }
}

BYTE HeadsetIconOf(DWORD flags) {
  if (flags & 4) return ICON_BT_HANDSFREE;
  if (flags & 0x10) return ICON_BT_HEADSET;
  if (flags & 1) return ICON_HEADSET;
  return ICON_NONE;
}

// 0x41 has bits 6 and 0 set and gives 7; bits above 6 are ignored.
BYTE CellularKindOf(DWORD mask) {
  for (int bit = 6; bit >= 0; --bit)
    if (mask & (1u << bit)) return BYTE(bit + 1);
  return 0;
}

void RegisterWithService() {
  Status.SignalBars =
      SignalBarsOf(ReadDword(HKEY_LOCAL_MACHINE, kPhoneState, u"Signal Strength Raw"));
  const WPARAM self = reinterpret_cast<WPARAM>(Program.Window);
  if (HWND service = FindWindow(ServiceWindowName, ServiceWindowName)) {
    PostMessage(service, WM_RequestBattery, self, 0);
    // Looked up again, since the service may have ended after the first post.
    if ((service = FindWindow(ServiceWindowName, ServiceWindowName)))
      PostMessage(service, WM_AddListener, self, 0);
    return;
  }
  const DWORD main = ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Battery", u"Main");
  // Posted to this window so that the registry's value takes the same path as the service's
  // messages; lParam 0 makes it count as off power.
  PostMessage(Program.Window, WM_Battery, main >> 16, 0);
  DebugLog(u"Battery %d", int(main >> 16));
}

void UpdateClock() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  WCHAR text[20] = {};
  if (Settings.TimeFormat[0]) {
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, Settings.TimeFormat, text, 20);
  } else {
    GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS | TIME_NOTIMEMARKER, &now, nullptr, text,
                   20);
  }
  // Comparing over the new text's length alone would accept a mere prefix, so the lengths are
  // compared too. A clock without pixels is rendered even when the text is unchanged.
  if (Status.Clock.pixels && _wcsnicmp(text, Status.ClockText, wcslen(text)) == 0 &&
      wcslen(text) == wcslen(Status.ClockText)) {
    return;
  }
  wcscpy_s(Status.ClockText, 20, text);
  RenderStatusText(Status.Clock, text);
}

void UpdateOperator() {
  const int s = Layout.Shift;
  Status.OperatorX = 1 << s;
  WCHAR text[40] = u" ";
  const DWORD phone = ReadDword(HKEY_LOCAL_MACHINE, kPhoneState, u"Status");
  WCHAR path[MAX_PATH];
  if (phone & kFlightMode) {
    _snwprintf(path, MAX_PATH, u"%s\\gfx\\stflight.png", Program.ProgramFolder);
    if (FileExists(path)) {
      if (!Status.Operator.Load(Program.Display, path, 0, 0, 0, false))
        RenderStatusText(Status.Operator, u" ");
      return;
    }
    _snwprintf(text, 40, u"%s", Labels.s_FlightMode);
    RenderStatusText(Status.Operator, text);
    return;
  }
  WCHAR name[MAX_PATH] = {};
  if (FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, kPhoneState, u"Current Operator Name", name,
                               MAX_PATH))) {
    RenderStatusText(Status.Operator, Labels.s_NoService);
    return;
  }
  Status.OperatorX = 22 << s;
  TrimWhitespace(name);
  // The name comes from the network: a logo is looked for only under a plain file name.
  const bool plainName = name[0] && !wcschr(name, u'\\') && !wcschr(name, u'/') &&
                         !wcschr(name, u':') && !wcsstr(name, u"..");
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\operator\\%s.png", Program.ProgramFolder, name);
  DebugLog(u"Operator Logo: %s", path);
  if (plainName && FileExists(path) && Status.Operator.Load(Program.Display, path, 0, 0, 0, false))
    return;
  const bool besideIcon = Status.Icons[SLOT_CONNECTION] != 0 || Status.CellularKind != 0;
  FitOperatorName(name, besideIcon, text, 40);
  RenderStatusText(Status.Operator, text);
}

void UpdateProfile() {
  // Stays 2 when no mode is read; 2 and whatever else is neither 0 nor 1 shows as silent.
  DWORD mode = 2;
  RegistryGetDWORD(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\ShellOverrides", u"Mode",
                   &mode);
  Status.Icons[SLOT_PROFILE] = mode == 0 ? ICON_NORMAL : mode == 1 ? ICON_VIBRATE : ICON_SILENT;
}

void UpdateDeviceStates() {
  UpdateProfile();
  const DWORD bluetooth = ReadDword(HKEY_LOCAL_MACHINE, kHardwareState, u"Bluetooth");
  Status.Icons[SLOT_BLUETOOTH] = (bluetooth & 1) ? ICON_BLUETOOTH : ICON_NONE;
  Status.Icons[SLOT_WIFI] =
      (ReadDword(HKEY_LOCAL_MACHINE, kHardwareState, u"Wifi") & 2) ? ICON_WIFI : ICON_NONE;
  // Bits 4 and 0x10 are merged in from the Bluetooth value: Headset 1 with Bluetooth 0x11 makes
  // 0x11, and ICON_BT_HEADSET wins over ICON_HEADSET.
  const DWORD headset =
      ReadDword(HKEY_LOCAL_MACHINE, kHardwareState, u"Headset") | (bluetooth & 0x14);
  Status.Icons[SLOT_HEADSET] = HeadsetIconOf(headset);
  const DWORD connections = ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Connections", u"Count");
  Status.Icons[SLOT_CONNECTION] = connections ? ICON_CONNECTION : ICON_NONE;
  Status.CellularKind =
      CellularKindOf(ReadDword(HKEY_LOCAL_MACHINE, kPhoneState, u"Cellular System Connected"));
}

void SetBattery(BYTE percent, bool power) {
  Status.BatteryPercent = percent;
  Status.OnPower = power;
}

// Each call moves the fade by one step, so it belongs once in a frame. Hiding takes the counter
// from 0 through 5, 10 and 15: opacity 22, then 11, then nothing is drawn. Showing goes back
// through the same steps to 32.
void DrawTopBar(bool shown) {
  if (shown) {
    Status.FadeCounter = Status.FadeCounter >= 5 ? BYTE(Status.FadeCounter - 5) : 0;
  } else if (Status.FadeCounter < 15) {
    Status.FadeCounter = BYTE(Status.FadeCounter + 5);
  }
  if (!shown && Status.FadeCounter >= 15) return;
  const BYTE opacity = BYTE(32 - Status.FadeCounter * 32 / 15);
  const int s = Layout.Shift, W = Layout.W;
  FillBox(0, 0, W, 16 << s, Colour(240, 240, 240), opacity);
  Program.Display.DrawHLine(0, 16 << s, W, 16 << s, Colour(170, 170, 170), opacity);
  DrawBattery(BYTE(kIconOpacity * opacity / 32));
  DrawOperatorAndSignal(opacity);
  DrawLabel(Status.Clock, (W - Status.Clock.width) / 2,
            (Layout.StatusBarHeight - Status.Clock.height) / 2, opacity);
  DrawIconSlots(opacity);
}
