// Kestrin's entry: the one-shot options of a later start, the service's start-up steps, the work
// of its window's creation, and the orderly shut-down.
#pragma once

#include "platform/platform.h"
#include "service/shared_value.h"

constexpr const WCHAR* ServiceVersionText = u"varnel v2.43";

// What the start-up finds and keeps for the whole run.
struct StartupState {
  HWND ServiceWindow = nullptr;  // the hidden window "Kestrin"; 0 in a one-shot start
  HWND TaskBarWindow = nullptr;  // "HHTaskBar", else "Tray"
  BYTE VibrationLedIndex = 255;  // the last notification LED, 255 when there is none
  bool JustBooted = false;       // started in the first 60 s after boot
  Shared<bool> Closing;          // the suite is closing: a lock screen that ends stays ended
};
extern StartupState Startup;

enum class ServiceOption {
  Slide,        // "-slide": show the lock screen
  Reset,        // "-reset": zero the unread counters
  Unlock,       // "-unlock": WM_Unlock to the lock screen
  Bluetooth,    // "-bt"
  Wifi,         // "-wifi"
  RemindReset,  // "-remindreset"
  OffScreen,    // "-offscreen": the display off through the power escape
  Password,     // "-password" to a running service: ask the PIN
  CloseAll,     // any other start while the service runs: close it and the lock screen
  Start,        // no service window: start the service
};

// The whole command line is compared, case ignored, as a prefix; the first match wins.
ServiceOption ParseServiceOption(const WCHAR* command_line, bool service_running);
// wParam of the WM_CLOSE a closing start posts: 0 for "-nomsg", else 1.
WPARAM CloseMessageParameter(const WCHAR* command_line);

// The program: a one-shot action or the whole service. Returns the exit code.
int ServiceMain(HINSTANCE instance, const WCHAR* command_line);

// The window's part (Part of WM_CREATE, WM_CLOSE and WM_DESTROY).
void OnServiceCreate();
void OnServiceClose(WPARAM wparam);
void OnServiceDestroy();
