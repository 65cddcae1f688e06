// Exception programs, music players and the service's small routines: the file and picture-name
// tests, the clock in minutes, the battery read, locating the lock-screen and Pondle programs,
// vibration. Both questions are answered by walking the top-level windows and their programs.
#pragma once

#include "platform/platform.h"
#include "service/shared_value.h"

// Where the programs are, and what the last window walks found. The UI thread and the power
// thread both walk.
struct ProgramsState {
  WCHAR ProgramFolder[MAX_PATH] = {};   // with its trailing backslash
  WCHAR LockScreenPath[MAX_PATH] = {};  // "<program folder>\varnel.exe"
  WCHAR PondlePath[MAX_PATH] = {};
  Shared<BYTE> ExceptionRunning;
  Shared<BYTE> MusicRunning;
  Shared<DWORD> LastMusicTestTick;
};
extern ProgramsState Programs;

constexpr BYTE NoVibrationLed = 255;

bool FileExists(const WCHAR* path);
// ".bmp", ".jpg", ".png" or ".gif" at the end, case ignored; a shorter name is no picture.
bool IsPictureFileName(const WCHAR* path);
// Local time in minutes since 1601.
DWORD MinutesNow();
// Battery percent and the AC flag from GetSystemPowerStatusEx.
void ReadBatteryState();
// The program folder, "<folder>\varnel.exe" and the Pondle player's path.
void LocatePrograms();
// HKLM System\State\SAMSUNG\ProxSensor IsStart can be read.
bool SamsungSensorProbe();
// A program of the exceptions list has a top-level window (with ExceptionEXEisFG 1: the
// foreground window).
bool ExceptionIsRunning();
// Pondle plays, or a known player runs (the audio managers only with their status 4); the lock
// screen is told.
bool MusicIsRunningNew();
// The notification LED that drives the vibrator, on for `ms` (the calling thread sleeps).
void Vibrate(DWORD ms);
