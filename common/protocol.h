// The window-message protocol between Kestrin, Varnel, Varnel Settings and Varnelc: the windows
// each program owns, and the constants, per-window tables and names of every message, all made from
// the declarations in common/messages.def.
#pragma once

#include <iterator>

#include "common/messages.def"
#include "platform/platform.h"

// Platform message bases, until the platform's window header provides them.
#ifndef WM_USER
#define WM_USER 0x0400
#endif
#ifndef WM_APP
#define WM_APP 0x8000
#endif

// ---- Windows. Each program's one top-level window has a class equal to its title.

constexpr const WCHAR* ServiceWindowName = u"Kestrin";
constexpr const WCHAR* LockScreenWindowName = u"Varnel";
constexpr const WCHAR* SettingsWindowName = u"VarnelSettings";
constexpr const WCHAR* BrowserWindowName = u"VarnelC";
// Outside programs that the system drives.
constexpr const WCHAR* PondleWindowName = u"Pondle";       // the maker's music player
constexpr const WCHAR* RimbleWindowName = u"Rimble";       // the maker's other program
constexpr const WCHAR* PhoneDialWindowClass = u"MSCprog";  // the phone program's dial window

// The lock screen's single-instance mutex.
constexpr const WCHAR* LockScreenMutexName = u"Varnel";

// Registered window messages (RegisterWindowMessage).
constexpr const WCHAR* PocketWeatherUpdatedMessage =
    u"PocketWeather Home Location Forecast Updated";
constexpr const WCHAR* HtcZoomBeginMessage = u"HTC_Zoom_Begin";
constexpr const WCHAR* HtcZoomEndMessage = u"HTC_Zoom_End";
constexpr const WCHAR* HtcZoomingMessage = u"HTC_Zooming";

// WM_COMMAND ids the lock screen sends to the music player's window.
constexpr UINT PondlePlayPause = 301;
constexpr UINT PondleNext = 302;
constexpr UINT PondlePrevious = 303;
constexpr UINT PondleSetVolume = 304;   // lParam the volume 0..100
constexpr UINT PondleVolumeDone = 305;  // the volume bar was let go

// ---- Standard messages used as commands (numbers from the platform):
// WM_CLOSE to the lock screen (service at a second start or sent at WM_RefreshSetting; settings
//   program): it ends.
// WM_CLOSE to the service: wParam 1 shows "Kestrin & Varnel are closing..." and ends 2000 ms later
//   (settings program on a missing theme file; second service start); wParam 0 ends at once (lock
//   screen on a missing install or theme file; settings program at a restart; "-nomsg").
// WM_ACTIVATE to the lock screen from the service: wParam 1 resume drawing, 0 (unlock pending).
// WM_SETFOCUS to the lock screen from the service: wParam 1 show and resume without fade-in, 2 act
//   only when already in front; from a second lock-screen start: WM_ACTIVATE 1, WM_SETFOCUS 0, then
//   WM_PlayLockSound.

// ---- The messages, from their declarations.

#define VARNEL_MESSAGE_CONSTANT(name, number, ...) constexpr UINT name = number;
#define VARNEL_NO_CONSTANT(...)
VARNEL_SERVICE_MESSAGES(VARNEL_MESSAGE_CONSTANT, VARNEL_NO_CONSTANT)
VARNEL_SERVICE_OWN_MESSAGES(VARNEL_MESSAGE_CONSTANT, VARNEL_NO_CONSTANT)
VARNEL_LOCKSCREEN_MESSAGES(VARNEL_MESSAGE_CONSTANT, VARNEL_NO_CONSTANT)
VARNEL_SETTINGS_MESSAGES(VARNEL_MESSAGE_CONSTANT, VARNEL_NO_CONSTANT)
VARNEL_BROWSER_MESSAGES(VARNEL_MESSAGE_CONSTANT, VARNEL_NO_CONSTANT)
VARNEL_PHONE_DIAL_MESSAGES(VARNEL_MESSAGE_CONSTANT, VARNEL_NO_CONSTANT)
#undef VARNEL_MESSAGE_CONSTANT
#undef VARNEL_NO_CONSTANT

enum class Delivery : BYTE { Post, Send, SendOrPost };

// One message as one window receives it.
struct ProtocolMessage {
  UINT message;
  const char* name;
  Delivery delivery;
  const char* sender;
  const char* wParam;
  const char* lParam;
};

#define VARNEL_MESSAGE_ROW(name, number, how, sender, wParam, lParam) \
  {name, #name, Delivery::how, sender, wParam, lParam},
#define VARNEL_ALSO_ROW(name, how, sender, wParam, lParam) \
  {name, #name, Delivery::how, sender, wParam, lParam},
#define VARNEL_ROWS(LIST) \
  { LIST(VARNEL_MESSAGE_ROW, VARNEL_ALSO_ROW) }
inline constexpr ProtocolMessage ServiceWindowMessages[] = VARNEL_ROWS(VARNEL_SERVICE_MESSAGES);
inline constexpr ProtocolMessage ServiceOwnMessages[] = VARNEL_ROWS(VARNEL_SERVICE_OWN_MESSAGES);
inline constexpr ProtocolMessage LockScreenWindowMessages[] =
    VARNEL_ROWS(VARNEL_LOCKSCREEN_MESSAGES);
inline constexpr ProtocolMessage SettingsWindowMessages[] = VARNEL_ROWS(VARNEL_SETTINGS_MESSAGES);
inline constexpr ProtocolMessage BrowserWindowMessages[] = VARNEL_ROWS(VARNEL_BROWSER_MESSAGES);
inline constexpr ProtocolMessage PhoneDialWindowMessages[] =
    VARNEL_ROWS(VARNEL_PHONE_DIAL_MESSAGES);
inline constexpr ProtocolMessage RimbleWindowMessages[] = VARNEL_ROWS(VARNEL_RIMBLE_MESSAGES);
inline constexpr ProtocolMessage ListenerBroadcastMessages[] = {
    VARNEL_LISTENER_BROADCAST(VARNEL_ALSO_ROW)};
#undef VARNEL_ROWS
#undef VARNEL_MESSAGE_ROW
#undef VARNEL_ALSO_ROW

// The receiving windows by class. The service's own messages are posted to itself only.
struct ProtocolWindow {
  const WCHAR* windowClass;
  const ProtocolMessage* messages;
  size_t count;
};

inline constexpr ProtocolWindow ProtocolWindows[] = {
    {ServiceWindowName, ServiceWindowMessages, std::size(ServiceWindowMessages)},
    {ServiceWindowName, ServiceOwnMessages, std::size(ServiceOwnMessages)},
    {LockScreenWindowName, LockScreenWindowMessages, std::size(LockScreenWindowMessages)},
    {SettingsWindowName, SettingsWindowMessages, std::size(SettingsWindowMessages)},
    {BrowserWindowName, BrowserWindowMessages, std::size(BrowserWindowMessages)},
    {PhoneDialWindowClass, PhoneDialWindowMessages, std::size(PhoneDialWindowMessages)},
    {RimbleWindowName, RimbleWindowMessages, std::size(RimbleWindowMessages)},
};

// The message `message` is to a window of class `windowClass` (compared without case); null for a
// number that window does not receive.
inline const ProtocolMessage* FindProtocolMessage(const WCHAR* windowClass, UINT message) {
  auto sameClass = [](const WCHAR* a, const WCHAR* b) {
    for (; *a && *b; ++a, ++b) {
      auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? WCHAR(c + 32) : c; };
      if (lower(*a) != lower(*b)) return false;
    }
    return *a == *b;
  };
  for (const ProtocolWindow& window : ProtocolWindows) {
    if (!sameClass(window.windowClass, windowClass)) continue;
    for (size_t i = 0; i < window.count; ++i)
      if (window.messages[i].message == message) return &window.messages[i];
  }
  return nullptr;
}

// ---- Dispatch. A window procedure handles its list with one function a message,
// `void On<name>(WPARAM wParam, LPARAM lParam)`:
//   VARNEL_LOCKSCREEN_MESSAGES(VARNEL_DECLARE_HANDLER, VARNEL_DECLARE_HANDLER)
//   VARNEL_DEFINE_DISPATCH(DispatchProtocolMessage, VARNEL_LOCKSCREEN_MESSAGES)
// defines `bool DispatchProtocolMessage(UINT, WPARAM, LPARAM)`, false for a number not in the list.
#define VARNEL_DECLARE_HANDLER(name, ...) void On##name(WPARAM wParam, LPARAM lParam);
#define VARNEL_DISPATCH_CASE(name, ...) \
  case name:                            \
    On##name(wParam, lParam);           \
    return true;
#define VARNEL_DEFINE_DISPATCH(function, LIST)                \
  bool function(UINT message, WPARAM wParam, LPARAM lParam) { \
    switch (message) {                                        \
      LIST(VARNEL_DISPATCH_CASE, VARNEL_DISPATCH_CASE)        \
      default:                                                \
        return false;                                         \
    }                                                         \
  }
