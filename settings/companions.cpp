/*
 * Connects the settings program with the suite's other programs: it starts them, posts to their
 * windows, restarts the service and takes leave of them at exit. GetProgramFolder must run before
 * anything is started, because the paths are built on Companions.ProgramFolder. Windows are
 * searched for anew at each post, so a program that is not running simply yields 0. RequestExit
 * arms the exit timer, and ExitSettings does the final clean-up.
 */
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
constexpr BYTE kNotSavedYet = 99;
constexpr const WCHAR* kServiceFile = u"Kestrin.exe";

// The process id is passed as a module handle; a failed name lookup is taken to mean that the
// process has ended.
bool ProcessAlive(DWORD process) {
  WCHAR module[MAX_PATH];
  return GetModuleFileName(reinterpret_cast<HMODULE>(uintptr_t(process)), module, MAX_PATH) != 0;
}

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
  // Cuts the file name and its backslash: \Apps\Suite\tool.exe leaves \Apps\Suite, and ProgramFile
  // puts the backslash back.
  WCHAR* last = wcsrchr(Companions.ProgramFolder, u'\\');
  if (last) *last = 0;
}

// Returns 1 once the service window is found, whatever the post itself returned.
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

// Without a service the window is not added as a listener. It gets one battery message, made from
// the registry, so the same handler serves both cases.
void RegisterWithService(HWND window) {
  WPARAM self = reinterpret_cast<WPARAM>(window);
  if (PostToService(WM_RequestBattery, self)) {
    PostToService(WM_AddListener, self);
    return;
  }
  DWORD main = 0;
  RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Battery", u"Main", &main);
  // The percentage is the high word: 0x00500001 gives 0x50, which is 80.
  DebugLog(u"Battery %d", int(main >> 16));
  PostMessage(window, WM_Battery, main >> 16, 0);
}

// The browser takes its whole command line as the one path it starts on, so the path goes as it
// is: it cannot be split into other arguments.
void StartBrowser(LPCWSTR path, BrowseRequest request) {
  Companions.browserOpen = true;
  // A browser that is already open gets the request alone; the path is not passed to it.
  HWND browser = FindWindow(BrowserWindowName, BrowserWindowName);
  if (browser) {
    PostMessage(browser, WM_BrowseRequest, request, 0);
    return;
  }
  // An empty path is replaced only for the two wallpaper requests, by the picture in the gfx
  // folder. The path must not be null, as its first character is read.
  WCHAR start[MAX_PATH];
  if (path[0] || (request != Browse_Wallpaper && request != Browse_WallpaperL))
    wcscpy_s(start, MAX_PATH, path);
  else
    _snwprintf(start, MAX_PATH, u"%s\\gfx\\%s", Companions.ProgramFolder,
               request == Browse_Wallpaper ? u"wallpaper.jpg" : u"wallpaperL.jpg");
  WCHAR file[MAX_PATH];
  ProgramFile(file, u"varnelc.exe");
  Execute(file, start);
}

void StartKestrin(LPCWSTR parameters) {
  WCHAR file[MAX_PATH];
  ProgramFile(file, kServiceFile);
  Execute(file, parameters);
}

// Returns 1 to go on to the next window and 0 to stop at the first match. It compares the
// program's file name, ignoring case, so the window's title does not matter.
BOOL FindKestrinProc(HWND window, LPARAM) {
  if (GetParent(window)) return 1;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  WCHAR module[MAX_PATH] = {};
  HMODULE program = reinterpret_cast<HMODULE>(uintptr_t(process));
  if (!process || !GetModuleFileName(program, module, MAX_PATH)) return 1;
  const WCHAR* name = wcsrchr(module, u'\\');
  if (_wcsicmp(name ? name + 1 : module, kServiceFile) != 0) return 1;
  DebugLog(u"Kestrin is running");
  Companions.running = true;
  Companions.serviceProcess = process;
  return 0;
}

bool KestrinIsRunning() {
  DebugLog(u"KestrinIsRunning ? %d", int(GetTickCount()));
  // The callback only ever sets this to true, so it is cleared first. Companions.serviceProcess is
  // not cleared and means something only after a true result.
  Companions.running = false;
  EnumWindows(FindKestrinProc, 0);
  DebugLog(u"KestrinIsRunning End %d", int(GetTickCount()));
  return Companions.running;
}

bool RestartKestrin() {
  DebugLog(u"Restart Kestrin");
  PostToLockScreen(WM_CLOSE, 0);
  if (KestrinIsRunning()) {
    // Kept in a local, because a later KestrinIsRunning may store another process id.
    DWORD old = Companions.serviceProcess;
    PostToService(WM_CLOSE, 0);
    // The old service cleans up after its window has gone: the new one starts when its process
    // has ended.
    int polls = 0;
    // Twenty polls of 500 ms: ten seconds at most, during which this thread handles no messages.
    while (ProcessAlive(old) && polls < kRestartPolls) {
      Sleep(kRestartPollMs);
      ++polls;
    }
    if (ProcessAlive(old)) {
      MessageBox(nullptr, u"Cannot restart Kestrin, please soft-reset your device.", u"Varnel",
                 MB_ICONINFORMATION | MB_SETFOREGROUND);
      return false;
    }
  }
  // A lock screen started again meanwhile starts its service itself; a second start would close
  // that one.
  if (!KestrinIsRunning()) StartKestrin(nullptr);
  return true;
}

void RequestExit() {
  Companions.exiting = true;
  Motion.penHeld = false;
  BYTE atStart = Store.CallerIDAtStart, saved = Store.CallerIDSaved;
  // Comes down to caller ID on at the start and last saved as off, such as 1 and then 0. With
  // nothing saved the value is 99 and no message appears.
  if (saved != kNotSavedYet && saved != atStart && atStart != 0 && saved == 0)
    MessageBox(nullptr,
               u"As you've just disabled the CallerID of Varnel, please soft-reset the device. "
               u"Otherwise the system CallerID tab may not work.",
               u"Varnel", MB_ICONINFORMATION | MB_SETFOREGROUND);
  // Leaving goes on from a timer tick, so the handler that asked for it can return first.
  SetTimer(Program.window, Timer_Exit, 0, nullptr);
}

void ExitSettings() {
  // WM_CLOSE is followed by WM_DESTROY; the program ends once.
  static bool ended = false;
  if (ended) return;
  ended = true;
  KillAllTimer();
  // Sent first among the farewells, so that the service can drop this window from its list before
  // it goes.
  PostToService(WM_RemoveListener, reinterpret_cast<WPARAM>(Program.window));
  CloseValueNotifications();
  HWND browser = FindWindow(BrowserWindowName, BrowserWindowName);
  if (browser) PostMessage(browser, WM_CLOSE, 0, 0);
  Display.FadeOut(5);
  Display.Shutdown();
  // This only queues the quit message, so the task bar is still restored below.
  PostQuitMessage(0);
  UnHideTaskBar();
}
