/*
 * Starts the settings program and brings its window to the front. SettingsMain hands over to a
 * window that already exists; otherwise InitInstance builds the window, settings, display and
 * pictures in an order where each step relies on the earlier ones. Only then do the two theme
 * workers start and the message loop run. The slide-in is left to a timer, so it plays from the
 * loop once the workers are up. Screens and position are shared through Program, Scroll and
 * Layout.
 */
#include "settings/program.h"

#include "common/first_start.h"
#include "common/log.h"
#include "common/protocol.h"
#include "graphics/blit.h"
#include "graphics/helpers.h"
#include "settings/about.h"
#include "settings/companions.h"
#include "settings/frame.h"
#include "settings/layout.h"
#include "settings/motion.h"
#include "settings/pages.h"
#include "settings/screens.h"
#include "settings/settings_store.h"
#include "settings/status.h"
#include "settings/themes.h"
#include "settings/time_rows.h"
#include "settings/window_proc.h"
#include "settings/words.h"

SettingsProgram Program;
Screen Display;
ThemeWorkers Workers;

namespace {

constexpr DWORD kWorkerStopMs = 500;
constexpr DWORD kTerminatedExitCode = 0xFFFFFFFF;
constexpr DWORD kSlideFrameMs = 50;

// An error code of 0 would produce a success text, so it becomes ERROR_GEN_FAILURE. If the system
// has no text for the code, the box shows the bare number.
void ShowDisplayError() {
  DWORD error = GetLastError();
  if (error == ERROR_SUCCESS) error = ERROR_GEN_FAILURE;
  WCHAR text[256] = {};
  // FORMAT_MESSAGE_IGNORE_INSERTS is needed because system texts may hold %1 placeholders and no
  // arguments are passed.
  if (FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                    text, 256, nullptr) == 0)
    _snwprintf(text, 256, u"Error %u", unsigned(error));
  LogMessage(u"%s", text);
  MessageBox(nullptr, text, u"Varnel", MB_OK);
}

bool InitDisplay() {
  OSVERSIONINFO version{};
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionEx(&version);
  BYTE mode = DISPLAY_GDI;
  int result = Display.Init(Program.window, mode);
  DebugLog(u"WM%d.%d A=%d D=%d", int(version.dwMajorVersion), int(version.dwMinorVersion),
           int(Program.screenAngle), int(mode));
  if (result < 0) {
    ShowDisplayError();
    return false;
  }
  return true;
}

// A missing theme picture: the box, and the lock screen and the service asked to close.
bool ThemeInstalled() {
  const WCHAR* missing = CheckThemeFiles();
  if (!missing) return true;
  WCHAR path[MAX_PATH], text[MAX_PATH + 64];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", Companions.ProgramFolder, missing);
  _snwprintf(text, MAX_PATH + 64, u"File (%s) is missed, please reinstall %s.", path, u"Varnel");
  MessageBox(Program.window, text, u"Varnel", MB_ICONEXCLAMATION);
  // Posting does not wait, so both windows may still be open when this returns.
  HWND lock = FindWindow(LockScreenWindowName, LockScreenWindowName);
  if (lock) PostMessage(lock, WM_CLOSE, 1, 0);
  HWND service = FindWindow(ServiceWindowName, ServiceWindowName);
  if (service) PostMessage(service, WM_CLOSE, 1, 0);
  return false;
}

// On failure, handles already made stay in the worker; StopWorker closes them.
bool StartWorker(ThemeWorker& worker, LPTHREAD_START_ROUTINE procedure) {
  // Manual-reset events: a wait that sees one set does not clear it.
  worker.events[0] = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  worker.events[1] = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!worker.events[0] || !worker.events[1]) return false;
  // The thread keeps a pointer to the events inside the worker, so the worker must outlive it; the
  // global Workers does.
  worker.thread = CreateThread(nullptr, 0, procedure, worker.events, 0, nullptr);
  return worker.thread != nullptr;
}

// The quit event stays set, so a worker that is not waiting yet still sees it.
void StopWorker(ThemeWorker& worker) {
  // Set before the quit event, so that a running job ends early and the thread gets back to its
  // wait within the time allowed below.
  worker.cancel = true;
  if (worker.thread) {
    if (worker.events[1]) SetEvent(worker.events[1]);
    if (WaitForSingleObject(worker.thread, kWorkerStopMs) != WAIT_OBJECT_0)
      TerminateThread(worker.thread, kTerminatedExitCode);
    CloseHandle(worker.thread);
    worker.thread = nullptr;
  }
  // The events are closed after the thread, which waits on them until it ends.
  for (HANDLE& event : worker.events) {
    if (event) CloseHandle(event);
    event = nullptr;
  }
}

int RunMessageLoop() {
  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return int(msg.wParam);
}

// The title bar comes last and takes no opacity, so it covers content sliding beneath it and does
// not fade. The keypad screen has no button bar.
void DrawStartFrame(BYTE opacity) {
  Display.Clear(0);
  DrawContent(0, opacity);
  if (Program.SettingsScreen != State_Password) DrawButtonBar(0, opacity);
  DrawScrollIndicator(opacity);
  DrawTitleBar();
}

void PrepareScreens() {
  LoadLanguage();
  BuildSettingsRows();
  ClampRowValues();
  RefreshTimeTexts();
  DrawMainBackground();
  Program.SettingsScreen = State_Menu;
  UpdateStatusIcons();
  UpdateOperator();
}

}  // namespace

// Only the start of the line is compared: "-GDI" and "-gdi x" both match, but an option after a
// leading blank or another word does not.
BYTE DisplayOverrideOf(LPCWSTR commandLine) {
  if (!commandLine) return Override_None;
  if (_wcsnicmp(commandLine, u"-ddraw", 6) == 0) return Override_DirectDraw;
  if (_wcsnicmp(commandLine, u"-gdi", 4) == 0) return Override_Gdi;
  return Override_None;
}

int SettingsMain(HINSTANCE instance, LPCWSTR commandLine) {
  HWND running = FindWindow(SettingsWindowName, SettingsWindowName);
  if (running) {
    ShowWindow(running, SW_SHOW);
    SetForegroundWindow(running);
    return 0;
  }
  // Must be set before InitInstance, which applies it over the loaded settings.
  Program.displayModeOverride = DisplayOverrideOf(commandLine);
  OpenLog(g_Log, LOG_NAME_SETTINGS, LOG_SETTINGS);
  GetProgramFolder();
  // No worker exists yet on this path, so there is nothing to stop.
  if (!InitInstance(instance)) return 0;
  int exitCode = 0;
  if (!StartWorker(Workers.save, SaveThemeEvent)) {
    LogMessage(u"Error: StartSaveThemeEvent");
  } else if (!StartWorker(Workers.load, LoadThemeEvent)) {
    LogMessage(u"Error: StartLoadThemeEvent");
  } else {
    exitCode = RunMessageLoop();
  }
  // Reached after a failed start too: StopWorker skips a missing thread or event.
  StopWorker(Workers.save);
  StopWorker(Workers.load);
  return exitCode;
}

bool RegisterSettingsClass(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = SettingsWndProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = SettingsWindowName;
  return RegisterClass(&wc) != 0;
}

// False ends the program; the steps that can fail come before the start timer is set.
bool InitInstance(HINSTANCE instance) {
  Program.instance = instance;
  // Zero would mean that the first row is pressed.
  Program.pressedRow = kNoPressedRow;
  Layout.W = GetSystemMetrics(SM_CXSCREEN);
  Layout.H = GetSystemMetrics(SM_CYSCREEN);
  Program.screenAngle = GetScreenAngle(g_Log.debugOn.load());
  RegisterSettingsClass(instance);
  // The returned handle is not used: Program.window has to be filled while the window is being
  // created, and the test below relies on that. It also catches a failed class registration.
  CreateWindowEx(0, SettingsWindowName, SettingsWindowName, WS_VISIBLE, 0, 0, Layout.W, Layout.H,
                 nullptr, nullptr, instance, nullptr);
  if (!Program.window) return false;
  GetVibratorLed();
  LoadSettings();
  // Placed after LoadSettings, which would otherwise overwrite the command line's choice.
  if (Program.displayModeOverride != Override_None)
    Settings.DisplayMode = Program.displayModeOverride;
  LogMessage(u"%s", kVersionText);
  if (!InitDisplay()) return false;
  if (!ThemeInstalled()) return false;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  Display.SetView(0);
  DebugLog(u"sysWidth=%d sysHeight=%d", Layout.W, Layout.H);
  if (!LoadSettingsGfx()) return false;
  CalcLayout();
  PrepareScreens();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  // The timer message is handled only when the message loop runs, after both workers have started.
  SetTimer(Program.window, Timer_Start, 0, nullptr);
  return true;
}

void FadeInStart() {
  DebugLog(u"FadeInStart");
  HideTaskBar();
  ShowWindow(Program.window, SW_SHOW);
  SetForegroundWindow(Program.window);
  SHFullScreen(Program.window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
  Display.Resume();
  // Later calls skip the animation and only bring the window back to the front.
  if (!Program.started) {
    int kept = Scroll.offset;
    Scroll.offset += Layout.H;
    DrawStartFrame(0);
    // With a height of 800 and Scaled(n) equal to n, the content starts 800 too low, rises 100 a
    // frame to its place, overshoots by 10 and settles back by 8 and 2. Opacity climbs from 0 to
    // 28 on the way up. Restoring the kept offset removes what the division by 8 leaves over.
    for (int k = 0; k < 8; ++k) SlideInStep(-(Layout.H / 8), BYTE(4 * k));
    for (int k = 0; k < 2; ++k) SlideInStep(-Scaled(5), OPACITY_FULL);
    for (int k = 0; k < 4; ++k) SlideInStep(Scaled(2), OPACITY_FULL);
    for (int k = 0; k < 2; ++k) SlideInStep(Scaled(1), OPACITY_FULL);
    Scroll.offset = kept;
    Program.started = true;
  }
  Program.redraw = true;
  SetAllTimer();
}

// Drawing time counts towards the 50 ms, so the 16 steps of the start take about 800 ms unless
// drawing is slower.
void SlideInStep(int delta, BYTE opacity) {
  DWORD start = GetTickCount();
  Scroll.offset += delta;
  DrawStartFrame(opacity);
  Display.Present();
  DWORD elapsed = GetTickCount() - start;
  if (elapsed < kSlideFrameMs) Sleep(kSlideFrameMs - elapsed);
}

void HideTaskBar() {
  if (Program.taskBar) return;
  DebugLog(u"Hide TaskBar");
  HWND bar = FindWindow(u"HHTaskBar", nullptr);
  if (!bar) return;
  RECT rect{};
  GetWindowRect(bar, &rect);
  // Only a bar at the top edge is moved; its bottom then equals its height, so a bar 36 high goes
  // to y = -36.
  if (rect.top != 0) return;
  MoveWindow(bar, 0, -rect.bottom, 0, 0, FALSE);
  // Remembered only after the move, so UnHideTaskBar restores nothing that was not moved here.
  Program.taskBar = bar;
}

void UnHideTaskBar() {
  if (!Program.taskBar) return;
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  DebugLog(u"UnHide TaskBar %d %d", int(work.top), int(work.bottom));
  // The bar gets the strip above the work area: one starting at y = 36 and ending at x = 480 gives
  // a bar of 480 by 36.
  MoveWindow(Program.taskBar, 0, 0, work.right, work.top, FALSE);
  Program.taskBar = nullptr;
}

void SplashFreeware() {
  MessageBox(nullptr, FirstStartNotice, kVersionText,
             MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  MessageBox(nullptr, FirstStartDisclaimer, FirstStartDisclaimerCaption,
             MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}
