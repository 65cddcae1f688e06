#include "settings/companions.h"

#include "common/log.h"
#include "common/protocol.h"
#include "platform/kernel/process.h"
#include "settings/frame.h"
#include "settings/motion.h"
#include "settings/program.h"
#include "settings/settings_store.h"
#include "settings/status.h"

CompanionsState Companions;

namespace {

constexpr int kRestartPolls = 20;
constexpr DWORD kRestartPollMs = 500;

void ProgramFile(WCHAR* path, const WCHAR* name) {
  _snwprintf(path, MAX_PATH, u"%s\\%s", Companions.ProgramFolder, name);
}

bool Execute(const WCHAR* file, const WCHAR* parameters) {
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.lpFile = file;
  info.lpParameters = parameters;
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteEx(&info) != 0;
}

}  // namespace

void GetProgramFolder() {
  GetModuleFileName(nullptr, Companions.ProgramFolder, MAX_PATH);
  WCHAR* last = wcsrchr(Companions.ProgramFolder, u'\\');
  if (last) *last = 0;
}

BOOL PostToService(UINT message, WPARAM wParam) {
  HWND service = FindWindow(ServiceWindowName, ServiceWindowName);
  if (!service) return 0;
  PostMessage(service, message, wParam, 0);
  return 1;
}

BOOL PostToLockScreen(UINT message, WPARAM wParam) {
  HWND lock = FindWindow(LockScreenWindowName, LockScreenWindowName);
  if (!lock) return 0;
  return PostMessage(lock, message, wParam, 0);
}

void RegisterWithService(HWND window) {
  WPARAM self = reinterpret_cast<WPARAM>(window);
  if (PostToService(WM_RequestBattery, self)) {
    PostToService(WM_AddListener, self);
    return;
  }
  DWORD main = 0;
  RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Battery", u"Main", &main);
  DebugLog(u"Battery %d", int(main >> 16));
  PostMessage(window, WM_Battery, main >> 16, 0);
}

// Stand-in: the browser's path rules and the quoting of its argument come with the companions.
void StartBrowser(LPCWSTR path, BrowseRequest request) {
  Companions.browserOpen = true;
  HWND browser = FindWindow(BrowserWindowName, BrowserWindowName);
  if (browser) {
    PostMessage(browser, WM_BrowseRequest, request, 0);
    return;
  }
  WCHAR file[MAX_PATH];
  ProgramFile(file, u"varnelc.exe");
  Execute(file, path);
}

void StartKestrin(LPCWSTR parameters) {
  WCHAR file[MAX_PATH];
  ProgramFile(file, u"Kestrin.exe");
  Execute(file, parameters);
}

// Stand-in: the service is known by its window; the companions look for its process.
bool KestrinIsRunning() {
  return FindWindow(ServiceWindowName, ServiceWindowName) != nullptr;
}

bool RestartKestrin() {
  DebugLog(u"Restart Kestrin");
  PostToLockScreen(WM_CLOSE, 0);
  if (KestrinIsRunning()) {
    PostToService(WM_CLOSE, 0);
    int polls = 0;
    while (KestrinIsRunning() && polls < kRestartPolls) {
      Sleep(kRestartPollMs);
      ++polls;
    }
    if (KestrinIsRunning()) {
      MessageBox(nullptr, u"Cannot restart Kestrin, please soft-reset your device.", u"Varnel",
                 MB_ICONINFORMATION | MB_SETFOREGROUND);
      return false;
    }
  }
  StartKestrin(nullptr);
  return true;
}

// Stand-in: the companions add the CallerID soft-reset notice.
void RequestExit() {
  Companions.exiting = true;
  Motion.penHeld = false;
  SetTimer(Program.window, Timer_Exit, 0, nullptr);
}

void ExitSettings() {
  // WM_CLOSE is followed by WM_DESTROY; the program ends once.
  static bool ended = false;
  if (ended) return;
  ended = true;
  KillAllTimer();
  PostToService(WM_RemoveListener, reinterpret_cast<WPARAM>(Program.window));
  CloseValueNotifications();
  HWND browser = FindWindow(BrowserWindowName, BrowserWindowName);
  if (browser) PostMessage(browser, WM_CLOSE, 0, 0);
  Display.FadeOut(5);
  Display.Shutdown();
  PostQuitMessage(0);
  UnHideTaskBar();
}
