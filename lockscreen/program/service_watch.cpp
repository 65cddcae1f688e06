#include "lockscreen/program/service_watch.h"

#include "common/log.h"
#include "common/protocol.h"
#include "lockscreen/program/startup.h"
#include "platform/kernel/process.h"
#include "platform/platform.h"

namespace {

// A suite closing on purpose closes the lock screen before the service ends: this long after the
// service's end, the lock screen that is still running starts it again.
constexpr DWORD GoneGraceMs = 500;
// While the service has no window, it is looked for this often.
constexpr DWORD ServiceLookMs = 500;
// Missing at two looks in a row, the service is started.
constexpr int MissesBeforeStart = 2;
// A started service has this many looks to make its window before it counts as gone again.
constexpr int StartGraceLooks = 6;
constexpr DWORD WatchStopMs = 300;

HANDLE WatchQuitEvent = nullptr;
HANDLE WatchThread = nullptr;

// The service's process, found by its window; null while it has none.
HANDLE OpenServiceProcess() {
  HWND window = FindWindow(ServiceWindowName, ServiceWindowName);
  DWORD processId = 0;
  if (window) GetWindowThreadProcessId(window, &processId);
  return processId ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr;
}

// True when the watch is to end within `ms`.
bool Quitting(DWORD ms) { return WaitForSingleObject(WatchQuitEvent, ms) != WAIT_TIMEOUT; }

// Sleeps until the service ends (true) or the watch is to end (false).
bool WaitForServiceEnd(HANDLE service) {
  HANDLE waits[2] = {WatchQuitEvent, service};
  DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  CloseHandle(service);
  return woke == WAIT_OBJECT_0 + 1;
}

DWORD ServiceWatchProc(LPVOID) {
  int misses = 0;
  for (;;) {
    if (HANDLE service = OpenServiceProcess()) {
      if (!WaitForServiceEnd(service) || Quitting(GoneGraceMs)) return 0;
      misses = MissesBeforeStart - 1;  // the grace was the first look
      continue;
    }
    if (++misses >= MissesBeforeStart) {
      LogMessage(u"Kestrin has gone: started again");
      StartKestrin(u"");
      misses = -StartGraceLooks;
    }
    if (Quitting(ServiceLookMs)) return 0;
  }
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
    if (WaitForSingleObject(WatchThread, WatchStopMs) == WAIT_TIMEOUT)
      TerminateThread(WatchThread, 0);
    CloseHandle(WatchThread);
    WatchThread = nullptr;
  }
  CloseHandle(WatchQuitEvent);
  WatchQuitEvent = nullptr;
}
