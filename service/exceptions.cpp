/*
 * Answers what the service needs to know about its surroundings: whether an excepted program or a
 * music player runs, how the battery stands and where the companion programs are installed. Most
 * results are kept in the shared Programs and Power state, and the music answer is also posted to
 * the lock screen. The two program checks walk the top-level windows with EnumWindows, passing a
 * small struct through the callback's context, and turn each window into its program's file name.
 * A program without such a window is therefore not noticed.
 */
#include "service/exceptions.h"

#include "common/log.h"
#include "service/power_api.h"
#include "service/power_thread.h"
#include "service/registry_values.h"
#include "service/settings.h"
#include "service/window_proc.h"
#include "common/protocol.h"
#include "platform/kernel/process.h"

ProgramsState Programs;

// An empty path is answered without asking the system. A folder counts as existing too.
bool FileExists(const WCHAR* path) {
  return path[0] != 0 && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

// Compares just the last four characters, ignoring case: "A.JPG" passes, while "a.jpeg" fails
// because its tail is "jpeg".
bool IsPictureFileName(const WCHAR* path) {
  size_t length = wcslen(path);
  if (length < 4) return false;
  const WCHAR* tail = path + length - 4;
  return _wcsicmp(tail, u".jpg") == 0 || _wcsicmp(tail, u".png") == 0 ||
         _wcsicmp(tail, u".bmp") == 0 || _wcsicmp(tail, u".gif") == 0;
}

DWORD MinutesNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME file_time;
  SystemTimeToFileTime(&now, &file_time);
  ULONGLONG ticks = (ULONGLONG(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
  // A FILETIME counts 100 ns steps, and 600,000,000 of them make a minute. The minutes since 1601
  // fit easily in a DWORD. They follow local time, so differences jump when the clock or time zone
  // changes.
  return DWORD(ticks / 600000000ull);
}

void ReadBatteryState() {
  BYTE percent = 0;
  BYTE on_ac = 0;
  // A failed read keeps the last known values.
  if (!ReadPowerStatus(&percent, &on_ac)) return;
  Power.BatteryPercent = percent;
  Power.OnAC = on_ac;
}

void LocatePrograms() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileName(nullptr, path, MAX_PATH);
  // Cuts the path after its last backslash and keeps the backslash, so file names can be appended
  // directly. LocatePrograms then tries three places for the player, each overwriting PondlePath.
  WCHAR* slash = wcsrchr(path, u'\\');
  if (slash)
    slash[1] = 0;
  else
    path[0] = 0;
  wcscpy(Programs.ProgramFolder, path);
  _snwprintf(Programs.LockScreenPath, MAX_PATH, u"%svarnel.exe", Programs.ProgramFolder);
  _snwprintf(Programs.PondlePath, MAX_PATH, u"%spondle.exe", Programs.ProgramFolder);
  if (FileExists(Programs.PondlePath)) return;
  // The player's own folder beside ours, as its installer names it: our folder's last two
  // characters (its last letter and the backslash) replaced by "P".
  size_t length = wcslen(Programs.ProgramFolder);
  // From `\Apps\V\` this makes `\Apps\P\pondle.exe`. The length check keeps the index from going
  // below zero.
  if (length >= 2) {
    WCHAR folder[MAX_PATH];
    wcscpy(folder, Programs.ProgramFolder);
    folder[length - 2] = 0;
    _snwprintf(Programs.PondlePath, MAX_PATH, u"%sP\\pondle.exe", folder);
  }
  if (FileExists(Programs.PondlePath)) return;
  // The last resort is the list of installed programs. If it yields nothing, PondlePath keeps the
  // previous guess, so a filled path does not prove that the file exists.
  HKEY installs = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Security\\AppInstall", 0, KEY_READ, &installs) !=
      ERROR_SUCCESS)
    return;
  WCHAR name[MAX_PATH];
  for (DWORD index = 0;; ++index) {
    // Reset on every turn, because the call replaces the buffer size with the length of the name
    // it returned.
    DWORD chars = MAX_PATH;
    if (RegEnumKeyEx(installs, index, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    if (!WcsStartsWith(name, u"Tolvane Pondle") && !WcsStartsWith(name, u"Tolvane_Pondle"))
      continue;
    HKEY app = nullptr;
    WCHAR dir[MAX_PATH];
    if (RegOpenKeyEx(installs, name, 0, KEY_READ, &app) == ERROR_SUCCESS) {
      if (QueryText(app, u"InstallDir", dir, MAX_PATH))
        _snwprintf(Programs.PondlePath, MAX_PATH, u"%s\\pondle.exe", dir);
      RegCloseKey(app);
    }
    // The first matching entry ends the search, even if its folder could not be read.
    break;
  }
  RegCloseKey(installs);
}

bool SamsungSensorProbe() {
  // Whether the log is on has nothing to do with the sensor.
  return ValueExists(HKEY_LOCAL_MACHINE, u"System\\State\\SAMSUNG\\ProxSensor", u"IsStart");
}

namespace {

constexpr const WCHAR* MusicPlayers[] = {u"wmplayer.exe",    u"player.exe",       u"mortplayer.exe",
                                         u"pocketmusic.exe", u"pocketplayer.exe", u"nitrogen.exe"};
constexpr DWORD AudioManagerPlaying = 4;

// The file name of the program that owns a top-level window; empty for a child window or a
// program whose name cannot be read.
void TopLevelModuleName(HWND window, WCHAR* name, DWORD* process) {
  name[0] = 0;
  *process = 0;
  // GetParent also returns the owner of an owned window, so owned dialogs are passed over as well.
  if (GetParent(window)) return;
  GetWindowThreadProcessId(window, process);
  WCHAR path[MAX_PATH] = {};
  // The process id is passed in place of a module handle to ask for that program's path rather
  // than our own.
  if (!*process ||
      !GetModuleFileName(reinterpret_cast<HMODULE>(UINT_PTR(*process)), path, MAX_PATH))
    return;
  const WCHAR* slash = wcsrchr(path, u'\\');
  wcscpy(name, slash ? slash + 1 : path);
}

struct ExceptionWalk {
  DWORD ForegroundProcess;
  bool Found;
};

// Returning TRUE moves on to the next window; FALSE ends the walk once a match is found.
BOOL CheckExceptionWindow(HWND window, LPARAM context) {
  ExceptionWalk& walk = *reinterpret_cast<ExceptionWalk*>(context);
  WCHAR name[MAX_PATH];
  DWORD process = 0;
  TopLevelModuleName(window, name, &process);
  if (!name[0]) return TRUE;
  for (const WCHAR* exception : Settings.Exceptions) {
    // Unused slots are skipped. Only the file name is compared, so the program matches from
    // whatever folder it runs.
    if (!exception[0] || _wcsicmp(name, exception) != 0) continue;
    if (Settings.ExceptionEXEisFG == 0) {
      // With ExceptionEXEisFG at 0 any top-level window of the program is enough. Otherwise its
      // process must own the foreground window; comparing processes lets another window of the
      // same program match.
      DebugLog(u"%s is running", name);
    } else if (process == walk.ForegroundProcess) {
      DebugLog(u"%s is running FG", name);
    } else {
      continue;
    }
    walk.Found = true;
    return FALSE;
  }
  return TRUE;
}

// Reads ten slots, so first + 9 must be a valid index. The two calls in ExceptionIsRunning cover
// the table exactly when it has 20 slots.
void LogExceptionNames(int first) {
  const auto& e = Settings.Exceptions;
  DebugLog(u"Check if running %s,%s,%s,%s,%s,%s,%s,%s,%s,%s", e[first], e[first + 1], e[first + 2],
           e[first + 3], e[first + 4], e[first + 5], e[first + 6], e[first + 7], e[first + 8],
           e[first + 9]);
}

struct MusicWalk {
  DWORD Status3D;  // the audio managers' "status", 0 when missing
  DWORD Status2D;
  bool Found;
};

BOOL CheckMusicWindow(HWND window, LPARAM context) {
  MusicWalk& walk = *reinterpret_cast<MusicWalk*>(context);
  WCHAR name[MAX_PATH];
  DWORD process = 0;
  TopLevelModuleName(window, name, &process);
  if (!name[0]) return TRUE;
  // An audio manager counts only while its status says it is playing; the listed players count as
  // soon as they have a window. An idle manager falls through to the player list, is not in it,
  // and the walk goes on.
  if (_wcsicmp(name, u"audiomanager_eng.exe") == 0 && walk.Status3D == AudioManagerPlaying) {
    DebugLog(u"AudioManager 3D is running");
  } else if (_wcsicmp(name, u"audiomanager.exe") == 0 && walk.Status2D == AudioManagerPlaying) {
    DebugLog(u"AudioManager 2D is running");
  } else {
    bool player = false;
    for (const WCHAR* known : MusicPlayers) player = player || _wcsicmp(name, known) == 0;
    if (!player) return TRUE;
    DebugLog(u"%s is running", name);
  }
  walk.Found = true;
  return FALSE;
}

bool PlayerWindowRuns() {
  // Both statuses are read once before the walk, so every window is judged by the same values.
  MusicWalk walk{0, 0, false};
  ReadDwordValue(HKEY_LOCAL_MACHINE, u"Software\\HTC\\AudioManager_Eng\\information", u"status",
                 &walk.Status3D);
  ReadDwordValue(HKEY_LOCAL_MACHINE, u"Software\\HTC\\AudioManager\\information", u"status",
                 &walk.Status2D);
  EnumWindows(CheckMusicWindow, reinterpret_cast<LPARAM>(&walk));
  if (!walk.Found) DebugLog(u"No Music is running");
  return walk.Found;
}

}  // namespace

bool ExceptionIsRunning() {
  DebugLog(u"ExceptionIsRunning ? %d", GetTickCount());
  LogExceptionNames(0);
  LogExceptionNames(ExceptionSlotCount / 2);
  ExceptionWalk walk{0, false};
  // Without a foreground window the id stays 0. That matches nothing, because TopLevelModuleName
  // gives no name for process 0.
  if (HWND front = GetForegroundWindow()) GetWindowThreadProcessId(front, &walk.ForegroundProcess);
  EnumWindows(CheckExceptionWindow, reinterpret_cast<LPARAM>(&walk));
  Programs.ExceptionRunning = walk.Found ? 1 : 0;
  DebugLog(u"ExceptionIsRunning End %d", GetTickCount());
  return walk.Found;
}

bool MusicIsRunningNew() {
  DebugLog(u"MusicIsRunningNew ? %d", GetTickCount());
  // The player's own flag is tried first and spares the window walk.
  bool running = Service.PondlePlaying;
  if (running)
    DebugLog(u"Pondle is playing");
  else
    running = PlayerWindowRuns();
  Programs.MusicRunning = running ? 1 : 0;
  // Posted on every call, even when the answer has not changed.
  PostToLockScreen(WM_MusicRunning, running ? 1 : 0);
  Programs.LastMusicTestTick = GetTickCount();
  DebugLog(u"MusicIsRunningNew End %d", running ? 1 : 0);
  return running;
}

// Blocks the calling thread for `ms`, because the motor is driven as a notification LED that stays
// on until it is switched off.
void Vibrate(DWORD ms) {
  // Copied once, so the same LED is switched off even if the setting changes during the sleep.
  const UINT led = Settings.VibrationLED;
  if (led == NoVibrationLed) return;
  DebugLog(u"Vibrate %d(%d)", ms, led);
  NLED_SETTINGS_INFO settings{};
  settings.LedNum = led;
  settings.OffOnBlink = 1;
  if (!NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings)) return;
  Sleep(ms);
  settings.OffOnBlink = 0;
  NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings);
}
