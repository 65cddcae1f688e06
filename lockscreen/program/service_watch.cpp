#include "lockscreen/program/service_watch.h"

#include "common/log.h"
#include "common/protocol.h"
#include "lockscreen/program/startup.h"
#include "platform/platform.h"

namespace {

constexpr DWORD ServiceLookMs = 500;
// Missing at two looks in a row: a suite closing on purpose closes the lock screen first.
constexpr int MissesBeforeStart = 2;
// A started service has this long to make its window before it counts as gone again.
constexpr int StartGraceLooks = 6;
constexpr DWORD WatchStopMs = 300;

HANDLE WatchQuitEvent = nullptr;
HANDLE WatchThread = nullptr;

DWORD ServiceWatchProc(LPVOID) {
  int misses = 0;
  while (WaitForSingleObject(WatchQuitEvent, ServiceLookMs) == WAIT_TIMEOUT) {
    if (FindWindow(ServiceWindowName, ServiceWindowName)) {
      misses = 0;
      continue;
    }
    if (++misses < MissesBeforeStart) continue;
    LogMessage(u"Kestrin has gone: started again");
    StartKestrin(u"");
    misses = -StartGraceLooks;
  }
  return 0;
}

}  // namespace

void StartServiceWatch() {
  WatchQuitEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  if (WatchQuitEvent) WatchThread = CreateThread(nullptr, 0, ServiceWatchProc, nullptr, 0, nullptr);
}

void StopServiceWatch() {
  if (!WatchQuitEvent) return;
  SetEvent(WatchQuitEvent);
  if (WatchThread) {
    if (WaitForSingleObject(WatchThread, WatchStopMs) == WAIT_TIMEOUT) TerminateThread(WatchThread, 0);
    CloseHandle(WatchThread);
    WatchThread = nullptr;
  }
  CloseHandle(WatchQuitEvent);
  WatchQuitEvent = nullptr;
}
