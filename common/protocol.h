// The window-message protocol between Kestrin, Varnel, Varnel Settings and Varnelc: the windows
// each program owns, and every WM_APP + n number that crosses programs, grouped by the window that
// receives it. One number can mean different things to different windows (WM_APP + 98 marks a
// message read for the service, asks the browser for a choice and hands a theme to the settings
// program), so a program posts a number only to the window whose table lists it.
//
// Every message is posted unless its comment says "sent". A window is looked up just before each
// post; a missing window drops the message and is not an error. The comments give the sender and
// what wParam and lParam carry; the receiving program's code does the rest.
#pragma once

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
constexpr const WCHAR* PondleWindowName = u"Pondle";     // the maker's music player
constexpr const WCHAR* RimbleWindowName = u"Rimble";     // the maker's other program
constexpr const WCHAR* PhoneDialWindowClass = u"MSCprog";  // the phone program's dial window

// The lock screen's single-instance mutex.
constexpr const WCHAR* LockScreenMutexName = u"Varnel";

// Registered window messages (RegisterWindowMessage).
constexpr const WCHAR* PocketWeatherUpdatedMessage = u"PocketWeather Home Location Forecast Updated";
constexpr const WCHAR* HtcZoomBeginMessage = u"HTC_Zoom_Begin";
constexpr const WCHAR* HtcZoomEndMessage = u"HTC_Zoom_End";
constexpr const WCHAR* HtcZoomingMessage = u"HTC_Zooming";

// ---- Received by the service window "Kestrin". lParam 0 unless given.
// "broker": a registry-value notification from the state and notification broker; wParam is the
// watched value's new DWORD (0 for texts). The service re-posts most of them to the lock screen.

constexpr UINT WM_FindLockScreen = WM_APP + 1;   // any program: look the lock-screen window up again
constexpr UINT WM_OffDisplay = WM_APP + 2;       // lock screen (display off, screen kept), service itself
constexpr UINT WM_RefreshBattery = WM_APP + 4;   // lock screen at start: answer with the battery state
constexpr UINT WM_PhoneKey = WM_APP + 6;         // lock screen, power thread: wParam key, 112 answer (VK_F1),
                                                 //   113 or 115 end
constexpr UINT WM_IdleOff = WM_APP + 7;          // lock screen (display off by its own timer)
constexpr UINT WM_CallerCheck = WM_APP + 9;      // lock screen at start: show a pending call screen
constexpr UINT WM_CHANGE_SIGNALSTRENGTH = WM_APP + 10;                // broker: raw signal strength
constexpr UINT WM_CHANGE_PHONEMISSEDCALLS = WM_APP + 11;              // broker: missed-call count
constexpr UINT WM_CHANGE_MESSAGINGSMSUNREAD = WM_APP + 12;            // broker: unread SMS
constexpr UINT WM_CHANGE_MESSAGINGMMSUNREAD = WM_APP + 13;            // broker: unread MMS
constexpr UINT WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD = WM_APP + 14;  // broker: unread voice mails
constexpr UINT WM_CHANGE_MESSAGINGTOTALEMAILUNREAD = WM_APP + 15;     // broker: unread e-mails
constexpr UINT WM_CHANGE_APPOINTMENTS = WM_APP + 16;  // broker: value (re-read the appointments)
constexpr UINT WM_CallConnected = WM_APP + 17;   // telephony callback, to itself: a voice call connected
constexpr UINT WM_CallIncoming = WM_APP + 18;    // telephony callback, to itself: ringing began or stopped
constexpr UINT WM_CHANGE_SN_PHONEOPERATORNAME = WM_APP + 19;  // broker: operator name, phone status mask 16
constexpr UINT WM_CHANGE_NEXTALARM = WM_APP + 22;  // broker: value
constexpr UINT WM_Unlock = WM_APP + 24;          // lock screen: it has unlocked
constexpr UINT WM_Locked = WM_APP + 25;          // lock screen (fade-in done), service itself
constexpr UINT WM_CallDialing = WM_APP + 26;     // telephony callback, to itself: dialing began or ended
constexpr UINT WM_CHANGE_TASKSACTIVE = WM_APP + 28;  // broker, service itself: active or due-today tasks
constexpr UINT WM_CHANGE_SN_PHONERINGER = WM_APP + 30;  // broker: ringer mode
constexpr UINT WM_CHANGE_SN_BLUETOOTH = WM_APP + 31;    // broker (mask 1): Bluetooth state
constexpr UINT WM_CHANGE_SN_WIFI = WM_APP + 32;         // broker (mask 2): Wi-Fi state
constexpr UINT WM_RequestState = WM_APP + 35;    // lock screen at start: wParam screen width,
                                                 //   lParam screen height; answer with every state
constexpr UINT WM_RequestBattery = WM_APP + 36;  // settings, browser: wParam the window to answer
constexpr UINT WM_RimbleBattery = WM_APP + 40;   // outside programs: send the battery to "Rimble"
constexpr UINT WM_StopWallpaperChange = WM_APP + 41;  // outside programs: stop cycling wallpapers
constexpr UINT WM_CHANGE_WALLPAPER = WM_APP + 42;     // broker (Wallpaper, WallpaperL): value
constexpr UINT WM_RefreshSetting = WM_APP + 43;       // outside programs: re-read the settings
constexpr UINT WM_CHANGE_CONNECTIONSCOUNT = WM_APP + 44;  // broker: connection count
constexpr UINT WM_CHANGE_PONDLETITLE = WM_APP + 45;       // broker: value
constexpr UINT WM_CHANGE_PONDLEALBUM = WM_APP + 46;       // broker: value
constexpr UINT WM_CHANGE_PONDLESTATUS = WM_APP + 47;      // broker: value
constexpr UINT WM_CHANGE_PONDLEVOLUME = WM_APP + 48;      // broker: value
constexpr UINT WM_CHANGE_WEATHER = WM_APP + 49;  // broker, or service itself for the registered
                                                 //   weather message: value
constexpr UINT WM_AddListener = WM_APP + 50;     // settings, browser at start: wParam its window
constexpr UINT WM_RemoveListener = WM_APP + 51;  // settings, browser at exit: wParam its window
constexpr UINT WM_CHANGE_BT_MSHEADPHONE = WM_APP + 52;  // service itself (from WM_CHANGE_BLUETOOTHHW):
                                                        //   wParam Bluetooth state & 0x14
constexpr UINT WM_CHANGE_FLEXMAILUNREAD = WM_APP + 54;  // broker, one per mail storage: its count
constexpr UINT WM_CHANGE_WLMUNREAD = WM_APP + 55;       // broker: unread count
constexpr UINT WM_VolumeControl = WM_APP + 56;   // lock screen: wParam 1 opened, 0 closed
constexpr UINT WM_CHANGE_KEYBOARD = WM_APP + 57;  // broker: wParam 0 closed, else open
constexpr UINT WM_CHANGE_CALLERNUMBER = WM_APP + 58;  // broker: value
constexpr UINT WM_CHANGE_CALLERNAME = WM_APP + 59;    // broker: value
constexpr UINT WM_Vibrate = WM_APP + 61;         // lock screen: wParam milliseconds (35 or 150)
constexpr UINT WM_CHANGE_CALLFORWARD = WM_APP + 64;  // broker: call-forwarding state
constexpr UINT WM_CHANGE_CELLSYSTEMCONNECTED = WM_APP + 66;  // broker: 7-bit mask of cellular systems
constexpr UINT WM_CHANGE_ACTIVESYNC = WM_APP + 67;  // broker: wParam 1 synchronizing
constexpr UINT WM_CHANGE_OWNERINFO = WM_APP + 69;   // broker: value
constexpr UINT WM_CHANGE_STYLUS = WM_APP + 71;      // broker: wParam 0 stylus in, else out
constexpr UINT WM_UnhideTaskBar = WM_APP + 72;      // lock screen: show the task bar again
constexpr UINT WM_CHANGE_CALLERPROPNAME = WM_APP + 76;  // broker: value
constexpr UINT WM_CHANGE_HEADPHONE = WM_APP + 79;   // broker: wParam 0 none, else a wired headset
constexpr UINT WM_CHANGE_BLUETOOTHHW = WM_APP + 80;  // broker (batched 1500 ms): Bluetooth state
constexpr UINT WM_CHANGE_REMINDER = WM_APP + 81;     // service itself (timer): count the reminders
constexpr UINT WM_ShowNotification = WM_APP + 83;    // lock screen: wParam its prompt or LockMode kind
constexpr UINT WM_CHANGE_INCOMINGCALLERNAME = WM_APP + 85;  // broker: value
constexpr UINT WM_SET_CHANGE_REMINDER = WM_APP + 87;  // broker: value
constexpr UINT WM_OpenMessage = WM_APP + 88;     // lock screen: wParam 2 SMS, 3 MMS, 4 e-mail
constexpr UINT WM_PlayDtmf = WM_APP + 89;        // lock screen dial pad: wParam the key's character
                                                 //   ('0'..'9', 119 for '*', 120 for '#')
constexpr UINT WM_DialPad = WM_APP + 91;         // lock screen: wParam 1 dial pad open, 0 closed
constexpr UINT WM_Dial = WM_APP + 92;            // lock screen: wParam 0 dial DialNumber, 1 hang up
constexpr UINT WM_EndCall = WM_APP + 93;         // lock screen: drop the connected call
constexpr UINT WM_ShutDown = WM_APP + 95;        // lock screen: wParam 0 shutdown slider opened, 1 closed
constexpr UINT WM_PowerDown = WM_APP + 96;       // lock screen, sent: the shutdown slider was confirmed
constexpr UINT WM_ADD_SLEEPTIMER = WM_APP + 97;  // settings: wParam 0 arm from SleepTimer, 1 remove
constexpr UINT WM_MarkReadMessage = WM_APP + 98;  // lock screen: wParam 2 SMS, 4 e-mail (3 MMS accepted)
constexpr UINT WM_CHANGE_CRADLED = WM_APP + 99;   // broker: wParam 1 cradled
constexpr UINT WM_PROXIMITY = WM_APP + 100;       // broker, Samsung sensor callback: wParam 1 near
constexpr UINT WM_RemindAlert = WM_APP + 103;     // lock screen, sent (posted in the vibrate profile
                                                  //   without vibration): vibrate three times

// Pocket Outlook folder notifications: wParam the item, lParam the folder (13 tasks). The lock
// screen posts PIM_ITEM_CHANGED_REMOTE with 0, 0 to ask for an appointment refresh.
#ifndef PIM_ITEM_CREATED_REMOTE
#define PIM_ITEM_CREATED_REMOTE (WM_APP + 261)
#define PIM_ITEM_DELETED_REMOTE (WM_APP + 262)
#define PIM_ITEM_CHANGED_REMOTE (WM_APP + 263)
#endif

// The service's reminder checks, posted by the service to itself only.
constexpr UINT WM_REMIND_MISSEDCALL = WM_USER + 31;
constexpr UINT WM_REMIND_UNREADEMAIL = WM_USER + 32;
constexpr UINT WM_REMIND_UNREADSMS = WM_USER + 33;
constexpr UINT WM_REMIND_UNREADMMS = WM_USER + 34;
constexpr UINT WM_REMIND_UNREADVMAIL = WM_USER + 35;
constexpr UINT WM_REMIND_REMINDER = WM_USER + 36;

// ---- Received by the lock-screen window "Varnel" from the service. lParam is the display-off flag
// (1 while the service believes the display is off, else 0) unless given; a sent message and a
// second lock-screen start carry 0.
//
// Also received, numbers defined above:
//   the state forwards WM_CHANGE_SIGNALSTRENGTH .. WM_CHANGE_MESSAGINGTOTALEMAILUNREAD,
//     WM_CHANGE_SN_PHONEOPERATORNAME, WM_CHANGE_NEXTALARM, WM_CHANGE_TASKSACTIVE,
//     WM_CHANGE_SN_PHONERINGER .. WM_CHANGE_SN_WIFI, WM_CHANGE_WALLPAPER,
//     WM_CHANGE_CONNECTIONSCOUNT .. WM_CHANGE_WEATHER, WM_CHANGE_BT_MSHEADPHONE,
//     WM_CHANGE_FLEXMAILUNREAD (wParam the sum over all storages), WM_CHANGE_WLMUNREAD,
//     WM_CHANGE_CALLERNUMBER, WM_CHANGE_CALLERNAME, WM_CHANGE_CALLFORWARD,
//     WM_CHANGE_CELLSYSTEMCONNECTED (wParam the index 1..7 of the mask's highest bit, 0 none),
//     WM_CHANGE_ACTIVESYNC, WM_CHANGE_OWNERINFO, WM_CHANGE_CALLERPROPNAME, WM_CHANGE_HEADPHONE,
//     WM_CHANGE_REMINDER (wParam the reminder count), WM_CHANGE_INCOMINGCALLERNAME: wParam the value;
//   WM_CallConnected, WM_CallDialing: for the dial pad, wParam 0;
//   WM_Unlock: wParam 1 unlock without the LockMode action, 0 with it;
//   WM_VolumeControl: sent by the keyboard hook, else posted: wParam 1 open, 0 close;
//   WM_ShowNotification: wParam the reminder count; the lock screen also posts it to itself;
//   WM_ShutDown: sent by the service with wParam 1 (close the slider); posted with 0 (open it) by a
//     second lock-screen start;
//   WM_RemindAlert: wParam RemindMode & 1 (1: ask the service to vibrate).

constexpr UINT WM_Battery = WM_APP + 3;          // wParam battery percent; lParam 1 on AC power, else 0
constexpr UINT WM_PowerOff = WM_APP + 5;         // press the power key (device off)
constexpr UINT WM_EndCaller = WM_APP + 8;        // a call ended: wParam 1 stay locked, 0 unlock; lParam 0
constexpr UINT WM_StopAllTimer = WM_APP + 23;    // display going off; sent in the background auto-start
constexpr UINT WM_RunCaller = WM_APP + 33;       // show a call screen: lParam the call kind (1 incoming
                                                 //   locked, 2 incoming unlocked, 3 waiting, 4 outgoing);
                                                 //   wParam the service window, for kind 4 the phone
                                                 //   program's call window
constexpr UINT WM_Redraw = WM_APP + 34;          // after each battery message: re-arm the screen timer
constexpr UINT WM_LastCall = WM_APP + 37;        // wParam the phone program's call window, or 0; lParam 0
constexpr UINT WM_ChangeWallpaper = WM_APP + 38;  // the next wallpaper of the folder
constexpr UINT WM_PlayLockSound = WM_APP + 53;   // also posted by the lock screen to itself
constexpr UINT WM_InCall = WM_APP + 60;          // in-call lock: wParam the phone program's call window;
                                                 //   lParam 0
constexpr UINT WM_CallActive = WM_APP + 62;      // wParam 1 a voice call connected, 0 none left
constexpr UINT WM_OutgoingCall = WM_APP + 63;    // wParam 1 dialing began, 0 connected or ended
constexpr UINT WM_UPDATEAPPOINTMENT = WM_APP + 70;  // the appointment cache was rewritten
constexpr UINT WM_LockState = WM_APP + 73;       // wParam 1 locked, 0 unlocked
constexpr UINT WM_BACKLIGHT_OFF = WM_APP + 74;   // close pads, sliders, volume control and prompts
constexpr UINT WM_CloseOverlays = WM_APP + 75;   // sent: as WM_BACKLIGHT_OFF, and end a PIN or dial pad
constexpr UINT WM_PowerKeyHangUp = WM_APP + 77;  // the power button ended a ringing call; lParam 0
constexpr UINT WM_SetLockUp = WM_APP + 78;       // wParam 0 or 1: the lock-screen-up flag
constexpr UINT WM_LOCK_PASSWORD = WM_APP + 82;   // ask the PIN at once
constexpr UINT WM_ShowMessage = WM_APP + 84;     // wParam 0 SMS, 1 MMS, 2 e-mail; also a self-post
constexpr UINT WM_REPEAT_LOCK = WM_APP + 86;     // keep the lock screen in front; also a self-post
constexpr UINT WM_CallDisconnected = WM_APP + 90;  // dial pad: the voice call was disconnected
constexpr UINT WM_CallBusy = WM_APP + 94;          // dial pad: the line is busy
constexpr UINT WM_IdleCloseOverlays = WM_APP + 101;  // as WM_CloseOverlays, posted
constexpr UINT WM_MusicRunning = WM_APP + 102;       // wParam 1 a music player runs, 0 none

// ---- Received by the settings window "VarnelSettings". lParam 0 unless given.
//
// Also received, numbers defined above: the listener broadcast (ListenerBroadcastMessages below),
// wParam the value as the service's own; WM_Battery also from the settings program itself when no
// service window exists (wParam System\State\Battery "Main" >> 16, lParam 0).

// The settings program's own registry-change notifications: re-read the row. wParam the value.
constexpr UINT WM_LockSoundChanged = WM_APP + 40;
constexpr UINT WM_UnlockSoundChanged = WM_APP + 41;
constexpr UINT WM_WallpaperChanged = WM_APP + 42;
constexpr UINT WM_WallpaperLChanged = WM_APP + 43;
constexpr UINT WM_UnlockRunEXEChanged = WM_APP + 45;
constexpr UINT WM_RemindSoundChanged = WM_APP + 47;
constexpr UINT WM_AddException = WM_APP + 46;  // browser, after writing TempExceptionEXE: wParam 0
constexpr UINT WM_ThemeChosen = WM_APP + 98;   // browser, after writing LoadTheme: wParam 0

// ---- Received by the browser window "VarnelC". lParam 0 unless given.
//
// Also received, numbers defined above: the listener broadcast, as for the settings window;
// WM_Battery also from the browser itself when no service window exists.

constexpr UINT WM_BrowseRequest = WM_APP + 98;  // settings: wParam the request number 0..7
constexpr UINT WM_GSensorChanged = WM_APP + 60;  // the browser's own G-sensor registry notification:
                                                 //   wParam the sensor value

// ---- Received by outside programs' windows.
// "Rimble": WM_Battery from the service on WM_RimbleBattery and with each battery broadcast.
// "Pondle": WM_COMMAND with PondlePlayPause (the service stops a playing player so), WM_CLOSE.
constexpr UINT WM_PhoneDialKey = WM_APP + 3;   // lock screen dial pad to "MSCprog" during a connected
                                               //   call: wParam the digit's character, 42 '*', 35 '#'
constexpr UINT WM_PhoneCallHistory = WM_APP + 26;  // lock screen to "MSCprog": show the call history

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

// ---- Tables, one per receiving window, for tests and traces.

enum class Delivery : BYTE { Post, Send, SendOrPost };

struct ProtocolMessage {
  UINT message;
  const char* name;
  Delivery delivery;
};

inline constexpr ProtocolMessage ServiceWindowMessages[] = {
    {WM_FindLockScreen, "WM_FindLockScreen", Delivery::Post},
    {WM_OffDisplay, "WM_OffDisplay", Delivery::Post},
    {WM_RefreshBattery, "WM_RefreshBattery", Delivery::Post},
    {WM_PhoneKey, "WM_PhoneKey", Delivery::Post},
    {WM_IdleOff, "WM_IdleOff", Delivery::Post},
    {WM_CallerCheck, "WM_CallerCheck", Delivery::Post},
    {WM_CHANGE_SIGNALSTRENGTH, "WM_CHANGE_SIGNALSTRENGTH", Delivery::Post},
    {WM_CHANGE_PHONEMISSEDCALLS, "WM_CHANGE_PHONEMISSEDCALLS", Delivery::Post},
    {WM_CHANGE_MESSAGINGSMSUNREAD, "WM_CHANGE_MESSAGINGSMSUNREAD", Delivery::Post},
    {WM_CHANGE_MESSAGINGMMSUNREAD, "WM_CHANGE_MESSAGINGMMSUNREAD", Delivery::Post},
    {WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD, "WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD", Delivery::Post},
    {WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, "WM_CHANGE_MESSAGINGTOTALEMAILUNREAD", Delivery::Post},
    {WM_CHANGE_APPOINTMENTS, "WM_CHANGE_APPOINTMENTS", Delivery::Post},
    {WM_CallConnected, "WM_CallConnected", Delivery::Post},
    {WM_CallIncoming, "WM_CallIncoming", Delivery::Post},
    {WM_CHANGE_SN_PHONEOPERATORNAME, "WM_CHANGE_SN_PHONEOPERATORNAME", Delivery::Post},
    {WM_CHANGE_NEXTALARM, "WM_CHANGE_NEXTALARM", Delivery::Post},
    {WM_Unlock, "WM_Unlock", Delivery::Post},
    {WM_Locked, "WM_Locked", Delivery::Post},
    {WM_CallDialing, "WM_CallDialing", Delivery::Post},
    {WM_CHANGE_TASKSACTIVE, "WM_CHANGE_TASKSACTIVE", Delivery::Post},
    {WM_CHANGE_SN_PHONERINGER, "WM_CHANGE_SN_PHONERINGER", Delivery::Post},
    {WM_CHANGE_SN_BLUETOOTH, "WM_CHANGE_SN_BLUETOOTH", Delivery::Post},
    {WM_CHANGE_SN_WIFI, "WM_CHANGE_SN_WIFI", Delivery::Post},
    {WM_RequestState, "WM_RequestState", Delivery::Post},
    {WM_RequestBattery, "WM_RequestBattery", Delivery::Post},
    {WM_RimbleBattery, "WM_RimbleBattery", Delivery::Post},
    {WM_StopWallpaperChange, "WM_StopWallpaperChange", Delivery::Post},
    {WM_CHANGE_WALLPAPER, "WM_CHANGE_WALLPAPER", Delivery::Post},
    {WM_RefreshSetting, "WM_RefreshSetting", Delivery::Post},
    {WM_CHANGE_CONNECTIONSCOUNT, "WM_CHANGE_CONNECTIONSCOUNT", Delivery::Post},
    {WM_CHANGE_PONDLETITLE, "WM_CHANGE_PONDLETITLE", Delivery::Post},
    {WM_CHANGE_PONDLEALBUM, "WM_CHANGE_PONDLEALBUM", Delivery::Post},
    {WM_CHANGE_PONDLESTATUS, "WM_CHANGE_PONDLESTATUS", Delivery::Post},
    {WM_CHANGE_PONDLEVOLUME, "WM_CHANGE_PONDLEVOLUME", Delivery::Post},
    {WM_CHANGE_WEATHER, "WM_CHANGE_WEATHER", Delivery::Post},
    {WM_AddListener, "WM_AddListener", Delivery::Post},
    {WM_RemoveListener, "WM_RemoveListener", Delivery::Post},
    {WM_CHANGE_BT_MSHEADPHONE, "WM_CHANGE_BT_MSHEADPHONE", Delivery::Post},
    {WM_CHANGE_FLEXMAILUNREAD, "WM_CHANGE_FLEXMAILUNREAD", Delivery::Post},
    {WM_CHANGE_WLMUNREAD, "WM_CHANGE_WLMUNREAD", Delivery::Post},
    {WM_VolumeControl, "WM_VolumeControl", Delivery::Post},
    {WM_CHANGE_KEYBOARD, "WM_CHANGE_KEYBOARD", Delivery::Post},
    {WM_CHANGE_CALLERNUMBER, "WM_CHANGE_CALLERNUMBER", Delivery::Post},
    {WM_CHANGE_CALLERNAME, "WM_CHANGE_CALLERNAME", Delivery::Post},
    {WM_Vibrate, "WM_Vibrate", Delivery::Post},
    {WM_CHANGE_CALLFORWARD, "WM_CHANGE_CALLFORWARD", Delivery::Post},
    {WM_CHANGE_CELLSYSTEMCONNECTED, "WM_CHANGE_CELLSYSTEMCONNECTED", Delivery::Post},
    {WM_CHANGE_ACTIVESYNC, "WM_CHANGE_ACTIVESYNC", Delivery::Post},
    {WM_CHANGE_OWNERINFO, "WM_CHANGE_OWNERINFO", Delivery::Post},
    {WM_CHANGE_STYLUS, "WM_CHANGE_STYLUS", Delivery::Post},
    {WM_UnhideTaskBar, "WM_UnhideTaskBar", Delivery::Post},
    {WM_CHANGE_CALLERPROPNAME, "WM_CHANGE_CALLERPROPNAME", Delivery::Post},
    {WM_CHANGE_HEADPHONE, "WM_CHANGE_HEADPHONE", Delivery::Post},
    {WM_CHANGE_BLUETOOTHHW, "WM_CHANGE_BLUETOOTHHW", Delivery::Post},
    {WM_CHANGE_REMINDER, "WM_CHANGE_REMINDER", Delivery::Post},
    {WM_ShowNotification, "WM_ShowNotification", Delivery::Post},
    {WM_CHANGE_INCOMINGCALLERNAME, "WM_CHANGE_INCOMINGCALLERNAME", Delivery::Post},
    {WM_SET_CHANGE_REMINDER, "WM_SET_CHANGE_REMINDER", Delivery::Post},
    {WM_OpenMessage, "WM_OpenMessage", Delivery::Post},
    {WM_PlayDtmf, "WM_PlayDtmf", Delivery::Post},
    {WM_DialPad, "WM_DialPad", Delivery::Post},
    {WM_Dial, "WM_Dial", Delivery::Post},
    {WM_EndCall, "WM_EndCall", Delivery::Post},
    {WM_ShutDown, "WM_ShutDown", Delivery::Post},
    {WM_PowerDown, "WM_PowerDown", Delivery::Send},
    {WM_ADD_SLEEPTIMER, "WM_ADD_SLEEPTIMER", Delivery::Post},
    {WM_MarkReadMessage, "WM_MarkReadMessage", Delivery::Post},
    {WM_CHANGE_CRADLED, "WM_CHANGE_CRADLED", Delivery::Post},
    {WM_PROXIMITY, "WM_PROXIMITY", Delivery::Post},
    {WM_RemindAlert, "WM_RemindAlert", Delivery::SendOrPost},
    {PIM_ITEM_CREATED_REMOTE, "PIM_ITEM_CREATED_REMOTE", Delivery::Post},
    {PIM_ITEM_DELETED_REMOTE, "PIM_ITEM_DELETED_REMOTE", Delivery::Post},
    {PIM_ITEM_CHANGED_REMOTE, "PIM_ITEM_CHANGED_REMOTE", Delivery::Post},
};

inline constexpr ProtocolMessage LockScreenWindowMessages[] = {
    {WM_Battery, "WM_Battery", Delivery::Post},
    {WM_PowerOff, "WM_PowerOff", Delivery::Post},
    {WM_EndCaller, "WM_EndCaller", Delivery::Post},
    {WM_CHANGE_SIGNALSTRENGTH, "WM_CHANGE_SIGNALSTRENGTH", Delivery::Post},
    {WM_CHANGE_PHONEMISSEDCALLS, "WM_CHANGE_PHONEMISSEDCALLS", Delivery::Post},
    {WM_CHANGE_MESSAGINGSMSUNREAD, "WM_CHANGE_MESSAGINGSMSUNREAD", Delivery::Post},
    {WM_CHANGE_MESSAGINGMMSUNREAD, "WM_CHANGE_MESSAGINGMMSUNREAD", Delivery::Post},
    {WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD, "WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD", Delivery::Post},
    {WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, "WM_CHANGE_MESSAGINGTOTALEMAILUNREAD", Delivery::Post},
    {WM_CallConnected, "WM_CallConnected", Delivery::Post},
    {WM_CHANGE_SN_PHONEOPERATORNAME, "WM_CHANGE_SN_PHONEOPERATORNAME", Delivery::Post},
    {WM_CHANGE_NEXTALARM, "WM_CHANGE_NEXTALARM", Delivery::Post},
    {WM_StopAllTimer, "WM_StopAllTimer", Delivery::SendOrPost},
    {WM_Unlock, "WM_Unlock", Delivery::Post},
    {WM_CallDialing, "WM_CallDialing", Delivery::Post},
    {WM_CHANGE_TASKSACTIVE, "WM_CHANGE_TASKSACTIVE", Delivery::Post},
    {WM_CHANGE_SN_PHONERINGER, "WM_CHANGE_SN_PHONERINGER", Delivery::Post},
    {WM_CHANGE_SN_BLUETOOTH, "WM_CHANGE_SN_BLUETOOTH", Delivery::Post},
    {WM_CHANGE_SN_WIFI, "WM_CHANGE_SN_WIFI", Delivery::Post},
    {WM_RunCaller, "WM_RunCaller", Delivery::Post},
    {WM_Redraw, "WM_Redraw", Delivery::Post},
    {WM_LastCall, "WM_LastCall", Delivery::Post},
    {WM_ChangeWallpaper, "WM_ChangeWallpaper", Delivery::Post},
    {WM_CHANGE_WALLPAPER, "WM_CHANGE_WALLPAPER", Delivery::Post},
    {WM_CHANGE_CONNECTIONSCOUNT, "WM_CHANGE_CONNECTIONSCOUNT", Delivery::Post},
    {WM_CHANGE_PONDLETITLE, "WM_CHANGE_PONDLETITLE", Delivery::Post},
    {WM_CHANGE_PONDLEALBUM, "WM_CHANGE_PONDLEALBUM", Delivery::Post},
    {WM_CHANGE_PONDLESTATUS, "WM_CHANGE_PONDLESTATUS", Delivery::Post},
    {WM_CHANGE_PONDLEVOLUME, "WM_CHANGE_PONDLEVOLUME", Delivery::Post},
    {WM_CHANGE_WEATHER, "WM_CHANGE_WEATHER", Delivery::Post},
    {WM_CHANGE_BT_MSHEADPHONE, "WM_CHANGE_BT_MSHEADPHONE", Delivery::Post},
    {WM_PlayLockSound, "WM_PlayLockSound", Delivery::Post},
    {WM_CHANGE_FLEXMAILUNREAD, "WM_CHANGE_FLEXMAILUNREAD", Delivery::Post},
    {WM_CHANGE_WLMUNREAD, "WM_CHANGE_WLMUNREAD", Delivery::Post},
    {WM_VolumeControl, "WM_VolumeControl", Delivery::SendOrPost},
    {WM_CHANGE_CALLERNUMBER, "WM_CHANGE_CALLERNUMBER", Delivery::Post},
    {WM_CHANGE_CALLERNAME, "WM_CHANGE_CALLERNAME", Delivery::Post},
    {WM_InCall, "WM_InCall", Delivery::Post},
    {WM_CallActive, "WM_CallActive", Delivery::Post},
    {WM_OutgoingCall, "WM_OutgoingCall", Delivery::Post},
    {WM_CHANGE_CALLFORWARD, "WM_CHANGE_CALLFORWARD", Delivery::Post},
    {WM_CHANGE_CELLSYSTEMCONNECTED, "WM_CHANGE_CELLSYSTEMCONNECTED", Delivery::Post},
    {WM_CHANGE_ACTIVESYNC, "WM_CHANGE_ACTIVESYNC", Delivery::Post},
    {WM_CHANGE_OWNERINFO, "WM_CHANGE_OWNERINFO", Delivery::Post},
    {WM_UPDATEAPPOINTMENT, "WM_UPDATEAPPOINTMENT", Delivery::Post},
    {WM_LockState, "WM_LockState", Delivery::Post},
    {WM_BACKLIGHT_OFF, "WM_BACKLIGHT_OFF", Delivery::Post},
    {WM_CloseOverlays, "WM_CloseOverlays", Delivery::Send},
    {WM_CHANGE_CALLERPROPNAME, "WM_CHANGE_CALLERPROPNAME", Delivery::Post},
    {WM_PowerKeyHangUp, "WM_PowerKeyHangUp", Delivery::Post},
    {WM_SetLockUp, "WM_SetLockUp", Delivery::Post},
    {WM_CHANGE_HEADPHONE, "WM_CHANGE_HEADPHONE", Delivery::Post},
    {WM_CHANGE_REMINDER, "WM_CHANGE_REMINDER", Delivery::Post},
    {WM_LOCK_PASSWORD, "WM_LOCK_PASSWORD", Delivery::Post},
    {WM_ShowNotification, "WM_ShowNotification", Delivery::Post},
    {WM_ShowMessage, "WM_ShowMessage", Delivery::Post},
    {WM_CHANGE_INCOMINGCALLERNAME, "WM_CHANGE_INCOMINGCALLERNAME", Delivery::Post},
    {WM_REPEAT_LOCK, "WM_REPEAT_LOCK", Delivery::Post},
    {WM_CallDisconnected, "WM_CallDisconnected", Delivery::Post},
    {WM_CallBusy, "WM_CallBusy", Delivery::Post},
    {WM_ShutDown, "WM_ShutDown", Delivery::SendOrPost},
    {WM_IdleCloseOverlays, "WM_IdleCloseOverlays", Delivery::Post},
    {WM_MusicRunning, "WM_MusicRunning", Delivery::Post},
    {WM_RemindAlert, "WM_RemindAlert", Delivery::Post},
};

// What the service broadcasts to every listener window (and to the lock screen), lParam 0 except
// WM_Battery's AC flag.
inline constexpr ProtocolMessage ListenerBroadcastMessages[] = {
    {WM_Battery, "WM_Battery", Delivery::Post},
    {WM_CHANGE_SIGNALSTRENGTH, "WM_CHANGE_SIGNALSTRENGTH", Delivery::Post},
    {WM_CHANGE_SN_PHONEOPERATORNAME, "WM_CHANGE_SN_PHONEOPERATORNAME", Delivery::Post},
    {WM_CHANGE_SN_PHONERINGER, "WM_CHANGE_SN_PHONERINGER", Delivery::Post},
    {WM_CHANGE_SN_BLUETOOTH, "WM_CHANGE_SN_BLUETOOTH", Delivery::Post},
    {WM_CHANGE_SN_WIFI, "WM_CHANGE_SN_WIFI", Delivery::Post},
    {WM_CHANGE_CONNECTIONSCOUNT, "WM_CHANGE_CONNECTIONSCOUNT", Delivery::Post},
    {WM_CHANGE_BT_MSHEADPHONE, "WM_CHANGE_BT_MSHEADPHONE", Delivery::Post},
    {WM_CHANGE_CELLSYSTEMCONNECTED, "WM_CHANGE_CELLSYSTEMCONNECTED", Delivery::Post},
    {WM_CHANGE_HEADPHONE, "WM_CHANGE_HEADPHONE", Delivery::Post},
};

// The settings and browser windows' own numbers, besides the listener broadcast.
inline constexpr ProtocolMessage SettingsWindowMessages[] = {
    {WM_LockSoundChanged, "WM_LockSoundChanged", Delivery::Post},
    {WM_UnlockSoundChanged, "WM_UnlockSoundChanged", Delivery::Post},
    {WM_WallpaperChanged, "WM_WallpaperChanged", Delivery::Post},
    {WM_WallpaperLChanged, "WM_WallpaperLChanged", Delivery::Post},
    {WM_UnlockRunEXEChanged, "WM_UnlockRunEXEChanged", Delivery::Post},
    {WM_AddException, "WM_AddException", Delivery::Post},
    {WM_RemindSoundChanged, "WM_RemindSoundChanged", Delivery::Post},
    {WM_ThemeChosen, "WM_ThemeChosen", Delivery::Post},
};

inline constexpr ProtocolMessage BrowserWindowMessages[] = {
    {WM_GSensorChanged, "WM_GSensorChanged", Delivery::Post},
    {WM_BrowseRequest, "WM_BrowseRequest", Delivery::Post},
};

inline constexpr ProtocolMessage PhoneDialWindowMessages[] = {
    {WM_PhoneDialKey, "WM_PhoneDialKey", Delivery::Post},
    {WM_PhoneCallHistory, "WM_PhoneCallHistory", Delivery::Post},
};
