// Every request between a program's platform library and phoned, in one place.
//
// A frame is a FrameHeader and `size` payload bytes (encoded with ipc::Writer). A request with
// kWantsReply gets exactly one reply frame with the same `seq`; phoned may send the reply late (a
// SendMessage waits for the receiving program). Events travel from phoned to a program unasked.
// Each block lists a family: the request, its fields, and its reply ("-" = no reply).
#pragma once

#include <cstdint>

namespace ipc {

struct FrameHeader {
  uint32_t size;   // payload bytes
  uint16_t type;   // a Request or an Event
  uint16_t flags;  // kWantsReply, kIsReply, kIsEvent
  uint32_t seq;    // matches a reply to its request
};

constexpr uint16_t kWantsReply = 1;
constexpr uint16_t kIsReply = 2;
constexpr uint16_t kIsEvent = 4;
constexpr uint32_t kMaxFrame = 64u << 20;  // a larger frame is a protocol error

enum class Request : uint16_t {
  // ---- connection (phone/phoned/server.cpp)
  Hello = 1,     // u32 host pid, wstr device path of the program, wstr command line
                 //   -> u32 device process id, u32 parent device process id
  Ping = 2,      // -> (empty)
  Halt = 3,      // (from the phone command) ends every program, then phoned -> (empty)
  TraceLine = 4, // str ev, str JSON members without braces (e.g. "\"text\":\"x\"") -> (empty)
  // The clock requests answer ERROR_INVALID_PARAMETER outside the limits of device_clock.h.
  ClockSet = 5,      // i64 UTC ms since 1970: the wall clock now reads this -> u32 error
  ClockAdvance = 6,  // u64 ms: device time moves forward (also in stepped mode) -> u32 error
  ClockSpeed = 7,    // u32 speed in thousandths of real time -> u32 error
  Reset = 8,         // u32 EWX_* flags (EWX_REBOOT): the soft reset: every program ends, the
                     //   device boots again with its registry and files -> u32 error, sent before

  // ---- processes (phone/phoned/process.cpp): 100..
  CreateProcess = 100,     // wstr device path of the program, wstr command line, u32 show command
                           //   -> u32 error (0 = started), u32 process id
  TerminateProcess = 101,  // u32 process id, u32 exit code -> u32 error
  ProcessInfo = 102,       // u32 process id -> u32 error, wstr device path of the program
  ProcessState = 103,      // u32 process id -> u32 running (1/0), u32 exit code
  // ---- registry (phone/phoned/registry.cpp): 200..
  // "key" = u64 key id (1 HKEY_CURRENT_USER, 2 HKEY_LOCAL_MACHINE, else one RegOpen gave);
  // "error" = u32 Win32 error; "value" = u32 type, bytes data; "path" = wstr key path ('\'-separated).
  RegOpen = 200,         // key, path, u8 create -> error, key, u32 REG_CREATED_NEW_KEY/OPENED_EXISTING
  RegQueryValue = 201,   // key, wstr value name -> error, value
  RegSetValue = 202,     // key, wstr value name, value -> error
  RegDeleteValue = 203,  // key, wstr value name -> error
  RegDeleteKey = 204,    // key, path (not empty; with all its subkeys) -> error
  RegEnumKey = 205,      // key, u32 index -> error, wstr name
  RegEnumValue = 206,    // key, u32 index -> error, wstr name, value
  RegNotifyOpen = 207,   // key, path, wstr value name, u8 to a window, u32 hwnd, u32 message,
                         //   u32 user data, u64 token (echoed in RegistryChanged), u8 has condition,
                         //   u32 comparison, u32 mask, u32 target -> error, u32 notification id
  RegNotifyBatch = 208,  // u32 notification id, u32 idle ms, u32 max ms -> error
  RegNotifyClose = 209,  // u32 notification id -> error
  // ---- windows, queues, messages (phone/phoned/window.cpp): 300..
  // "rect" = i32 left, top, right, bottom; "msg" = u32 hwnd, u32 message, u64 wParam, i64 lParam;
  // "msgs" = u32 count, then count msg: messages phoned hands back for the caller's own windows, to
  // be sent on return in that order (those for other programs travel as WindowSent events).
  WindowRegisterMessage = 300,  // wstr name -> u32 message number (0xC000..)
  WindowCreate = 301,      // u32 thread, wstr class, wstr title, u32 style, u32 ex style, u32 parent,
                           //   i32 x, y, width, height, i64 id -> u32 hwnd (0: parent invalid)
  WindowDestroy = 302,     // u32 hwnd -> msgs
  WindowShow = 303,        // u32 hwnd, i32 show command -> u32 was visible, msgs
  WindowSetPos = 304,      // u32 hwnd, i64 insert after (or HWND_TOP..), i32 x, y, width, height,
                           //   u32 SWP flags -> u32 ok, msgs
  WindowInfo = 305,        // u32 hwnd -> u32 ok, u32 pid, u32 thread, wstr class, wstr title,
                           //   u32 style, u32 ex style, u32 parent, rect (screen), u32 visible
                           //   (with its parents), i64 id, i64 user data, u32 subclassed
  WindowSetLong = 306,     // u32 hwnd, i32 GWL index, i64 value -> u32 ok, i64 old value, msgs
  WindowSetText = 307,     // u32 hwnd, wstr title -> u32 ok
  WindowFind = 308,        // u8 has class, wstr class, u8 has title, wstr title -> u32 hwnd
  WindowList = 309,        // u32 parent (0: the top-level windows) -> u32 count, u32 hwnd... (top first)
  WindowActivate = 310,    // u32 hwnd (0: nothing), u32 ActivateHow, u32 calling thread
                           //   -> u32 ok, u32 previous window, msgs
  WindowState = 311,       // -> u32 foreground, u32 focus, u32 desktop
  WindowPost = 312,        // msg, u32 sending thread -> u32 ok (0: no such window)
  WindowSend = 313,        // u32 token, msg, u32 sending thread, u8 to the owner past a subclass
                           //   -> - (the answer comes as a WindowSendDone event with the token)
  WindowSendReply = 314,   // u32 send id, i64 result -> -
  WindowSubclass = 315,    // u32 hwnd, u32 thread, u8 on -> u32 ok, u32 error
  WindowFromPoint = 316,   // i32 x, y -> u32 hwnd
  WindowBoxOpen = 317,     // u32 hwnd, wstr caption, wstr text, u32 count, then count (wstr button
                           //   text, u32 its answer IDOK..) -> (empty)
  WindowBoxList = 318,     // (from the phone command) -> str JSON array of the open boxes
  WindowBoxAnswer = 319,   // (from the phone command) wstr button text -> u32 ok
  WindowTable = 320,       // (from the phone command) -> str JSON array of the windows, top first
  // ---- named kernel objects (phone/phoned/named.cpp): 400..
  NamedOpen = 400,    // u8 kind (1 event, 2 mutex), u8 manual reset, u8 initially signalled, wstr name
                      //   -> u32 id (0: the name belongs to the other kind), u8 existed, u8 signalled
  NamedSignal = 401,  // u32 id, u8 op (1 set, 2 reset, 3 pulse) -> (empty), after telling every holder
  NamedClose = 402,   // u32 id -: this program's last handle to it is closed
  // ---- display, input, power, shell: 500..
  // display (phone/phoned/display.cpp): the panel itself is shared memory (platform/display/panel.h)
  DisplayCompose = 500,  // composes the shown windows' stores into the panel by z-order -> (empty)
  DisplayPower = 501,    // u8 on: the display power escape -> (empty)
  DisplayRotate = 502,   // u32 orientation code (0, 1, 2, 4) -> u32 ok
  DisplayStore = 503,    // u32 hwnd: its backing store (made or resized to the window)
                         //   -> u32 ok, str file name in the device folder
  DisplayDirect = 504,   // u32 hwnd: the window's program writes the panel itself (raw frame
                         //   buffer, DirectDraw); its store is not composed -> (empty)
  DisplayLoseSurfaces = 505,  // (tests) every DirectDraw surface is lost -> (empty)
  DisplayKeys = 506,     // u8 take: the program takes (AllKeys, GXOpenInput) or gives back all
                         //   hardware keys -> u32 ok
  // input (phone/phoned/input.cpp): keys pass the low-level keyboard hooks, then go to the focus
  // window; pen events go to the window under the pen (or the capture); each resets the idle timer
  InputKey = 520,        // (from the phone command) u32 virtual key, u32 hold ms: down now, up
                         //   after the hold, with auto-repeat downs while held -> (empty)
  InputKeyEvent = 521,   // keybd_event: u32 virtual key, u32 KEYEVENTF_* flags -> -
  InputPen = 522,        // (from the phone command) u32 count >= 2, then count (i32 x, i32 y,
                         //   u32 ms after the first): down, moves, up -> (empty)
  InputHookInstall = 523,  // u32 hook id (the program's own), u32 thread that runs it -> u32 ok
  InputHookRemove = 524,   // u32 hook id -> (empty)
  InputHookDone = 525,     // u32 call id, u8 CallNextHookEx was called, i64 result -> -
  InputCapture = 526,      // u8 op (0 get, 1 set, 2 release), u32 hwnd, u32 calling thread
                           //   -> u32 the capture before the call
  InputTraceHidden = 527,  // u8 hidden: keys and pen positions stay out of the trace while any
                           //   program asks so -> -
  // power (phone/phoned/power.cpp)
  PowerButton = 560,         // (from the phone command) the power button -> (empty)
  PowerTimeouts = 561,       // (from the phone command) u32 display-off ms (0 never), u8 has
                             //   backlight, u32 backlight-off ms: for this boot -> (empty)
  PowerBattery = 562,        // (from the phone command) u32 percent, u8 AC (0 off, 1 on, 2 as it
                             //   was) -> (empty)
  PowerIdleReset = 563,      // SystemIdleTimerReset -> -
  PowerSetState = 564,       // wstr state name (empty: by flags), u32 POWER_STATE_* flags
                             //   -> u32 error
  PowerPolicy = 565,         // u32 PPN_* message, u32 data -> u32 ok
  PowerStatus = 566,         // -> u8 AC line status, u8 battery flag, u8 percent, u32 battery
                             //   life time, u32 full life time
  PowerNotifyStart = 567,    // u32 request id (the program's own), u32 PBT_* flags -> u32 ok
  PowerNotifyStop = 568,     // u32 request id -> (empty)
  PowerState = 569,          // (from the phone command) -> str JSON of the power manager's state
  // shell (phone/phoned/shell.cpp): the shell's windows, full-screen mode, notifications, sounds
  // and the notification LEDs. "note" = wstr class "{8-4-4-4-12}" (upper case), u32 id,
  // u32 priority, u32 duration s, u32 SHNF_* flags, u32 sink hwnd, i64 lParam, wstr title, wstr HTML
  ShellFullScreen = 580,     // u32 hwnd, u32 SHFS_* state -> u32 ok
  ShellWorkArea = 581,       // -> rect: the screen below the shell's task bar
  ShellSound = 582,          // u8 SoundKind, wstr device path, u32 SND_* flags or beep type,
                             //   u32 the file's length in ms (0 unknown) -> u32 played
  ShellLedCount = 583,       // -> u32 number of LEDs (the last one is the vibrator)
  ShellLed = 584,            // u32 LED index, i32 0 off, 1 on, 2 blink -> u32 ok
  ShellNoteAdd = 585,        // note -> u32 error
  ShellNoteUpdate = 586,     // u32 SHNUM_* mask, note -> u32 error
  ShellNoteRemove = 587,     // wstr class, u32 id -> u32 error
  ShellNoteList = 588,       // (from the phone command) -> str JSON array of the notifications
  // ---- telephony and the phone's data: 700..
};

enum class Event : uint16_t {
  // ---- connection
  Quit = 1,  // phoned is halting: the program ends at once
  // ---- processes: 100..
  ProcessExited = 100,  // u32 process id, u32 exit code: to every program, so process handles fire
  // ---- registry: 200..
  RegistryChanged = 200,  // u64 token, u32 user data, u8 exists, value: a callback notification fired
  // ---- windows: 300..
  WindowPosted = 300,      // msg: a message posted to a window this program owns or subclasses
  WindowSent = 301,        // u32 send id (0: nobody waits), msg, u8 to the owner past a subclass:
                           //   run it and answer with WindowSendReply
  WindowSendDone = 302,    // u32 token, i64 result (0 when the window or its program is gone)
  WindowSubclassed = 303,  // u32 hwnd, u8 on: another program subclassed a window of this one
  // ---- named kernel objects: 400..
  NamedChanged = 400,  // u32 id, u8 op (1 set, 2 reset, 3 pulse): to every program holding it
  // ---- display, input, power, shell: 500..
  InputHookCall = 520,   // u32 call id, u32 hook id, u32 WM_KEYDOWN/WM_KEYUP, u32 virtual key,
                         //   u32 scan code, u32 LLKHF_* flags, u32 time: run the hook, answer
                         //   with InputHookDone
  PowerNotify = 560,     // u32 request id, bytes POWER_BROADCAST message: for that queue
};

// ShellSound: what is played.
enum class SoundKind : uint8_t {
  File = 0,  // a wave file of the device
  Stop = 1,  // whatever plays stops
  Beep = 2,  // MessageBeep of a type
};

// WindowActivate: what the window becomes.
enum class ActivateHow : uint32_t {
  Foreground = 0,  // SetForegroundWindow: brought to the top and activated
  Active = 1,      // SetActiveWindow
  Focus = 2,       // SetFocus: activates its top-level window too
  Top = 3,         // BringWindowToTop
};

constexpr const char* kSocketName = "phoned.sock";
constexpr const char* kLockName = "phoned.lock";

}  // namespace ipc
