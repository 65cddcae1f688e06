// Exception programs, music players and the service's small routines: the file and picture-name
// tests, the clock in minutes, the battery read, locating the lock-screen and Pondle programs,
// vibration. The window walks that find exception programs and players come later; until then
// no exception program and no player counts as running.
#pragma once

#include "platform/platform.h"

// Where the programs are, and when a music player was last looked for.
struct ProgramsState {
  WCHAR ProgramFolder[MAX_PATH] = {};   // with its trailing backslash
  WCHAR LockScreenPath[MAX_PATH] = {};  // "<program folder>\varnel.exe"
  WCHAR PondlePath[MAX_PATH] = {};
  DWORD LastMusicTestTick = 0;
};
extern ProgramsState Programs;

bool FileExists(const WCHAR* path);
// ".bmp", ".jpg", ".png" or ".gif" at the end, case ignored; a shorter name is no picture.
bool IsPictureFileName(const WCHAR* path);
// Local time in minutes since 1601.
DWORD MinutesNow();
// Battery percent and the AC flag from GetSystemPowerStatusEx.
void ReadBatteryState();
// The program folder, "<folder>\varnel.exe" and the Pondle player's path.
void LocatePrograms();
// HKLM System\State\SAMSUNG\ProxSensor IsStart, read only while DebugOn is set.
bool SamsungSensorProbe();
bool ExceptionIsRunning();
bool MusicIsRunning();
void TestMusicPlayer();
void Vibrate(DWORD ms);
