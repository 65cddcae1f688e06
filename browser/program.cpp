/*
 * Runs the browser from start to exit. RunBrowser first looks for a running browser and for the
 * settings window; past these checks it starts the worker, loads the sound calls, builds the
 * window and layout, and pumps messages. Whatever fails after that, it ends in ExitBrowser, which
 * therefore copes with handles that were not created. The worker's two events are held in both
 * Worker and Program.WorkerEvents, and are closed once, through the array.
 */
#include "browser/program.h"

#include "browser/bars.h"
#include "browser/browsing.h"
#include "browser/grid.h"
#include "browser/htc.h"
#include "browser/picture_view.h"
#include "browser/request.h"
#include "browser/skin.h"
#include "browser/status_bar.h"
#include "browser/thumbnail_worker.h"
#include "browser/window_proc.h"
#include "common/log.h"
#include "common/protocol.h"
#include "graphics/helpers.h"
#include "graphics/resolution.h"
#include "platform/kernel/process.h"

BrowserProgram Program;

namespace {

constexpr DWORD kWorkerStopMs = 500;
constexpr DWORD kTerminatedExitCode = DWORD(-1);

void ShowDisplayError() {
  // Read before any other call can change it. A zero becomes a general failure, so the box does
  // not report success.
  DWORD error = GetLastError();
  if (error == ERROR_SUCCESS) error = ERROR_GEN_FAILURE;
  WCHAR* text = nullptr;
  FormatMessage(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  const LPCWSTR shown = text ? text : u"";
  LogMessage(u"%s", shown);
  MessageBox(Program.Window, shown, BrowserWindowName, MB_OK);
  if (text) LocalFree(text);
}

void SetProgramFolder() {
  GetModuleFileName(nullptr, Program.ProgramFolder, MAX_PATH);
  LPWSTR last = wcsrchr(Program.ProgramFolder, u'\\');
  // Cuts the file name and the backslash: \Varnel\app.exe leaves \Varnel, to which paths such as
  // \gfx are appended.
  if (last) *last = 0;
}

bool CreateBrowserWindow(HINSTANCE instance) {
  WNDCLASS wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = BrowserWndProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = BrowserWindowName;
  RegisterClass(&wc);
  Program.Window = CreateWindowEx(0, BrowserWindowName, BrowserWindowName, WS_VISIBLE, 0, 0,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                  nullptr, nullptr, instance, nullptr);
  return Program.Window != nullptr;
}

void TakeCommandLine(LPCWSTR commandLine) {
  _snwprintf(Request.RequestPath, MAX_PATH, u"%s", commandLine ? commandLine : u"");
  // A refused path is emptied, so the browser starts as if no path had been given.
  if (Request.RequestPath[0] && !IsDevicePath(Request.RequestPath)) {
    LogMessage(u"Refused path %s", Request.RequestPath);
    Request.RequestPath[0] = 0;
  }
  ResetFolderParam();
}

}  // namespace

bool StartWorker() {
  // Both events are manual-reset and start unset: once set, they stay so until reset.
  Worker.StartEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  Worker.QuitEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Filled before the thread starts, since the thread receives this array. Start is at index 0 and
  // quit at 1.
  Program.WorkerEvents[0] = Worker.StartEvent;
  Program.WorkerEvents[1] = Worker.QuitEvent;
  if (!Worker.StartEvent || !Worker.QuitEvent) return false;
  Program.WorkerThread =
      CreateThread(nullptr, 0, ThumbnailWorker, Program.WorkerEvents, 0, nullptr);
  return Program.WorkerThread != nullptr;
}

void LoadShellSounds() {
  Program.Aygshell = LoadLibrary(u"aygshell.dll");
  // Sound calls are optional: without the library the browser still starts, and StopSound tests
  // its pointer.
  if (!Program.Aygshell) return;
  Program.SndOpen = ProcAs<SndOpenProc>(GetProcAddress(Program.Aygshell, "SndOpen"));
  Program.SndClose = ProcAs<SndCloseProc>(GetProcAddress(Program.Aygshell, "SndClose"));
  Program.SndPlayAsync = ProcAs<SndPlayAsyncProc>(GetProcAddress(Program.Aygshell, "SndPlayAsync"));
  Program.SndStop = ProcAs<SndStopProc>(GetProcAddress(Program.Aygshell, "SndStop"));
}

bool InitInstance(HINSTANCE instance, LPCWSTR commandLine) {
  // The instance, folder and shift are set before the window exists, because creating it already
  // sends messages to BrowserWndProc.
  Program.Instance = instance;
  SetProgramFolder();
  Layout.Shift = InitResolutionShift();
  Program.DisplayAngle = GetScreenAngle(false);
  InitCommonControls();
  if (!CreateBrowserWindow(instance)) return false;
  LogMessage(u"varnel v2.43");
  LoadBrowserSettings();
  DetectHtcDevices();
  BYTE mode = DISPLAY_GDI;
  if (Program.Display.Init(Program.Window, mode) < 0) {
    ShowDisplayError();
    return false;
  }
  TakeCommandLine(commandLine);
  OpenHtcDevices();
  LoadLabels();
  LoadGfx();
  CalcLayout();
  CalcGridMetrics();
  View.BoxWidth = Layout.W;
  View.BoxHeight = Layout.H;
  UpdateClock();
  UpdateDeviceStates();
  UpdateOperator();
  // The timer message is handled only once the message loop runs, so its work begins after this
  // function has finished.
  SetTimer(Program.Window, TIMER_START, 0, nullptr);
  return true;
}

int RunBrowser(HINSTANCE instance, LPWSTR commandLine) {
  // An instance already running is brought to the front; the new command line is not passed to it.
  if (HWND running = FindWindow(BrowserWindowName, BrowserWindowName)) {
    ShowWindow(running, SW_SHOW);
    SetForegroundWindow(running);
    return 0;
  }
  if (!FindWindow(SettingsWindowName, SettingsWindowName)) return 0;
  int result = 0;
  if (StartWorker()) {
    LoadShellSounds();
    OpenLog(g_Log, LOG_NAME_BROWSER, LOG_BROWSER);
    if (InitInstance(instance, commandLine)) {
      MSG msg;
      while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      // WM_QUIT ends the loop and carries the exit code in wParam.
      result = int(msg.wParam);
    }
  }
  ExitBrowser();
  return result;
}

void ExitBrowser() {
  if (Program.Aygshell) FreeLibrary(Program.Aygshell);
  Program.Aygshell = nullptr;
  // Cleared with the library, since the pointer leads into it.
  Program.SndStop = nullptr;
  // Set before the quit event, to cut a running pass short so the worker reaches its wait sooner.
  Worker.AbortPass = true;
  if (Program.WorkerThread) {
    // Set, not pulsed: a worker finishing its picture still finds the quit when it waits.
    SetEvent(Worker.QuitEvent);
    // The worker gets half a second to leave by itself before it is ended by force.
    if (WaitForSingleObject(Program.WorkerThread, kWorkerStopMs) != WAIT_OBJECT_0)
      TerminateThread(Program.WorkerThread, kTerminatedExitCode);
    CloseHandle(Program.WorkerThread);
    Program.WorkerThread = nullptr;
  }
  // Closed only after the thread has gone, because it waits on these handles.
  for (HANDLE& event : Program.WorkerEvents) {
    if (event) CloseHandle(event);
    event = nullptr;
  }
  // These are copies of the handles just closed.
  Worker.StartEvent = Worker.QuitEvent = nullptr;
  CloseLog(g_Log);
}
