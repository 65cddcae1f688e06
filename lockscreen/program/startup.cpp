/*
 * Takes the lock screen process from its command line to its message loop and out again.
 * LockScreenMain first hands over to a copy already running, then checks the mutex, the install
 * folder and the service before InitInstance builds the window, the theme, the display and the
 * panels. If a step fails while a PIN is set, a black cover window holds the screen instead of the
 * process simply ending; without a PIN the start is given up. Program carries the window, folders
 * and handles that these steps share, so their order matters.
 */
#include "lockscreen/program/startup.h"

#include "common/langfile.h"
#include "common/log.h"
#include "common/pin_digest.h"
#include "graphics/decode.h"
#include "graphics/resolution.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/screens/pin_keypad.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/service_watch.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/program/window_proc.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/panels/weather.h"
#include "platform/kernel/process.h"
#include "common/protocol.h"

ProgramState Program;

namespace {

constexpr LPCWSTR ProductName = u"Varnel";
constexpr DWORD WeatherStopMs = 300;
constexpr DWORD PhoneStatusCallUp = 0x10000;
constexpr DWORD TerminatedExitCode = DWORD(-1);

bool ShutDownDone = false;

// Only the beginning is compared, so anything may follow the switch in the command line.
bool BeginsWithNoCase(LPCWSTR text, LPCWSTR prefix) {
  return _wcsnicmp(text, prefix, wcslen(prefix)) == 0;
}

void CloseServiceWindow() {
  HWND service = FindWindow(ServiceWindowName, ServiceWindowName);
  if (service) PostMessage(service, WM_CLOSE, 0, 0);
}

HWND FindTaskBar() {
  HWND bar = FindWindow(u"HHTaskBar", nullptr);
  return bar ? bar : FindWindow(u"Tray", nullptr);
}

// The system's text for the last error, or "Error n" when it has none.
void LastErrorText(LPWSTR text, size_t capacity) {
  // Read before any other call, since most system calls may overwrite the error code.
  DWORD error = GetLastError();
  // Some back-end failures set no system error; the box must still tell of a failure.
  if (error == ERROR_SUCCESS) error = ERROR_GEN_FAILURE;
  WCHAR* system = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address, which is why the
  // address of the pointer is passed. The text must be released with LocalFree.
  if (FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                        FORMAT_MESSAGE_IGNORE_INSERTS,
                    nullptr, error, 0, reinterpret_cast<LPWSTR>(&system), 0, nullptr) == 0) {
    _snwprintf(text, capacity, u"Error %u", unsigned(error));
    return;
  }
  wcscpy_s(text, capacity, system);
  LocalFree(system);
}

bool PinSet() { return PasswordLockOn(ReadPasswordLock()); }

// While the lock screen is not up, its window covers the screen and takes every tap and key.
LRESULT CoverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    // Nothing is painted: the black from CoverScreen stays. Validating the window is still needed,
    // or WM_PAINT would keep coming back.
    case WM_PAINT:
      ValidateRect(window, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      // Messages from WM_USER upwards, the program's own among them, are dropped with 0, so they
      // cannot reach drawing code whose parts may not be set up.
      return message < WM_USER ? DefWindowProc(window, message, wParam, lParam) : 0;
  }
}

void CoverScreen(HWND after) {
  // The procedure is swapped before the window is shown, so showing and activating it already go
  // to the cover and not to LockWndProc.
  SetWindowLong(Program.LockWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(CoverWndProc));
  SetWindowPos(Program.LockWindow, after, 0, 0, Layout.ScreenWidth, Layout.ScreenHeight,
               SWP_SHOWWINDOW);
  SetForegroundWindow(Program.LockWindow);
  SHFullScreen(Program.LockWindow, FULLSCREEN_HIDE);
  HDC dc = GetDC(Program.LockWindow);
  RECT all = {0, 0, Layout.ScreenWidth, Layout.ScreenHeight};
  // Filled directly, because the cover's procedure neither erases nor paints.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(Program.LockWindow, dc);
}

void UncoverScreen() {
  SetWindowLong(Program.LockWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(LockWndProc));
  // In a normal start the window stays visible and the start goes on in it. A hidden start takes
  // it away again and gives the shell its full-screen elements back.
  if (!Program.StartHidden) return;
  ShowWindow(Program.LockWindow, SW_HIDE);
  SHFullScreen(Program.LockWindow, FULLSCREEN_SHOW);
}

bool RegisterLockClass(HINSTANCE instance) {
  WNDCLASS wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = LockWndProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = LockScreenWindowName;
  return RegisterClass(&wc) != 0;
}

void LogStartInfo() {
  WCHAR oem[128] = {};
  SystemParametersInfo(SPI_GETOEMINFO, sizeof(oem), oem, 0);
  DebugLog(u"Varnel start %u", unsigned(GetTickCount()));
  DebugLog(u"%s", oem);
  DebugLog(u"sysWidth=%d sysHeight=%d sx(100:%d) sy(100:%d)", Layout.ScreenWidth,
           Layout.ScreenHeight, 100 << ResolutionShift, 100 << ResolutionShift);
}

bool InitDisplay(const OSVERSIONINFO& version) {
  // DisplayMode counts from 0 and the display modes from 1, so a setting of 0 asks for mode 1.
  BYTE mode = BYTE(Settings.DisplayMode + 1);
  SetLastError(ERROR_SUCCESS);  // the box tells of this failure, not of an earlier call's
  int result = Display.Init(Program.LockWindow, mode);
  DebugLog(u"WM%d.%d %d A=%d D=%d", version.dwMajorVersion, version.dwMinorVersion,
           version.dwBuildNumber, Program.ScreenOrientation, mode);
  if (result < 0) {
    WCHAR text[256];
    LastErrorText(text, 256);
    LogMessage(u"%s", text);
    // Without a PIN the start ends here after the message. With one, GDI gets a try, and only a
    // second failure gives up; Settings.DisplayMode keeps the user's choice.
    if (!StartupFaultKeepsLock(text, MB_OK)) return false;
    // The window's own drawing stands in for the back end that failed.
    mode = DISPLAY_GDI;
    if (Display.Init(Program.LockWindow, mode) < 0) return false;
  }
  if (mode == DISPLAY_GDI) Display.SetView(0);
  return true;
}

void LoadPanels() {
  const LangFile lang = ReadLangFile();
  ReadFirstLabels(lang);
  LoadPasswordSettings();
  LabelSettings labels{Settings.SliderPosition != 0, Settings.CallerID != 0,
                       Settings.SendBusySMS != 0, Settings.VolumeControl != 0,
                       Settings.Slide2Ring != 0};
  ReadOtherLabels(lang, labels);
  UpdateOwnerInfo();
  UpdateTime(false);
  CalcLayout();
  SetSliderTextByMode();
  if (Settings.ShowAlarm) UpdateNextAlarm();
  UpdateStatusIcons();
  UpdateOperator();
}

bool CallUpAtStart() {
  DWORD status = 0;
  if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Status", &status)))
    return false;
  // Only this bit counts; a status that cannot be read is taken as no call.
  return (status & PhoneStatusCallUp) != 0;
}

void StartWeatherThread() {
  if (Settings.ShowWeather == 0) return;
  Program.WeatherQuitEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  if (!Program.WeatherQuitEvent) return;
  // If the thread cannot be created, the event remains, and StopWeatherThread closes it.
  Program.WeatherThread = CreateThread(nullptr, 0, WeatherThreadProc, nullptr, 0, nullptr);
}

void StopWeatherThread() {
  if (!Program.WeatherQuitEvent) return;
  SetEvent(Program.WeatherQuitEvent);
  if (Program.WeatherThread) {
    // The thread gets 300 ms to see the event and is ended by force after that. The event is
    // closed last, because the thread may be waiting on it until then.
    if (WaitForSingleObject(Program.WeatherThread, WeatherStopMs) == WAIT_TIMEOUT)
      TerminateThread(Program.WeatherThread, TerminatedExitCode);
    CloseHandle(Program.WeatherThread);
    Program.WeatherThread = nullptr;
  }
  CloseHandle(Program.WeatherQuitEvent);
  Program.WeatherQuitEvent = nullptr;
}

}  // namespace

bool ForwardToRunningInstance(LPCWSTR commandLine) {
  HWND running = FindWindow(LockScreenWindowName, nullptr);
  if (!running) return false;
  // An empty command line brings the running copy forward with its lock sound. Other switches,
  // such as "-hide", send nothing, but the answer is still true and the new process leaves.
  if (commandLine[0] == 0) {
    PostMessage(running, WM_ACTIVATE, 1, 0);
    PostMessage(running, WM_SETFOCUS, 0, 0);
    PostMessage(running, WM_PlayLockSound, 0, 0);
  } else if (BeginsWithNoCase(commandLine, u"-vc")) {
    PostMessage(running, WM_VolumeControl, 1, 0);
  } else if (BeginsWithNoCase(commandLine, u"-po")) {
    PostMessage(running, WM_ShutDown, 0, 0);
  }
  return true;
}

int LockScreenMain(HINSTANCE instance, LPCWSTR commandLine) {
  if (!commandLine) commandLine = u"";
  if (ForwardToRunningInstance(commandLine)) return 0;
  Program.SingleInstanceMutex = CreateMutex(nullptr, FALSE, LockScreenMutexName);
  // The window search misses a copy that has started but has no window yet; the mutex catches it.
  // The error must be read directly after CreateMutex, before another call can change it.
  if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  if (BeginsWithNoCase(commandLine, u"-hide")) Program.StartHidden = 1;
  HWND service = FindWindow(ServiceWindowName, ServiceWindowName);
  // This check also fills ProgramFolder, which StartKestrin and the theme check use, so it has to
  // come before them.
  if (!CheckInstallPath()) {
    WCHAR text[128];
    _snwprintf(text, 128, u"Please reinstall %s to device.", ProductName);
    MessageBox(nullptr, text, ProductName, MB_ICONEXCLAMATION);
    if (service) PostMessage(service, WM_CLOSE, 0, 0);
    return 0;
  }
  // The lock screen does not go on alone: it starts Kestrin and ends this process.
  if (!service) {
    StartKestrin(u"-show");
    return 0;
  }
  OpenLog(g_Log, LOG_NAME_LOCKSCREEN, LOG_LOCKSCREEN);
  if (InitInstance(instance)) {
    StartWeatherThread();
  } else if (!HoldLockAfterFault()) {
    return 0;
  }
  StartServiceWatch();
  MSG msg = {};
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  StopServiceWatch();
  StopWeatherThread();
  return int(msg.wParam);
}

// True means the lock screen can run. After false, HoldLockAfterFault decides between the cover
// and the end of the process, and it needs Program.LockWindow, so a failure before the window
// exists cannot be covered.
bool InitInstance(HINSTANCE instance) {
  Program.AppInstance = instance;
  Layout.ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  Layout.ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  Program.ScreenOrientation = GetDisplayOrientation();
  InitCommonControls();
  if (!RegisterLockClass(instance)) return false;
  // Loaded before the window and the display, because InitDisplay and the panels work from
  // Settings.
  LoadSettings();
  Program.LockWindow =
      CreateWindowEx(WS_EX_NODRAG | WS_EX_ABOVESTARTUP, LockScreenWindowName, LockScreenWindowName,
                     WS_DISABLED | WS_SYSMENU | WS_TABSTOP, 0, 0, Layout.ScreenWidth,
                     Layout.ScreenHeight, nullptr, nullptr, instance, nullptr);
  if (!Program.LockWindow) return false;
  EnableWindow(Program.LockWindow, TRUE);
  ImmDisableIME(0);
  WCHAR missing[MAX_PATH];
  // Missing theme files end the start when no PIN is set, and the service is closed as well. With
  // a PIN the start goes on only if the default theme has all its core images.
  if (!CheckThemeFiles(missing, MAX_PATH)) {
    WCHAR text[MAX_PATH + 64];
    _snwprintf(text, MAX_PATH + 64, u"File (%s) is missed, please reinstall %s.", missing,
               ProductName);
    if (!StartupFaultKeepsLock(text, MB_ICONEXCLAMATION)) {
      CloseServiceWindow();
      return false;
    }
    if (!DefaultThemeComplete()) return false;
  }
  UpdateWallpaper();
  LogStartInfo();
  OSVERSIONINFO version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionEx(&version);
  if (!InitDisplay(version)) return false;
  SliderImages.LeftLabel.Init(Display, 48 << ResolutionShift);
  SliderImages.RightLabel.Init(Display, 48 << ResolutionShift);
  if (!LoadGfx()) return false;
  Display.Suspend();
  if (!Program.StartHidden) ShowWindow(Program.LockWindow, SW_SHOW);
  LoadPanels();
  PostToService(WM_RefreshBattery, 0, 0);
  ResetNotifyIcons();
  PostToService(WM_RequestState, WPARAM(Layout.ScreenWidth), LPARAM(Layout.ScreenHeight));
  LayoutTopBar();
  LoadWallpaper();
  Program.ZoomBeginMessage = RegisterWindowMessage(HtcZoomBeginMessage);
  Program.ZoomEndMessage = RegisterWindowMessage(HtcZoomEndMessage);
  Program.ZoomingMessage = RegisterWindowMessage(HtcZoomingMessage);
  if (Settings.CallerID) {
    PostToService(WM_CallerCheck, 0, 0);
    // A call in progress ends the start early: the appointment request, the start timer, the lock
    // sound and the LockScreenUp mark are all left out.
    if (CallUpAtStart()) {
      Program.Starting = 0;
      Program.TaskBarWindow = FindTaskBar();
      return true;
    }
  }
  if (Settings.ShowAppointment) PostToService(PIM_ITEM_CHANGED_REMOTE, 0, 0);
  DebugLog(u"Start & Hide=%d", Program.StartHidden);
  if (!Program.StartHidden) {
    SetLockTimer(LockTimer::WM_Starting, 0);
    PostMessage(Program.LockWindow, WM_PlayLockSound, 0, 0);
    State.LockScreenUp = 1;
  }
  Program.Starting = 0;
  Program.TaskBarWindow = FindTaskBar();
  return true;
}

bool CheckThemeFiles(LPWSTR path, size_t capacity) {
  for (LPCWSTR name : ThemeCoreImages) {
    _snwprintf(path, capacity, u"%s\\gfx\\%s", Program.ProgramFolder, name);
    // On failure the path of the first picture that does not open stays in the caller's buffer for
    // the message; on success the buffer is emptied.
    if (!PictureFileOpens(path)) return false;
  }
  path[0] = 0;
  return true;
}

bool DefaultThemeComplete() {
  for (LPCWSTR name : ThemeCoreImages) {
    WCHAR path[MAX_PATH];
    DefaultThemePath(name, path);
    if (!PictureFileOpens(path)) return false;
  }
  return true;
}

// The answer tells the caller whether to carry on. Without a PIN the message is shown and the
// answer is false. With one, the screen is covered as long as the box is open, since MessageBox
// runs its own message loop and the unfinished window would otherwise be handling messages, and
// the start then continues.
bool StartupFaultKeepsLock(LPCWSTR text, UINT boxType) {
  if (!PinSet()) {
    MessageBox(Program.LockWindow, text, ProductName, boxType);
    return false;
  }
  LogMessage(u"PW start-up fault, the screen stays locked: %s", text);
  CoverScreen(HWND_TOP);
  MessageBox(Program.LockWindow, text, ProductName, boxType);
  UncoverScreen();
  return true;
}

bool HoldLockAfterFault() {
  if (!Program.LockWindow || !PinSet()) return false;
  LogMessage(u"PW Varnel cannot start: the screen stays locked");
  // Nothing here takes this cover off again; it stays until WM_CLOSE or WM_DESTROY makes
  // CoverWndProc end the message loop.
  CoverScreen(HWND_TOPMOST);
  return true;
}

bool CheckInstallPath() {
  WCHAR module[MAX_PATH] = {};
  GetModuleFileName(nullptr, module, MAX_PATH);
  WCHAR* slash = wcsrchr(module, u'\\');
  // Cutting at the last backslash leaves the folder without a trailing one, as the path formats
  // elsewhere expect.
  if (slash) *slash = 0;
  wcscpy_s(Program.ProgramFolder, MAX_PATH, module);
  WCHAR programFiles[MAX_PATH] = {};
  SHGetSpecialFolderPath(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE);
  DebugLog(u"%s(%s)", Program.ProgramFolder, programFiles);
  wcscpy_s(Program.PondleFolder, MAX_PATH, Program.ProgramFolder);
  WCHAR player[MAX_PATH];
  _snwprintf(player, MAX_PATH, u"%s\\pondle.exe", Program.PondleFolder);
  // The player is sought in three places: this program's folder, a sibling folder named Pondle,
  // and the installer's list. From "\Program Files\Varnel" the second is "\Program Files\Pondle".
  // If all fail, PondleFolder keeps the sibling path.
  if (GetFileAttributes(player) == INVALID_FILE_ATTRIBUTES) {
    WCHAR sibling[MAX_PATH];
    wcscpy_s(sibling, MAX_PATH, Program.ProgramFolder);
    WCHAR* parent = wcsrchr(sibling, u'\\');
    if (parent) *parent = 0;
    _snwprintf(Program.PondleFolder, MAX_PATH, u"%s\\Pondle", sibling);
    _snwprintf(player, MAX_PATH, u"%s\\pondle.exe", Program.PondleFolder);
    if (GetFileAttributes(player) == INVALID_FILE_ATTRIBUTES) FindPondleFolder();
  }
  size_t length = wcslen(programFiles);
  // The comparison ignores case. An empty Program Files path must fail explicitly, because
  // comparing zero characters would match any folder.
  return length > 0 && _wcsnicmp(Program.ProgramFolder, programFiles, length) == 0;
}

void FindPondleFolder() {
  HKEY list = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Security\\AppInstall", 0, KEY_READ, &list) !=
      ERROR_SUCCESS)
    return;
  WCHAR name[256];
  for (DWORD index = 0;; ++index) {
    DWORD chars = 256;
    if (RegEnumKeyEx(list, index, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    if (!WcsStartsWith(name, u"Tolvane Pondle") && !WcsStartsWith(name, u"Tolvane_Pondle"))
      continue;
    WCHAR folder[MAX_PATH];
    if (SUCCEEDED(RegistryGetString(list, name, u"InstallDir", folder, MAX_PATH)))
      wcscpy_s(Program.PondleFolder, MAX_PATH, folder);
    // The first matching entry ends the search, even if its InstallDir cannot be read.
    break;
  }
  RegCloseKey(list);
}

void StartKestrin(LPCWSTR parameters) {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\Kestrin.exe", Program.ProgramFolder);
  SHELLEXECUTEINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = path;
  info.lpParameters = parameters;
  info.nShow = SW_SHOWNORMAL;
  DebugLog(u"StartKestrin %s", path);
  if (ShellExecuteEx(&info) && info.hProcess) CloseHandle(info.hProcess);
}

void CloseSingleInstance() {
  if (Program.SingleInstanceMutex) CloseHandle(Program.SingleInstanceMutex);
  // Clearing the handle makes a second call do nothing.
  Program.SingleInstanceMutex = nullptr;
}

void ShutDownLockScreen() {
  // The flag makes the shutdown run once, however often it is asked for.
  if (ShutDownDone) return;
  ShutDownDone = true;
  DebugLog(u"WM_CLOSE %d(%d)", State.ScreenState, State.LockScreenUp);
  KillAllTimer(1);
  // This only queues the quit message, so Display.Shutdown still runs before LockScreenMain leaves
  // its loop and stops the threads.
  PostQuitMessage(0);
  Display.Shutdown();
}
