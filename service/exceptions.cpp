#include "service/exceptions.h"

#include "common/log.h"
#include "service/power_api.h"
#include "service/power_thread.h"
#include "service/registry_values.h"
#include "service/settings.h"
#include "platform/kernel/process.h"

ProgramsState Programs;

bool FileExists(const WCHAR* path) {
  return path[0] != 0 && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsPictureFileName(const WCHAR* path) {
  size_t length = wcslen(path);
  if (length < 4) return false;
  const WCHAR* tail = path + length - 4;
  return _wcsicmp(tail, u".jpg") == 0 || _wcsicmp(tail, u".png") == 0 || _wcsicmp(tail, u".bmp") == 0 ||
         _wcsicmp(tail, u".gif") == 0;
}

DWORD MinutesNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME file_time;
  SystemTimeToFileTime(&now, &file_time);
  ULONGLONG ticks = (ULONGLONG(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
  return DWORD(ticks / 600000000ull);
}

void ReadBatteryState() {
  BYTE percent = 0;
  BYTE on_ac = 0;
  if (!ReadPowerStatus(&percent, &on_ac)) return;
  Power.BatteryPercent = percent;
  Power.OnAC = on_ac;
}

void LocatePrograms() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileName(nullptr, path, MAX_PATH);
  WCHAR* slash = wcsrchr(path, u'\\');
  if (slash) slash[1] = 0;
  else path[0] = 0;
  wcscpy(Programs.ProgramFolder, path);
  _snwprintf(Programs.LockScreenPath, MAX_PATH, u"%svarnel.exe", Programs.ProgramFolder);
  _snwprintf(Programs.PondlePath, MAX_PATH, u"%spondle.exe", Programs.ProgramFolder);
  if (FileExists(Programs.PondlePath)) return;
  // The player's own folder beside ours, as its installer names it: our folder's last two
  // characters (its last letter and the backslash) replaced by "P".
  size_t length = wcslen(Programs.ProgramFolder);
  if (length >= 2) {
    WCHAR folder[MAX_PATH];
    wcscpy(folder, Programs.ProgramFolder);
    folder[length - 2] = 0;
    _snwprintf(Programs.PondlePath, MAX_PATH, u"%sP\\pondle.exe", folder);
  }
  if (FileExists(Programs.PondlePath)) return;
  HKEY installs = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Security\\AppInstall", 0, KEY_READ, &installs) != ERROR_SUCCESS) return;
  WCHAR name[MAX_PATH];
  for (DWORD index = 0;; ++index) {
    DWORD chars = MAX_PATH;
    if (RegEnumKeyEx(installs, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (!WcsStartsWith(name, u"Tolvane Pondle") && !WcsStartsWith(name, u"Tolvane_Pondle")) continue;
    HKEY app = nullptr;
    WCHAR dir[MAX_PATH];
    if (RegOpenKeyEx(installs, name, 0, KEY_READ, &app) == ERROR_SUCCESS) {
      if (QueryText(app, u"InstallDir", dir, MAX_PATH)) _snwprintf(Programs.PondlePath, MAX_PATH, u"%s\\pondle.exe", dir);
      RegCloseKey(app);
    }
    break;
  }
  RegCloseKey(installs);
}

bool SamsungSensorProbe() {
  if (!g_Log.debugOn) return false;
  return ValueExists(HKEY_LOCAL_MACHINE, u"System\\State\\SAMSUNG\\ProxSensor", u"IsStart");
}

// Stand-in: no exception program counts as running until the window walks are built.
bool ExceptionIsRunning() { return false; }

// Stand-in: no music player counts as running until the window walks are built.
bool MusicIsRunning() { return false; }

// Stand-in: only the moment of the test is kept until the window walks are built.
void TestMusicPlayer() { Programs.LastMusicTestTick = GetTickCount(); }

void Vibrate(DWORD ms) {
  NLED_SETTINGS_INFO led{};
  led.LedNum = Settings.VibrationLED;
  led.OffOnBlink = 1;
  if (!NLedSetDevice(NLED_SETTINGS_INFO_ID, &led)) return;
  Sleep(ms);
  led.OffOnBlink = 0;
  NLedSetDevice(NLED_SETTINGS_INFO_ID, &led);
}
