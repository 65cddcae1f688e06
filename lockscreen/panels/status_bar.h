// The status bar across the top of every view of the lock screen: signal bars and the operator,
// the forwarding and data-connection icons, the small mark or the small clock in the middle, the
// music-running icon, the status icons from system.png and the battery; and the large battery
// picture drawn over the screen while the phone charges. Everything here is set at start and by
// the service's status messages, and drawn only inside a frame.
#pragma once

#include "graphics/brush.h"
#include "graphics/surface.h"
#include "platform/platform.h"

// The status icon slots and the icons of system.png they hold (0: nothing).
enum StatusSlot {
  SLOT_SOUND,
  SLOT_BLUETOOTH,
  SLOT_WIFI,
  SLOT_HEADSET,
  SLOT_CONNECTIONS,
  STATUS_SLOTS
};
enum StatusIcon : BYTE {
  ICON_BATTERY_FRAME = 0,
  ICON_SILENT = 1,
  ICON_NORMAL = 2,
  ICON_VIBRATE = 3,
  ICON_BLUETOOTH = 4,
  ICON_WIFI = 5,
  ICON_WIRED_HEADSET = 6,
  ICON_CONNECTIONS = 7,
  ICON_BT_HEADSET = 8,     // Bluetooth flag 0x10
  ICON_BT_HANDS_FREE = 9,  // Bluetooth flag 0x4
  STATUS_ICONS = 10,
};

// Where the power comes from. The stored source becomes FULL_ON_AC at 100 % on external power;
// both it and ON_AC count as external power.
enum PowerSource : BYTE { ON_BATTERY = 0, ON_AC = 1, FULL_ON_AC = 2 };

// The large battery picture: the five-piece form, or the one picture of the level.
struct LargeBattery {
  bool SingleForm;  // battery0.png is present: battery<p>.png shows the level
  bool Loaded;
  double FillLength;  // pixels of the fill drawn
  int FillWidth;      // the middle piece's width (0 in the single-image form)
  BYTE Fade;          // 0..32
  BYTE Animating;     // shown on external power (or ShowBattery 2)
};

struct StatusBarState {
  BYTE SignalBars;      // 0..5
  int OperatorX;        // 1 << shift without an operator name, else 22 << shift
  BYTE OperatorIsName;  // not in flight mode
  BYTE StatusIcons[STATUS_SLOTS];
  BYTE ConnectionType;  // 0 none, else the frame of conicon.png + 1
  BYTE MusicRunning;
  BYTE BatteryPercent;  // 0 until the first battery message; above 100 nothing is drawn
  BYTE PowerSource = ON_BATTERY;
  Brush GaugeBrush;
  double BatteryOpacity = 29.0;  // pulses from 3 to 45 while charging
  BYTE SyncPulse = 29;           // the data-connection icon's opacity source
  LargeBattery Battery;
  DWORD LastChargingTick;  // the large picture's last frame
};
extern StatusBarState StatusBar;

struct StatusBarPictures {
  Surface Operator;      // operator text, operator logo or flight-mode picture
  Surface Forwarding;    // diverted.png while calls are forwarded
  Surface MusicRunning;  // smusic.png
  Surface Percentage;    // "%d%%" with DigitalBattery
  Surface BatterySingle, BatteryLeft, BatteryMiddle, BatteryRight, BatteryFill, BatteryPlug;
};
extern StatusBarPictures StatusImages;

// Start-up reads of every status source.
void UpdateStatusIcons();
// "Mode" of the shell's overrides: 1 silent, 2 normal, 3 vibrate (slot 0). ReadSoundProfile only
// reads; GetSoundProfile also renders the ring-mode slider labels again when they show.
BYTE ReadSoundProfile();
BYTE GetSoundProfile();
bool BluetoothIconOn();
void UpdateOperator();
void UpdateBattery(BYTE percent, BYTE powerSource);
bool OnExternalPower();
void UpdateMusicRunning(BYTE running);
void SetCallForwardIcon(bool shown);
void UpdateOwnerInfo();

void LoadBatteryImages();
void ReleaseBatteryImages();
// The large battery picture is drawn in place of the background.
bool ChargingScreenShown();
void DrawChargingScreen(BYTE opacity);

// The charging pulse and the sync pulse move on; `elapsed` ms since the last frame.
void AdvanceStatusPulses(DWORD elapsed);

// The whole bar: the curtain strip and battery frame (DrawCurtainAndBattery), the bar's items and
// its centre (DrawTopBarCentre), each at most at `opacity`.
void DrawTopBar(BYTE opacity);
void DrawCurtainAndBattery(BYTE curtainOpacity);
void DrawTopBarCentre(BYTE opacity);
// The views that show the small clock in the bar's middle.
bool SmallClockShown();
void DrawOwnerLine(BYTE opacity);
