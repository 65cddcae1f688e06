// The settings program's status bar values (operator or flight mode, signal, sound profile,
// Bluetooth, Wi-Fi, headset, data connections, battery), the change notifications of the six
// values that the browser writes, the device probes behind the rows offered only with the
// hardware, and the vibration test.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

constexpr int kOperatorChars = 260;
constexpr int kWatchedValues = 6;
constexpr BYTE kNoVibrationLed = 255;

// Icon numbers are the glyphs of the status strip.
enum StatusIcon : BYTE {
  Icon_None = 0,
  Icon_ProfileSilent = 1,
  Icon_ProfileNormal = 2,
  Icon_ProfileVibrate = 3,
  Icon_Bluetooth = 4,
  Icon_Wifi = 5,
  Icon_WiredHeadset = 6,
  Icon_Connections = 7,
  Icon_BluetoothHeadphones = 8,
  Icon_BluetoothStereo = 9,
};

struct StatusValues {
  WCHAR operatorText[kOperatorChars];
  bool operatorImageShown;  // a logo or the flight-mode picture stands for the text
  int operatorIndent;
  BYTE signalBars;  // 0..5
  BYTE profileIcon;
  BYTE bluetoothIcon;
  BYTE wifiIcon;
  BYTE headsetIcon;
  BYTE connectionsIcon;
  BYTE cellularState;  // 0..7: the highest connected cellular system plus one
  BYTE batteryPercent;
  BYTE acPower;
  BYTE vibrationLed;       // the VibrationLED default; 255: no vibration
  BYTE vibrationLedBound;  // upper bound of the LED row
  HREGNOTIFY notifications[kWatchedValues];
};

extern StatusValues Status;

struct StatusPictures {
  Surface operatorImage;
  Surface operatorText;
};
extern StatusPictures StatusPics;

void UpdateOperator();
void UpdateSignal(DWORD raw);
DWORD ReadSignalStrength();
void ReadShellOverrideMode();
void UpdateStatusIcons();
// The operator text as the status bar shows it: `name` trimmed and cut to its limit.
void ShortenOperatorName(const WCHAR* name, WCHAR* out, int chars);

void RegisterValueNotifications(HWND window);
void CloseValueNotifications();

bool IsStylusPresent();
bool HasSlideKeyboard();
bool HasProximitySensor();
bool HasManila();
bool HasHtcLongEndKey();
bool HasStartMenu();

// The last notification LED becomes the vibration LED (255 and a bound of 100 without a count).
void GetVibratorLed();
void Vibrate(DWORD ms);
