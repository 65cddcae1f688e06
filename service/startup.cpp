#include "service/startup.h"

#include "service/appointments.h"
#include "service/exceptions.h"
#include "service/incoming_call.h"
#include "service/keyboard_hook.h"
#include "service/lock_screen_watch.h"
#include "common/log.h"
#include "service/power_api.h"
#include "service/power_thread.h"
#include "common/protocol.h"
#include "service/registry_values.h"
#include "service/reminders.h"
#include "service/sensors.h"
#include "service/settings.h"
#include "service/shell.h"
#include "service/state_notify.h"
#include "service/telephony.h"
#include "service/timers.h"
#include "service/window_proc.h"
#include "platform/display/display.h"
#include "platform/kernel/process.h"

StartupState Startup;

namespace {

constexpr DWORD JustBootedTicks = 60000;
constexpr const WCHAR* ServiceMutexName = u"Kestrin";
constexpr const WCHAR* ClosingCaption = u"Kestrin Message";
constexpr UINT OemInfoChars = 128;

struct OptionEntry {
  const WCHAR* text;
  ServiceOption option;
};

// In the order they are tested; each is compared over its own length.
constexpr OptionEntry OneShotOptions[] = {
    {u"-slide", ServiceOption::Slide},         {u"-reset", ServiceOption::Reset},
    {u"-unlock", ServiceOption::Unlock},       {u"-bt", ServiceOption::Bluetooth},
    {u"-wifi", ServiceOption::Wifi},           {u"-remindreset", ServiceOption::RemindReset},
    {u"-offscreen", ServiceOption::OffScreen},
};

bool BeginsWith(const WCHAR* command_line, const WCHAR* option) {
  return _wcsnicmp(command_line, option, wcslen(option)) == 0;
}

void ResetUnreadCounters() {
  static constexpr const WCHAR* keys[] = {
      u"System\\State\\Messages\\VMail\\Total\\Unread", u"System\\State\\Messages\\SMS\\Unread",
      u"System\\State\\Messages\\MMS\\Unread", u"System\\State\\Messages\\TotalEmail\\Unread"};
  for (const WCHAR* key : keys) WriteDwordValue(HKEY_CURRENT_USER, key, u"Count", 0);
}

void RunOneShot(ServiceOption option) {
  switch (option) {
    case ServiceOption::Slide:
      LocatePrograms();
      AwakingVarnel(1, 0);
      break;
    case ServiceOption::Reset:
      ResetUnreadCounters();
      break;
    case ServiceOption::Unlock:
      if (HWND window = FindLockScreen()) PostMessage(window, WM_Unlock, 0, 0);
      break;
    case ServiceOption::Bluetooth:
      ToggleRadio(RadioBluetooth);
      break;
    case ServiceOption::Wifi:
      ToggleRadio(RadioWifi);
      break;
    case ServiceOption::RemindReset:
      RemoveServiceNotifications();
      ResetRemindTimes();
      break;
    case ServiceOption::OffScreen:
      Power.DisplayEscapeSupported = ProbeDisplayEscape();
      LcdPower(1);
      break;
    default:
      break;
  }
}

// The running service closes the lock screen itself, once it has agreed to close.
void CloseRunningService(HWND service, const WCHAR* command_line) {
  PostMessage(service, WM_CLOSE, CloseMessageParameter(command_line), 0);
}

bool RegisterServiceClass(HINSTANCE instance) {
  WNDCLASS window_class{};
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = ServiceWndProc;
  window_class.hInstance = instance;
  window_class.hbrBackground = GetStockObject(WHITE_BRUSH);
  window_class.lpszClassName = ServiceWindowName;
  return RegisterClass(&window_class) != 0;
}

// On the 6.5 shell the system's own device lock would lock the device a second time.
bool SwitchOffDeviceLock() {
  if (!FindWindow(u"MSSTARTMENU", nullptr)) return false;
  DWORD lock = 1;
  bool present =
      ReadDwordValue(HKEY_CURRENT_USER, u"ControlPanel\\Keybd", u"DeviceLockWhenSuspend", &lock);
  if (present && lock == 0) return false;
  WriteDwordValue(HKEY_CURRENT_USER, u"ControlPanel\\Keybd", u"DeviceLockWhenSuspend", 0);
  if (ValueExists(HKEY_CURRENT_USER, u"ControlPanel\\BackLight", u"AutoDeviceLockEnable"))
    WriteDwordValue(HKEY_CURRENT_USER, u"ControlPanel\\BackLight", u"AutoDeviceLockEnable", 0);
  MessageBox(
      nullptr,
      u"Just turned off the system device lock. Please soft reset the device, otherwise it'll be "
      u"double locked.",
      ServiceVersionText, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  return true;
}

// The vibrator is the notification LED driver's last LED.
void ProbeVibrationLed() {
  NLED_COUNT_INFO count{};
  Startup.VibrationLedIndex = NLedGetDeviceInfo(NLED_COUNT_INFO_ID, &count) && count.cLeds > 0
                                  ? BYTE(count.cLeds - 1)
                                  : NoVibrationLed;
  DebugLog(u"Get Vibrate LED %d", Startup.VibrationLedIndex);
}

void ReadHeadsetState() {
  DWORD headset = 0;
  DWORD bluetooth = 0;
  ReadDwordValue(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Headset", &headset);
  ReadDwordValue(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Bluetooth", &bluetooth);
  Service.HeadsetState = BYTE(headset | (bluetooth & 0x14));
  Service.BluetoothOn = BYTE(bluetooth & 1);
  DWORD count = 0;
  ReadDwordValue(HKEY_LOCAL_MACHINE, u"System\\State\\Connections", u"Count", &count);
  Service.ConnectionCount = count;
}

void LogOemInfo() {
  WCHAR oem[OemInfoChars] = {};
  if (SystemParametersInfo(SPI_GETOEMINFO, sizeof(oem), oem, 0)) DebugLog(u"%s", oem);
}

void ChooseFirstLock(const WCHAR* command_line) {
  DebugLog(u"Boot Tick %d", GetTickCount());
  if (BeginsWith(command_line, u"-show")) {
    AwakingVarnel(0, 0);
    PostMessage(Startup.ServiceWindow, WM_Locked, 0, 0);
  } else if (Startup.JustBooted && Settings.PasswordLock) {
    StartServiceTimer(ServiceTimer::BootLock, Settings.DelayBootUpMS);
  } else if (FindLockScreen()) {
    // Started again beside a running lock screen (the service had ended): the lock screen stays
    // as it is, and one in front is a locked phone.
    if (LockScreenInFront())
      PostMessage(Startup.ServiceWindow, WM_Locked, 0, 0);
    else
      StartUnattendedMode();
  } else {
    StartUnattendedMode();
    AwakingVarnel(0, 1);
  }
}

void PrepareIncomingCallWindow() {
  if (!Settings.CallerID) return;
  FindIncomingCallWindow();
}

// Steps after the window exists, up to the message loop.
void FinishStartUp(const WCHAR* command_line) {
  ReadHeadsetState();
  LogOemInfo();
  ReadPhoneTitle();
  RemoveServiceNotifications();
  ResetRemindTimes();
  StartSleepTimerListener();
  if (Settings.RemindMode) StartReminderListeners();
  Startup.TaskBarWindow = FindWindow(u"HHTaskBar", nullptr);
  if (!Startup.TaskBarWindow) Startup.TaskBarWindow = FindWindow(u"Tray", nullptr);
  ChooseFirstLock(command_line);
  if (Startup.JustBooted)
    StartServiceTimer(ServiceTimer::StartMenu, FindWindow(u"MSSTARTMENU", nullptr) ? 0 : 3000);
  StartServiceTimer(ServiceTimer::BootHooks, Startup.JustBooted ? Settings.DelayBootUpMS : 0);
  ReadUnreadCounters();
  ProbePhoneSkin();
  PrepareIncomingCallWindow();
  RestoreLongPressEndKey();
  RestoreNotificationOptions();
  SubclassNotificationBubble();
  ResetSystemIdleTimer();
}

void CleanUpAfterLoop() {
  StopReminderListeners();
  StopSleepTimerListener();
  RemoveServiceNotifications();
  FreeSamsungSdk();
  RestoreIncomingCallWindow();
  RestoreNotificationBubble();
  RestoreShell();
  ShowTaskBar();
  Restore65LockButton();
}

int RunService(HINSTANCE instance, const WCHAR* command_line) {
  OpenLog(g_Log, LOG_NAME_SERVICE, LOG_SERVICE);
  Startup.JustBooted = GetTickCount() < JustBootedTicks;
  if (!RegisterServiceClass(instance)) return 0;
  if (SwitchOffDeviceLock()) return 0;
  ReadBatteryState();
  LogMessage(u"Kestrin v2.43");
  ProbeVibrationLed();
  LoadSettings();
  bool installed = FileExists(Programs.LockScreenPath);
  DebugLog(u"%s (%d)", Programs.LockScreenPath, installed ? 1 : 0);
  if (!installed) return 0;
  HWND window = CreateWindowEx(0, ServiceWindowName, ServiceWindowName, WS_BORDER, 0, 0, 10, 10,
                               nullptr, nullptr, instance, nullptr);
  if (!window) return 0;
  ShowWindow(window, SW_HIDE);
  FinishStartUp(command_line);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  CleanUpAfterLoop();
  CloseLog(g_Log);
  return 0;
}

}  // namespace

ServiceOption ParseServiceOption(const WCHAR* command_line, bool service_running) {
  for (const OptionEntry& entry : OneShotOptions)
    if (BeginsWith(command_line, entry.text)) return entry.option;
  if (!service_running) return ServiceOption::Start;
  return BeginsWith(command_line, u"-password") ? ServiceOption::Password : ServiceOption::CloseAll;
}

WPARAM CloseMessageParameter(const WCHAR* command_line) {
  // Compared over five characters, as the device's service always did.
  return _wcsnicmp(command_line, u"-nomsg", 5) == 0 ? 0 : 1;
}

int ServiceMain(HINSTANCE instance, const WCHAR* command_line) {
  // A second service starting while the first has not made its window yet ends here.
  HANDLE instance_mutex = CreateMutex(nullptr, FALSE, ServiceMutexName);
  bool first_instance = GetLastError() != ERROR_ALREADY_EXISTS;
  HWND service = FindWindow(ServiceWindowName, ServiceWindowName);
  ServiceOption option = ParseServiceOption(command_line, service != nullptr);
  int code = 0;
  if (option == ServiceOption::Start) {
    if (first_instance) code = RunService(instance, command_line);
  } else if (option == ServiceOption::Password) {
    if (HWND window = FindLockScreen()) PostMessage(window, WM_LOCK_PASSWORD, 0, 0);
  } else if (option == ServiceOption::CloseAll) {
    CloseRunningService(service, command_line);
  } else {
    RunOneShot(option);
  }
  if (instance_mutex) CloseHandle(instance_mutex);
  return code;
}

void OnServiceCreate() {
  if (Settings.WallpaperChangeTime) {
    StartServiceTimer(ServiceTimer::Wallpaper, DWORD(Settings.WallpaperChangeTime) * 60000);
    DebugLog(u"Set Change Wallpaper %d", Settings.WallpaperChangeTime);
  }
  StartPowerThread();
  StartLockScreenWatch();
  InitTapi();
  LoadSimPhonebook();
  PoomLogon(Startup.ServiceWindow);
  StartAppointmentThread();
  Telephony.DtmfEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  RegisterStateNotifications();
}

void OnServiceClose(WPARAM wparam) {
  DebugLog(u"Close Message %d", DWORD(wparam));
  // Closing the suite ends the lock: never while the lock screen may ask the PIN.
  if (Service.Locked && PinMayBeDue()) {
    LogMessage(u"Close refused: locked with a PIN");
    return;
  }
  Startup.Closing = true;
  if (HWND lock_screen = FindLockScreen()) PostMessage(lock_screen, WM_CLOSE, 0, 0);
  if (wparam != 1) {
    DestroyWindow(Startup.ServiceWindow);
    return;
  }
  StartServiceTimer(ServiceTimer::Closing, 2000);
  MessageBox(nullptr, u"Kestrin & Varnel are closing...", ClosingCaption,
             MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

void OnServiceDestroy() {
  DebugLog(u"WM_DESTROY");
  StopServiceTimer(ServiceTimer::LockScreenLookup);
  for (ServiceTimer id :
       {ServiceTimer::Sleep, ServiceTimer::Relock, ServiceTimer::Wallpaper,
        ServiceTimer::TelephonyReset, ServiceTimer::Email, ServiceTimer::Appointments})
    StopServiceTimer(id);
  RestoreShell();
  RestoreTaskBar();
  RestoreNotificationOptions();
  RestoreLockRegistryValues();
  TurnOffProximity();
  if (Power.UnattendedModeCount > 0) StopUnattendedMode(1);
  Power.UnattendedModeCount = 0;
  DebugLog(u"WM_DESTROY 2");
  StopPowerThread();
  StopLockScreenWatch();
  DebugLog(u"WM_DESTROY 3");
  StopAppointmentThread();
  DebugLog(u"WM_DESTROY 3");
  if (Telephony.DtmfEvent) CloseHandle(Telephony.DtmfEvent);
  Telephony.DtmfEvent = nullptr;
  DebugLog(u"WM_DESTROY 4");
  CurrentLineClose();
  ShutdownTapi();
  DebugLog(u"WM_DESTROY 5");
  InstallKeyHook(false);
  DebugLog(u"WM_DESTROY 6");
  CloseSim();
  PoomLogoff();
  RestoreIncomingCallWindow();
  RestoreIncomingWindow();
  DebugLog(u"WM_DESTROY end");
  PostQuitMessage(0);
}
