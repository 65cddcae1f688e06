/*
 * Keeps the state of the bar at the top of the screen and draws it, together with the large
 * charging picture and the owner line. The Update functions read the registry or take values from
 * the caller and leave icon numbers, opacities and rendered pictures in StatusBar and
 * StatusImages. The drawing functions work from that stored state and do not read the registry.
 * The caller's opacity caps most parts, on a scale where 32 is full. AdvanceStatusPulses and
 * DrawChargingScreen move the animations on, so their pace depends on being called regularly.
 */
#include "lockscreen/panels/status_bar.h"

#include <algorithm>

#include "common/langfile.h"
#include "common/log.h"
#include "graphics/blit.h"
#include "graphics/helpers.h"
#include "graphics/owner_info.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/panel_text.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"

StatusBarState StatusBar;
StatusBarPictures StatusImages;

namespace {

OwnerLine Owner;

// system.png: icon n at x(n) << shift, w(n) << shift wide, the strip's full height.
constexpr int kIconX[STATUS_ICONS] = {0, 23, 45, 66, 89, 110, 152, 170, 188, 206};
constexpr int kIconWidth[STATUS_ICONS] = {21, 18, 18, 18, 13, 21, 17, 18, 17, 17};
constexpr int kMarkX = 132, kMarkWidth = 8;

constexpr COLORREF kLightGrey = RGB(230, 230, 230);
constexpr COLORREF kLowRed = RGB(230, 0, 0);
constexpr COLORREF kChargingGreen = RGB(0, 230, 20);
constexpr BYTE kLowBattery = 20;  // percent: red at and below

constexpr BYTE kIconOpacity = 29;
constexpr double kBatteryOpacity = 29.0, kChargingOpacity = 32.0;
// The pulses run past 32 on purpose: drawing cuts them to 32, so the icon rests at full opacity
// for a while before it drops back to the start value.
constexpr double kPulseEnd = 45.0, kPulseStart = 3.0;
constexpr BYTE kSyncRest = 29, kSyncLast = 44, kSyncFirst = 3;

// An operator name is short; a longer value counts as a failed read.
constexpr int kOperatorNameChars = 256;
constexpr int kNameLimitWithIcon = 9, kNameLimit = 12;

// Bits of "System\State\Phone" "Status" and of the Bluetooth and headset values.
constexpr DWORD kRadioOff = 0x10;
constexpr DWORD kBluetoothOn = 0x1, kWifiConnected = 0x2;
constexpr DWORD kWiredHeadset = 0x1, kHandsFree = 0x4, kBluetoothHeadset = 0x10;

constexpr LPCWSTR kStateHardware = u"System\\State\\Hardware";
constexpr LPCWSTR kStatePhone = u"System\\State\\Phone";

int Shifted(int base) { return base << LayoutShift(); }
int BarHeight() { return Shifted(16); }
int Margin() { return Shifted(1); }

BYTE Min(BYTE a, BYTE b) { return a < b ? a : b; }

// A DWORD read into a value preset to 0: a missing value reads 0.
DWORD ReadState(HKEY root, LPCWSTR key, LPCWSTR name) {
  DWORD value = 0;
  if (FAILED(RegistryGetDWORD(root, key, name, &value))) return 0;
  return value;
}

void DrawIcon(int icon, int x, int y, BYTE opacity) {
  Pictures.SystemPicture.DrawPart(Display, x, y, Shifted(kIconWidth[icon]), 0,
                                  Shifted(kIconX[icon]), 0, DRAW_OPACITY, opacity);
}

// The battery's opacity: 32 from 32.0 up, else the value truncated.
BYTE BatteryOpacity() {
  // The lower bound keeps a negative value from being converted to BYTE, which C++ leaves
  // undefined for a double.
  return StatusBar.BatteryOpacity >= 32.0 ? 32 : BYTE(std::max(StatusBar.BatteryOpacity, 0.0));
}

BYTE SyncOpacity() { return Min(StatusBar.SyncPulse, 32); }

// ---- Operator

// Control characters would break the line or reach the picture as boxes: they read as blanks.
void CleanName(LPWSTR name) {
  for (WCHAR* c = name; *c; ++c)
    if (*c < 0x20 || *c == 0x7F) *c = u' ';
  // Trimmed after the replacement, so control characters at either end disappear as well.
  TrimWhitespace(name);
}

// The operator's name names a picture of gfx\operator only when it is one plain file name.
bool IsPlainFileName(LPCWSTR name) {
  if (name[0] == 0 || wcscmp(name, u".") == 0 || wcscmp(name, u"..") == 0) return false;
  // A separator would make the path built from the name point to another folder, and the other
  // characters are not allowed in Windows file names.
  for (const WCHAR* c = name; *c; ++c)
    if (wcschr(u"\\/:*?\"<>|", *c)) return false;
  return true;
}

bool LoadOperatorLogo(LPCWSTR name) {
  if (!IsPlainFileName(name)) return false;
  WCHAR file[MAX_PATH];
  if (_snwprintf(file, MAX_PATH, u"operator\\%s.png", name) < 0) return false;
  return LoadPicture(StatusImages.Operator, file);
}

// A name longer than the limit keeps limit - 2 characters and three dots.
void CutName(LPWSTR name) {
  // Reads the connection icon and type as UpdateStatusIcons last left them, so that function has
  // to run before UpdateOperator for the limit to match the icons shown.
  const bool iconFollows =
      StatusBar.StatusIcons[SLOT_CONNECTIONS] != 0 || StatusBar.ConnectionType != 0;
  const size_t limit = iconFollows ? kNameLimitWithIcon : kNameLimit;
  if (wcslen(name) <= limit) return;
  // With limit 9, "ABCDEFGHIJ" becomes "ABCDEFG...". The dots and their terminator end at index
  // limit + 1, which a name longer than the limit already reaches, so the buffer needs no extra
  // room.
  wcscpy_s(name + limit - 2, 4, u"...");
}

void RenderOperator(LPCWSTR text) {
  RenderPanelText(StatusImages.Operator, Lengths.SmallText, 400, RGB(255, 255, 255), text);
}

// ---- Battery

COLORREF BatteryColour(BYTE percent, bool external) {
  // External power wins over the level: 15 percent is green while charging and red on battery,
  // where 21 is the first grey level.
  if (external) return kChargingGreen;
  return percent > kLowBattery ? kLightGrey : kLowRed;
}

void ShowBatteryColour(COLORREF colour) {
  // The colour ends up in one of two places: the brush DrawBattery fills the gauge with, or the
  // rendered percentage text. After a change of the DigitalBattery setting the other one is not
  // ready until this runs again.
  if (!Settings.DigitalBattery) {
    StatusBar.GaugeBrush.Create(
        Display.MakeColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    return;
  }
  WCHAR text[8];
  _snwprintf(text, 8, u"%d%%", int(StatusBar.BatteryPercent));
  // "100%" has one digit more than the other levels and is rendered slightly smaller.
  const int height = Shifted(StatusBar.BatteryPercent == 100 ? 11 : 12);
  RenderPanelText(StatusImages.Percentage, height, 400, colour, text);
}

// The level the large picture shows, at most 100.
int ShownLevel() { return std::min<int>(StatusBar.BatteryPercent, 100); }

bool LoadPiece(Surface& piece, LPCWSTR name) { return LoadPicture(piece, name) && piece.width > 0; }

void PlaceChargingPicture(int width, int height) {
  Sizes.chargingWidth = width;
  Sizes.chargingHeight = height;
  LayoutChargingPicture();
}

void LoadSingleBattery() {
  Surface& single = StatusImages.BatterySingle;
  WCHAR name[24];
  // The integer division rounds down to the ten: level 57 loads battery50.png, and 100 loads
  // battery100.png.
  _snwprintf(name, 24, u"battery%d.png", ShownLevel() / 10 * 10);
  LoadPiece(single, name);
  PlaceChargingPicture(single.width, single.height);
}

// The presence of battery0.png alone decides between one whole picture per ten percent and the
// battery assembled from pieces.
bool SingleFormPresent() { return ThemeFileExists(u"battery0.png"); }

void StartCharging() {
  LargeBattery& b = StatusBar.Battery;
  // Called at every battery update on external power. Only the first call starts the fade and the
  // fill from the beginning; later ones leave the animation running and reload just the single
  // form, whose picture depends on the level.
  if (!b.Animating) {
    LoadBatteryImages();
    b.Animating = 1;
    b.Fade = 0;
    b.FillLength = ShownLevel() == 100 ? b.FillWidth : 0;
  } else if (b.SingleForm) {
    LoadBatteryImages();
  }
}

void AdvanceChargingFill(DWORD elapsed) {
  LargeBattery& b = StatusBar.Battery;
  const double full = ShownLevel() * double(b.FillWidth) / 100.0;
  // With ShowBattery 2 the picture also stays up on battery power, where the fill stands still at
  // the level.
  if (!OnExternalPower() && Settings.ShowBattery == 2) {
    b.FillLength = full;
    return;
  }
  if (ShownLevel() == 100) {
    b.FillLength = b.FillWidth;
    return;
  }
  // The fill grows from 0 to the level and starts again. At level 60 and a fill width of 100 it
  // gains 0.02 pixels per millisecond and reaches 60 after 3000 ms; the level cancels out, so a
  // round takes 30 ms per pixel of fill width at any level above 0.
  b.FillLength += elapsed * double(ShownLevel()) / 3000.0;
  if (b.FillLength >= full) b.FillLength = 0;
}

void AdvanceChargingFade() {
  LargeBattery& b = StatusBar.Battery;
  if (b.Animating || Settings.ShowBattery == 2) {
    // One step per drawn frame: 8 frames from 0 to the full 32, and 4 frames back down at twice
    // the speed.
    b.Fade = Min(BYTE(b.Fade + 4), 32);
  } else {
    b.Fade = BYTE(std::max(b.Fade - 8, 0));
  }
}

void DrawBatteryPieces(BYTE opacity) {
  const LargeBattery& b = StatusBar.Battery;
  StatusBarPictures& p = StatusImages;
  const int x = Layout.ChargingX, y = Layout.ChargingY;
  if (b.SingleForm) {
    p.BatterySingle.DrawPart(Display, x, y, 0, 0, 0, 0, DRAW_OPACITY, opacity);
    return;
  }
  // The plug goes to the left of ChargingX and is not part of the width given to the layout, so
  // the battery does not move when power is connected.
  if (OnExternalPower())
    p.BatteryPlug.DrawPart(Display, x - p.BatteryPlug.width, y, 0, 0, 0, 0, DRAW_OPACITY, opacity);
  p.BatteryLeft.DrawPart(Display, x, y, 0, 0, 0, 0, DRAW_OPACITY, opacity);
  const int middleX = x + p.BatteryLeft.width;
  p.BatteryMiddle.DrawPart(Display, middleX, y, 0, 0, 0, 0, DRAW_OPACITY, opacity);
  p.BatteryRight.DrawPart(Display, middleX + p.BatteryMiddle.width, y, 0, 0, 0, 0, DRAW_OPACITY,
                          opacity);
  const int fill = int(b.FillLength);
  // The second fill of batteryg.png, from the fill width on, is the low one.
  const int source = StatusBar.BatteryPercent <= kLowBattery ? b.FillWidth : 0;
  // The fill lies over the middle piece and is drawn after it. An empty fill must be skipped,
  // because a width of 0 is what the calls above pass to draw a whole picture.
  if (fill > 0)
    p.BatteryFill.DrawPart(Display, middleX, y, fill, 0, source, 0, DRAW_OPACITY, opacity);
}

// ---- Top bar

void DrawSignalBars(BYTE a) {
  Display.Select(&Pictures.GreyBrush);
  const int bottom = Shifted(12), width = Shifted(3);
  for (int i = 0; i < 5; ++i) {
    const int x = Shifted(1) + i * Shifted(4);
    // Lit bars grow by 2 units: at layout shift 0 the third one (i = 2) runs from 6 to 12. Unlit
    // bars keep a stub 1 unit high.
    const int top = i < StatusBar.SignalBars ? Shifted(10 - 2 * i) : Shifted(11);
    Display.FillRect(x, top, x + width, bottom, Min(a, kIconOpacity), false);
    if (Settings.ShadowShown) Display.DrawHLine(x, bottom, x + width, bottom, 0, Min(a, 12));
  }
}

void DrawConnectionIcons(int x, BYTE a) {
  if (StatusImages.Forwarding.width != 0) {
    StatusImages.Forwarding.DrawPart(Display, x, 0, 0, 0, 0, 0, DRAW_OPACITY, Min(a, 32));
    x += StatusImages.Forwarding.width;
  }
  const BYTE opacity = Min(a, SyncOpacity());
  const BYTE type = StatusBar.ConnectionType;
  // A cellular type takes the place of the general connection icon. The types lie side by side in
  // the picture: with icons 20 wide, type 3 starts at 40.
  if (type > 0 && type <= 7 && Frame.ConnectionIconWidth > 0) {
    const int w = Frame.ConnectionIconWidth;
    Pictures.ConnectionPicture.DrawPart(Display, x, Shifted(1), w, 0, (type - 1) * w, 0,
                                        DRAW_OPACITY, opacity);
  } else if (StatusBar.StatusIcons[SLOT_CONNECTIONS] != 0) {
    DrawIcon(StatusBar.StatusIcons[SLOT_CONNECTIONS], x, 0, opacity);
  }
}

void DrawOperatorSide(BYTE a) {
  Surface& name = StatusImages.Operator;
  name.DrawPart(Display, StatusBar.OperatorX, (BarHeight() - name.height) / 2, 0, 0, 0, 0,
                DRAW_COLORKEY, Min(a, 32));
  // OperatorX doubles as a flag: UpdateOperator leaves it at the margin for flight mode and for a
  // failed name read, and then neither signal bars nor a cellular type are drawn.
  if (StatusBar.OperatorX == Margin()) {
    const BYTE icon = StatusBar.StatusIcons[SLOT_CONNECTIONS];
    if (icon != 0) DrawIcon(icon, 2 * Margin() + name.width, 0, Min(a, SyncOpacity()));
    return;
  }
  DrawSignalBars(a);
  DrawConnectionIcons(Margin() + name.width + Shifted(22), a);
}

void DrawBattery(BYTE a) {
  // A level above 100 draws neither text nor gauge; the battery frame comes from
  // DrawCurtainAndBattery and stays.
  if (StatusBar.BatteryPercent > 100) return;
  const BYTE opacity = Min(a, BatteryOpacity());
  const int w = Layout.ScreenWidth;
  if (Settings.DigitalBattery) {
    Surface& text = StatusImages.Percentage;
    text.DrawPart(Display, w - text.width, Shifted(2), 0, 0, 0, 0, DRAW_COLORKEY, opacity);
    return;
  }
  const int x = w - Shifted(18);
  // At layout shift 0, 50 percent gives 7 * 52 / 50 = 7 pixels and 100 percent gives 14. At 5
  // percent the division yields 0 and no gauge is drawn.
  const int gauge = Shifted(7) * (StatusBar.BatteryPercent + 2) / 50;
  Display.Select(&StatusBar.GaugeBrush);
  if (gauge > 0) Display.FillRect(x, Shifted(5), x + gauge, Shifted(11), opacity, false);
}

void DrawStatusIcons(BYTE a) {
  // Icons are placed from right to left, starting at the battery frame. x moves only for a slot in
  // use, so empty slots leave no gap, and the music picture takes the next place to the left.
  int x = Layout.ScreenWidth - Shifted(kIconWidth[ICON_BATTERY_FRAME]);
  for (int slot = SLOT_SOUND; slot <= SLOT_HEADSET; ++slot) {
    const BYTE icon = StatusBar.StatusIcons[slot];
    if (icon == 0 || icon >= STATUS_ICONS) continue;
    x -= Shifted(kIconWidth[icon] + 1);
    DrawIcon(icon, x, 0, Min(a, kIconOpacity));
  }
  Surface& music = StatusImages.MusicRunning;
  if (music.width != 0)
    music.DrawPart(Display, x - music.width, 0, 0, 0, 0, 0, DRAW_OPACITY, Min(a, kIconOpacity));
}

bool PlainSliderLabelsShown() {
  return State.ScreenState == SCREEN_LOCK && State.LockMode == LOCKMODE_NONE &&
         !Slider.TwoWaySlider;
}

}  // namespace

// ---- Reading the sources

BYTE ReadSoundProfile() {
  DWORD mode = 0;
  // The preset stands for every mode other than 0 and 1.
  BYTE icon = ICON_SILENT;
  // A missing value counts as the normal profile.
  if (FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\ShellOverrides",
                              u"Mode", &mode)) ||
      mode == 0) {
    icon = ICON_NORMAL;
  } else if (mode == 1) {
    icon = ICON_VIBRATE;
  }
  StatusBar.StatusIcons[SLOT_SOUND] = icon;
  return icon;
}

// Unlike ReadSoundProfile, this may also rewrite the slider's label, so it depends on the current
// screen state and lock mode.
BYTE GetSoundProfile() {
  const BYTE icon = ReadSoundProfile();
  // The ring-mode label follows the profile; a prompt's two-ended labels stay.
  if (Settings.Slide2Ring && PlainSliderLabelsShown()) SetSliderTextByMode();
  return icon;
}

bool BluetoothIconOn() { return StatusBar.StatusIcons[SLOT_BLUETOOTH] != 0; }

void UpdateStatusIcons() {
  GetSoundProfile();
  DWORD headset = ReadState(HKEY_LOCAL_MACHINE, kStateHardware, u"Headset");
  const DWORD bluetooth = ReadState(HKEY_LOCAL_MACHINE, kStateHardware, u"Bluetooth");
  StatusBar.StatusIcons[SLOT_BLUETOOTH] = (bluetooth & kBluetoothOn) ? ICON_BLUETOOTH : 0;
  // The Bluetooth value's headset bits join the wired one, so a single chain can choose the icon.
  // Wired 0x1 with Bluetooth 0x11 gives 0x11, which shows the Bluetooth headset; hands-free would
  // come before both.
  headset |= bluetooth & (kHandsFree | kBluetoothHeadset);
  const DWORD wifi = ReadState(HKEY_LOCAL_MACHINE, kStateHardware, u"Wifi");
  StatusBar.StatusIcons[SLOT_WIFI] = (wifi & kWifiConnected) ? ICON_WIFI : 0;
  StatusBar.StatusIcons[SLOT_HEADSET] = (headset & kHandsFree)          ? ICON_BT_HANDS_FREE
                                        : (headset & kBluetoothHeadset) ? ICON_BT_HEADSET
                                        : (headset & kWiredHeadset)     ? ICON_WIRED_HEADSET
                                                                        : 0;
  if (ReadState(HKEY_LOCAL_MACHINE, u"System\\State\\Connections", u"Count") != 0)
    StatusBar.StatusIcons[SLOT_CONNECTIONS] = ICON_CONNECTIONS;
  const DWORD cellular = ReadState(HKEY_LOCAL_MACHINE, kStatePhone, u"Cellular System Connected");
  StatusBar.ConnectionType = 0;
  // The highest of the seven bits wins.
  for (BYTE type = 7; type >= 1; --type) {
    // Type n belongs to bit n - 1: a value of 0x5 has bits 0 and 2 set and gives type 3.
    if (cellular & (1u << (type - 1))) {
      StatusBar.ConnectionType = type;
      break;
    }
  }
  if (ReadState(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\RIL", u"CFU_State") != 0)
    SetCallForwardIcon(true);
}

void UpdateOperator() {
  // Starts with the layout without signal bars; only a name that was read moves the operator to
  // the right of them.
  StatusBar.OperatorX = Margin();
  if (ReadState(HKEY_LOCAL_MACHINE, kStatePhone, u"Status") & kRadioOff) {
    StatusBar.OperatorIsName = 0;
    if (ThemeFileExists(u"flight.png") && LoadPicture(StatusImages.Operator, u"flight.png")) return;
    RenderOperator(s_FlightMode);
    return;
  }
  StatusBar.OperatorIsName = 1;
  WCHAR name[kOperatorNameChars];
  if (FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, kStatePhone, u"Current Operator Name", name,
                               kOperatorNameChars))) {
    RenderOperator(s_NoService);
    return;
  }
  StatusBar.OperatorX = Shifted(22);
  CleanName(name);
  // The logo is looked up under the full name, so this has to come before CutName, which shortens
  // the text in place.
  if (LoadOperatorLogo(name)) return;
  CutName(name);
  RenderOperator(name);
}

// ---- Battery

bool OnExternalPower() { return StatusBar.PowerSource != ON_BATTERY; }

void UpdateBattery(BYTE percent, BYTE source) {
  DebugLog(u"UpdateBattery %d(%d)", int(percent), int(source));
  const BYTE state = State.ScreenState;
  // Compares with the previous source and therefore has to stand before the assignment below.
  if (source != StatusBar.PowerSource &&
      (state == SCREEN_LOCK || state == SCREEN_PIN || state == SCREEN_DIAL_PAD) &&
      GetForegroundWindow() == Program.LockWindow) {
    SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
  }
  // Stored before StartCharging and ShowBatteryColour, which read the level from StatusBar rather
  // than from a parameter.
  StatusBar.BatteryPercent = percent;
  StatusBar.PowerSource = source == ON_AC ? ON_AC : ON_BATTERY;
  LargeBattery& large = StatusBar.Battery;
  if (source == ON_AC) {
    StatusBar.BatteryOpacity = kChargingOpacity;
    // FULL_ON_AC still counts as external power but stops the pulse, because AdvanceStatusPulses
    // tests for ON_AC alone.
    if (percent == 100) StatusBar.PowerSource = FULL_ON_AC;
    if (Settings.ShowBattery) StartCharging();
  } else {
    StatusBar.BatteryOpacity = kBatteryOpacity;
    // With ShowBattery 1 this only begins the fade-out; the pictures are still needed and are
    // released by DrawChargingScreen at its end. With 2 the picture stays, so the single form is
    // reloaded for the new level.
    if (Settings.ShowBattery == 1) large.Animating = 0;
    if (Settings.ShowBattery == 2 && SingleFormPresent()) LoadBatteryImages();
  }
  ShowBatteryColour(BatteryColour(percent, source == ON_AC));
}

void LoadBatteryImages() {
  LargeBattery& b = StatusBar.Battery;
  StatusBarPictures& p = StatusImages;
  b.SingleForm = SingleFormPresent();
  b.Loaded = true;
  if (b.SingleForm) {
    for (Surface* s :
         {&p.BatteryLeft, &p.BatteryMiddle, &p.BatteryRight, &p.BatteryFill, &p.BatteryPlug})
      s->Release(true);
    b.FillWidth = 0;
    LoadSingleBattery();
    return;
  }
  LoadPiece(p.BatteryLeft, u"battery1.png");
  LoadPiece(p.BatteryMiddle, u"battery2.png");
  LoadPiece(p.BatteryRight, u"battery3.png");
  LoadPiece(p.BatteryFill, u"batteryg.png");
  LoadPiece(p.BatteryPlug, u"batteryc.png");
  // The middle piece's width is both the longest fill and the offset of the low fill in
  // batteryg.png.
  b.FillWidth = p.BatteryMiddle.width;
  PlaceChargingPicture(p.BatteryLeft.width + p.BatteryMiddle.width + p.BatteryRight.width,
                       p.BatteryLeft.height);
}

void ReleaseBatteryImages() {
  StatusBarPictures& p = StatusImages;
  for (Surface* s : {&p.BatterySingle, &p.BatteryLeft, &p.BatteryMiddle, &p.BatteryRight,
                     &p.BatteryFill, &p.BatteryPlug})
    s->Release(true);
  // Clears Loaded too, so ChargingScreenShown turns false until the pictures are loaded again.
  StatusBar.Battery = {};
}

bool ChargingScreenShown() {
  const LargeBattery& b = StatusBar.Battery;
  // A remaining fade keeps the screen up after charging ends, so the picture can fade out.
  return b.Loaded && (b.Animating || b.Fade > 0 || Settings.ShowBattery == 2);
}

void DrawChargingScreen(BYTE a) {
  if (Settings.BatteryOnTop) {
    DrawWallpaper(a);
  } else {
    Display.Clear(0);
  }
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps. After a long pause it is
  // large, which merely sends a running fill back to 0.
  AdvanceChargingFill(now - StatusBar.LastChargingTick);
  StatusBar.LastChargingTick = now;
  LargeBattery& b = StatusBar.Battery;
  DrawBatteryPieces(a == 32 ? b.Fade : Min(a, b.Fade));
  AdvanceChargingFade();
  // Checked after the fade has advanced, so the pictures go once the opacity has reached 0.
  if (b.Fade == 0 && !b.Animating && Settings.ShowBattery == 1) ReleaseBatteryImages();
}

void AdvanceStatusPulses(DWORD elapsed) {
  // The pulse runs while charging; a full battery on external power stays at full opacity.
  if (StatusBar.PowerSource == ON_AC) {
    // An elapsed time of 600 adds 10. From 3 the value needs 1740 to reach full opacity at 32,
    // then another 780 to reach 45 and start over.
    StatusBar.BatteryOpacity += elapsed / 60.0;
    if (StatusBar.BatteryOpacity >= kPulseEnd) StatusBar.BatteryOpacity = kPulseStart;
  }
  BYTE& sync = StatusBar.SyncPulse;
  if (State.ActiveSyncFlag == 1) {
    // Counts calls, not time. When syncing ends, the branch below walks back to the resting 29 by
    // one per call: from 40 it takes 11 calls.
    sync = sync >= kSyncLast ? kSyncFirst : BYTE(sync + 1);
  } else if (sync != kSyncRest) {
    sync = sync < kSyncRest ? BYTE(sync + 1) : BYTE(sync - 1);
  }
}

// ---- Pictures on demand

void UpdateMusicRunning(BYTE running) {
  DebugLog(u"UpdateMusicRunning %d", int(running));
  StatusBar.MusicRunning = running;
  if (!running) {
    // The picture's width also tells DrawStatusIcons whether to draw it, so releasing it is what
    // hides the icon.
    StatusImages.MusicRunning.Release(true);
  } else if (StatusImages.MusicRunning.width == 0) {
    LoadPicture(StatusImages.MusicRunning, u"smusic.png");
  }
}

void SetCallForwardIcon(bool shown) {
  if (shown) {
    LoadPicture(StatusImages.Forwarding, u"diverted.png");
  } else {
    StatusImages.Forwarding.Release(true);
  }
}

void UpdateOwnerInfo() {
  // Calls the overload with six arguments from the owner-info helper, not this function again.
  UpdateOwnerInfo(Display, Owner, Settings.ShowOwnerInfo != 0, Settings.TextHeight,
                  Settings.ShadowShown != 0, 1);
}

void DrawOwnerLine(BYTE a) {
  if (!Settings.ShowOwnerInfo || Owner.picture.width == 0) return;
  int x = Owner.x;
  const int creditWidth = Pictures.CreditLinePicture.width;
  if (Frame.CreditLinePos > -double(creditWidth)) {
    x = std::max(x, int(std::min(Frame.CreditLinePos, 0.0)) + creditWidth + Shifted(4));
  }
  Owner.picture.DrawPart(Display, x, Owner.y, 0, 0, 0, 0, DRAW_COLORKEY, Min(a, 28));
}

// ---- Drawing

void DrawCurtainAndBattery(BYTE curtainOpacity) {
  if (Settings.TopmostCurtain) {
    Display.Select(&Pictures.BlackBrush);
    Display.FillRect(0, 0, Layout.ScreenWidth, BarHeight(), curtainOpacity, false);
  }
  if (!Settings.DigitalBattery) {
    DrawIcon(ICON_BATTERY_FRAME, Layout.ScreenWidth - Shifted(kIconWidth[ICON_BATTERY_FRAME]), 0,
             kIconOpacity);
  }
}

void DrawTopBar(BYTE a) {
  const bool volume =
      State.ScreenState == SCREEN_VOLUME || State.ScreenState == SCREEN_VOLUME_IN_CALL;
  // Comes first so the curtain lies under the icons and texts. The volume screens get it at full
  // opacity.
  DrawCurtainAndBattery(volume ? 32 : 12);
  DrawOperatorSide(a);
  DrawBattery(a);
  DrawStatusIcons(a);
  DrawTopBarCentre(a);
}

bool SmallClockShown() {
  switch (State.ScreenState) {
    case SCREEN_VOLUME:
    case SCREEN_VOLUME_IN_CALL:
    case SCREEN_PIN:
    case SCREEN_DIAL_PAD:
    case SCREEN_SHUTDOWN:
      return true;
    case SCREEN_INCOMING_CALL:
    case SCREEN_OUTGOING_CALL:
      // On the call screens the clock appears only while the slider knob is latched.
      return Input.KnobLatched != 0;
    default:
      return false;
  }
}

void DrawTopBarCentre(BYTE a) {
  const int middle = Layout.ScreenWidth / 2;
  Surface& clock = ClockImages.SmallClock;
  // Without a rendered clock the mark from system.png is drawn instead, so the centre is not left
  // empty.
  if (SmallClockShown() && clock.width != 0) {
    clock.DrawPart(Display, middle - clock.width / 2, (BarHeight() - clock.height) / 2, 0, 0, 0, 0,
                   DRAW_COLORKEY, Min(a, 32));
    return;
  }
  Pictures.SystemPicture.DrawPart(Display, middle - Shifted(4), 0, Shifted(kMarkWidth), 0,
                                  Shifted(kMarkX), 0, DRAW_OPACITY, Min(a, kIconOpacity));
}
