// The Windows Mobile shell's calls that the programs make: full-screen mode, special folders,
// shell notifications, sounds, the notification LEDs (the last one is the vibrator), error texts,
// and the small initialisation calls. The shell itself (its task bar, start menu, notification
// bubble and desktop) lives in phoned.
#pragma once

#include <cstdarg>

#include "platform/base/types.h"
#include "platform/imaging/com.h"

// SHFullScreen states.
#define SHFS_SHOWTASKBAR 0x0001u
#define SHFS_HIDETASKBAR 0x0002u
#define SHFS_SHOWSIPBUTTON 0x0004u
#define SHFS_HIDESIPBUTTON 0x0008u
#define SHFS_SHOWSTARTICON 0x0010u
#define SHFS_HIDESTARTICON 0x0020u
// Hides or shows the shell's task bar (and records the input-panel button and start icon).
// The work area stays below the task bar either way. FALSE for an invalid window.
BOOL SHFullScreen(HWND window, DWORD state);

// Special folders.
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_STARTUP 0x0007
#define CSIDL_WINDOWS 0x0024
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
// The folder's device path ("\Program Files", ...) into `path` (MAX_PATH characters); with
// `create` the folder is made when it is missing.
BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (either case) to a class id.
HRESULT CLSIDFromString(LPCWSTR text, CLSID* clsid);

// Shell notifications.
typedef enum { SHNP_INFORM = 0x1B1, SHNP_ICONIC = 0 } SHNP;
#define SHNF_FORCEMESSAGE 0x00000008u
#define SHNF_DISPLAYON 0x00000010u
#define SHNF_SILENT 0x00000020u
// SHNotificationUpdate: which members of the new data count.
#define SHNUM_PRIORITY 0x0001u
#define SHNUM_DURATION 0x0002u
#define SHNUM_HTML 0x0008u
#define SHNUM_TITLE 0x0010u
#define SHNUM_FLAGS 0x0200u

struct SHNOTIFICATIONDATA {
  DWORD cbStruct;
  DWORD dwID;  // with clsid, names the notification
  SHNP npPriority;
  DWORD csDuration;  // seconds the bubble shows
  HICON hicon;
  DWORD grfFlags;  // SHNF_*
  CLSID clsid;
  HWND hwndSink;  // told of the user's answers
  LPCWSTR pszHTML;
  LPCWSTR pszTitle;
  LPARAM lParam;
};
// ERROR_SUCCESS, ERROR_ALREADY_EXISTS (that class and id are shown), ERROR_NOT_FOUND (no such
// notification) or ERROR_INVALID_PARAMETER. The shell lists each notification under HKLM
// "System\State\Shell\Notifications\{class}\<id>".
LRESULT SHNotificationAdd(const SHNOTIFICATIONDATA* data);
LRESULT SHNotificationUpdate(DWORD update_mask, const SHNOTIFICATIONDATA* data);
LRESULT SHNotificationRemove(const CLSID* clsid, DWORD id);

// The numbers that can always be called (the device profile's; "112" and "911" unless it says
// otherwise), each ended by a zero, then an empty one. E_INVALIDARG when `list` is null or its
// `chars` are too few; E_FAIL without a device.
HRESULT SHGetEmergencyCallList(LPWSTR list, UINT chars);

// The soft-key bar ("menu_worker") that the window owns; null for none.
HWND SHFindMenuBar(HWND window);

// Sounds. A file is a wave file of the device.
#define SND_SYNC 0x0000u
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
#define SND_NOSTOP 0x0010u
#define SND_FILENAME 0x00020000u
// Plays the file (null: stops what plays). FALSE when there is no such file, or with SND_NOSTOP
// while another sound still plays. Returns at once, also with SND_SYNC.
BOOL sndPlaySound(LPCWSTR path, UINT flags);
BOOL PlaySound(LPCWSTR sound, HMODULE module, DWORD flags);  // SND_FILENAME only
BOOL MessageBeep(UINT type);                                 // MB_OK (0), MB_ICON* types

// The notification LED driver.
#define NLED_COUNT_INFO_ID 0
#define NLED_SETTINGS_INFO_ID 2
struct NLED_COUNT_INFO {
  UINT cLeds;
};
struct NLED_SETTINGS_INFO {
  UINT LedNum;
  INT OffOnBlink;  // 0 off, 1 on, 2 blink
  LONG TotalCycleTime;
  LONG OnTime;
  LONG OffTime;
  INT MetaCycleOn;
  INT MetaCycleOff;
};
BOOL NLedGetDeviceInfo(INT id, LPVOID output);
BOOL NLedSetDevice(INT id, LPVOID input);

// FormatMessage.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
// Only FROM_SYSTEM texts of error codes. With ALLOCATE_BUFFER `buffer` receives a LocalAlloc'ed
// text (free it with LocalFree), else it is the output of `size` characters. Returns the length.
DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPWSTR buffer,
                    DWORD size, va_list* arguments);

// Folder change notifications: after an item of the watched folder is created, deleted or
// renamed, by any program, WM_FILECHANGEINFO reaches the window (lParam 0; a burst of changes
// within 100 ms gives one message). Only the folder itself is watched, not its sub-folders.
#define WM_FILECHANGEINFO 0x8101u
#define SHCNE_RENAMEITEM 0x00000001u
#define SHCNE_CREATE 0x00000002u
#define SHCNE_DELETE 0x00000004u
#define SHCNE_MKDIR 0x00000008u
#define SHCNE_RMDIR 0x00000010u
struct SHCHANGENOTIFYENTRY {
  DWORD dwEventMask;  // SHCNE_*
  LPWSTR pszWatchDir;
  BOOL fRecursive;
};
// FALSE for a folder that does not exist or cannot be watched.
BOOL SHChangeNotifyRegister(HWND window, SHCHANGENOTIFYENTRY* entry);
// Ends every watch of the window.
BOOL SHChangeNotifyDeregister(HWND window);

// The shell's own sound calls (aygshell.dll, resolved by name): a sound file opened, played
// without waiting and closed; SndStop ends what the process plays.
typedef HANDLE HSOUND;
typedef enum { SND_SCOPE_PROCESS = 0x1 } SND_SCOPE;
HRESULT SndOpen(LPCWSTR path, HSOUND* sound);
HRESULT SndPlayAsync(HSOUND sound, DWORD flags);
HRESULT SndClose(HSOUND sound);
HRESULT SndStop(SND_SCOPE scope, HSOUND sound);

void InitCommonControls();
BOOL ImmDisableIME(DWORD thread_id);
// The key an input method took (VK_PROCESSKEY); the device has no input method: 0.
UINT ImmGetVirtualKey(HWND window);
