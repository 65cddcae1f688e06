#include "service/lock_screen_watch.h"

#include <mutex>

#include "common/log.h"
#include "service/power_thread.h"
#include "common/protocol.h"
#include "service/startup.h"
#include "service/window_proc.h"
#include "platform/kernel/process.h"

LockScreenWatchState LockScreenWatch;

namespace {

constexpr DWORD CleanUpWaitMs = 10;
constexpr int CleanUpWaitsMax = 50;
constexpr DWORD RestartSpacingMs =
    1000;  // a lock screen that cannot stay up is not restarted in a loop

// Handed from the starting thread to the watch, under the lock.
std::mutex WatchLock;
HANDLE NextProcess = nullptr;
bool EverHandedOver = false;
bool WatchStopping = false;

bool Stopping() {
  std::lock_guard<std::mutex> guard(WatchLock);
  return WatchStopping;
}

// The newest process handed over replaces the one watched; false once the watch must end.
bool TakeNextProcess(HANDLE* process, bool* by_window) {
  std::lock_guard<std::mutex> guard(WatchLock);
  if (WatchStopping) return false;
  if (NextProcess) {
    if (*process) CloseHandle(*process);
    *process = NextProcess;
    NextProcess = nullptr;
  }
  *by_window = !EverHandedOver;
  return true;
}

// phoned drops an ended program's windows and names a moment after it reports the end: the new
// lock screen must find neither the old one's window nor its mutex.
void WaitForEndedWindow(DWORD process_id) {
  for (int wait = 0; process_id != 0 && wait < CleanUpWaitsMax; ++wait) {
    HWND window = FindWindow(LockScreenWindowName, LockScreenWindowName);
    if (!window) return;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != process_id) return;
    Sleep(CleanUpWaitMs);
  }
}

bool StillWanted() { return !Startup.Closing && Service.Locked && !Stopping(); }

// Unlocked, the lock screen is started again by the next lock, as always.
void RestartIfLocked(DWORD ended_process_id) {
  if (!StillWanted()) return;
  WaitForEndedWindow(ended_process_id);
  DWORD since = GetTickCount() - LockScreenWatch.LastRestartTick;
  if (LockScreenWatch.LastRestartTick != 0 && since < RestartSpacingMs)
    WaitForSingleObject(LockScreenWatch.WakeEvent, RestartSpacingMs - since);
  if (!StillWanted()) return;
  LockScreenWatch.LastRestartTick = GetTickCount() | 1;  // never 0 once set
  LogMessage(u"Varnel ended while locked: started again");
  Service.LockScreenWindow = nullptr;
  Power.LockScreenStarting = 0;
  AwakingVarnel(0, 0);
}

// A lock screen the service did not start: its process, found by its window.
HANDLE OpenRunningLockScreen() {
  HWND window = FindWindow(LockScreenWindowName, LockScreenWindowName);
  DWORD process_id = 0;
  if (window) GetWindowThreadProcessId(window, &process_id);
  return process_id ? OpenProcess(SYNCHRONIZE, FALSE, process_id) : nullptr;
}

DWORD WatchThread(LPVOID) {
  HANDLE process = nullptr;
  bool by_window = false;
  while (TakeNextProcess(&process, &by_window)) {
    if (!process && by_window) process = OpenRunningLockScreen();
    HANDLE waits[2] = {LockScreenWatch.WakeEvent, process};
    if (WaitForMultipleObjects(process ? 2 : 1, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
      continue;
    DWORD process_id = GetProcessIdOfHandle(process);
    CloseHandle(process);
    process = nullptr;
    RestartIfLocked(process_id);
  }
  if (process) CloseHandle(process);
  return 0;
}

}  // namespace

void StartLockScreenWatch() {
  WatchStopping = false;
  EverHandedOver = false;
  LockScreenWatch.WakeEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  LockScreenWatch.Thread = CreateThread(nullptr, 0, WatchThread, nullptr, 0, nullptr);
}

void StopLockScreenWatch() {
  {
    std::lock_guard<std::mutex> guard(WatchLock);
    WatchStopping = true;
  }
  if (LockScreenWatch.WakeEvent) SetEvent(LockScreenWatch.WakeEvent);
  if (LockScreenWatch.Thread && WaitForSingleObject(LockScreenWatch.Thread, 300) != WAIT_OBJECT_0)
    TerminateThread(LockScreenWatch.Thread, 0);
  if (LockScreenWatch.Thread) CloseHandle(LockScreenWatch.Thread);
  if (LockScreenWatch.WakeEvent) CloseHandle(LockScreenWatch.WakeEvent);
  if (NextProcess) CloseHandle(NextProcess);
  NextProcess = nullptr;
  LockScreenWatch = {};
}

void WatchLockScreen(HANDLE process) {
  std::lock_guard<std::mutex> guard(WatchLock);
  if (!LockScreenWatch.WakeEvent || WatchStopping) {
    CloseHandle(process);
    return;
  }
  if (NextProcess) CloseHandle(NextProcess);
  NextProcess = process;
  EverHandedOver = true;
  SetEvent(LockScreenWatch.WakeEvent);
}
