/*
 * Runs theme saves and loads on two worker threads and keeps their state in ThemeJob for the
 * window to show. A start on the window's side fills ThemeJob through BeginJob and then sets the
 * worker's start event. The worker runs the job, stores its result and posts a WM_TIMER whose id
 * says which job ended, and the matching handler clears the job. A load has a step before that:
 * RequestThemeLoad opens the browser, and CheckLoadTheme picks up the chosen path from the
 * registry. JobOrBoxUp keeps a second job from starting before the first and its message are gone.
 */
#include "settings/themes.h"

#include <algorithm>
#include <iterator>

#include "common/log.h"
#include "common/settings_store_values.h"
#include "graphics/helpers.h"
#include "settings/companions.h"
#include "settings/program.h"
#include "settings/theme_package.h"

// Shared by the window and the workers. The plain arrays have no lock: they are handed over by
// order, written before the start event or before the kind that announces them.
ThemeJobState ThemeJob;

// The list must hold exactly kThemeImageCount names. One too many does not compile, but one too
// few leaves a null that CheckThemeFiles would use as a name.
const WCHAR* const ThemeImages[kThemeImageCount] = {
    u"topbar.png",     u"system.png",    u"arrows.png",    u"vcbutton.png",  u"vcbar.png",
    u"buttonB.png",    u"buttonR.png",   u"buttonL.png",   u"buttons.png",   u"s2earrows.png",
    u"ecasterik.png",  u"stbg.png",      u"starrow.png",   u"sttopbar.png",  u"stonoff.png",
    u"stlrL.png",      u"stlrs.png",     u"stbutton.png",  u"stsystem.png",  u"stbox.png",
    u"stfirstbox.png", u"stlastbox.png", u"sback.png",     u"exit.png",      u"ppressed.png",
    u"ptbox.png",      u"ptbutton.png",  u"pwbox.png",     u"pwkey.png",     u"pwasterik.png",
    u"pwback.png",     u"buttonG.png",   u"buttonLG.png",  u"tbaron.png",    u"tbaroff.png",
    u"srroll.png",     u"srcover.png",   u"subbutton.png", u"stbuttonL.png", u"iconfolder.png",
    u"zoominout.png",  u"sarrows.png",   u"smenu.png",
};

namespace {

// Above 0, because DrawThemeBox draws nothing at 0.
constexpr BYTE kNewBoxOpacity = 2;
constexpr DWORD kNoTimeout = 999;  // seconds: a timeout that is 0 or missing

// A worker waits for its start or quit event; each start runs the job once. The start event stays
// set until the worker wakes, so a start that comes before it waits is not lost.
DWORD WorkerLoop(HANDLE* events, const WCHAR* name, void (*job)()) {
  for (;;) {
    // When both events are set the lower index wins, so a waiting start is run before the quit.
    DWORD result = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (result == WAIT_OBJECT_0) {
      // Reset before the job, so a start set while the job runs is kept for the next pass.
      ResetEvent(events[0]);
      job();
    } else if (result == WAIT_OBJECT_0 + 1) {
      DebugLog(u"Quit: %s", name);
      return 0;
    } else if (result == WAIT_FAILED) {
      // A wait that fails would fail again at once, so the worker ends instead of spinning.
      LogMessage(u"Error: %s", name);
      return 0;
    }
  }
}

// The worker is done: the window takes over, as at its timer.
void ReportEnd(bool succeeded, UINT timer) {
  ThemeJob.succeeded = succeeded;
  // A job that left a message keeps its box up for the user to close; without one, EndJob takes
  // the box down. The kind has to be set before the message is posted, since EndJob looks at it.
  if (ThemeJob.message[0]) ThemeJob.boxKind = Box_Message;
  PostMessage(Program.window, WM_TIMER, timer, 0);
}

void SaveJob() {
  DebugLog(u"Start: SaveThemeEvent");
  ThemeJob.progress = 0;
  // Works on the values copied by StartThemeSave, so settings changed during the save do not reach
  // the file.
  bool saved = SaveThemeJob(ThemeJob.saveValues, Workers.save.cancel, ThemeJob.message,
                            std::size(ThemeJob.message));
  ReportEnd(saved, Timer_ThemeSaved);
}

void LoadJob() {
  DebugLog(u"Start: LoadThemeEvent %s", ThemeJob.packagePath);
  ThemeJob.progress = 0;
  bool loaded = LoadThemeJob(ThemeJob.packagePath, Workers.load.cancel, ThemeJob.message,
                             std::size(ThemeJob.message));
  // The log shows 0 for success and 1 for failure.
  DebugLog(u"Theme loaded %d", int(!loaded));
  ReportEnd(loaded, Timer_ThemeLoaded);
  ClearThemeStaging();
}

// A message still on screen blocks a new job even though its own job is over. A box that is only
// fading out does not.
bool JobOrBoxUp() { return ThemeJob.job != Job_None || ThemeJob.boxKind != Box_None; }

// Has to be complete before the start event is set, because from then on the worker reads and
// writes these fields.
void BeginJob(ThemeJobKind job, ThemeBoxTitle title, ThemeBoxKind box) {
  ThemeJob.title = title;
  ThemeJob.message[0] = 0;
  ThemeJob.succeeded = false;
  ThemeJob.progress = 0;
  ThemeJob.boxOpacity = kNewBoxOpacity;
  ThemeJob.boxKind = box;
  ThemeJob.job = job;
  // ThemeBoxButtonReleased sets both flags even when it merely closes a message, so leftovers
  // would cancel the next job as it starts.
  Workers.save.cancel = false;
  Workers.load.cancel = false;
  StartKeepAwake();
  Program.redraw = true;
}

void EndJob() {
  KillTimer(Program.window, Timer_KeepAwake);
  BYTE kind = ThemeJob.boxKind;
  // A Box_Message stays until the user presses its button.
  if (kind == Box_Save || kind == Box_Load) ThemeJob.boxKind = Box_None;
  ThemeJob.job = Job_None;
  Program.redraw = true;
}

// A timeout of 0 must not reach the minimum in StartKeepAwake, where it would win. Of 60, 0, a
// missing value and 300, the result there is 60.
DWORD TimeoutSeconds(HKEY root, LPCWSTR key, LPCWSTR name) {
  DWORD seconds = 0;
  if (FAILED(RegistryGetDWORD(root, key, name, &seconds)) || seconds == 0) return kNoTimeout;
  return seconds;
}

}  // namespace

// The result points into ThemeImages and is not to be freed. Only the presence of a file is
// tested, not whether it is a readable picture.
const WCHAR* CheckThemeFiles() {
  for (const WCHAR* name : ThemeImages) {
    WCHAR path[MAX_PATH];
    _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", Companions.ProgramFolder, name);
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return name;
  }
  return nullptr;
}

void GetFileNamePart(LPCWSTR path, WCHAR* out, size_t capacity) {
  // Takes the first character as the separator, so the path has to begin with it:
  // "\Docs\Blue.varnel" gives "Blue.varnel". An empty path gives an empty name.
  const WCHAR* last = path[0] ? wcsrchr(path, path[0]) : nullptr;
  wcscpy_s(out, capacity, last ? last + 1 : path);
}

// events must point to two handles, start first and quit second, that outlive the thread.
DWORD SaveThemeEvent(LPVOID events) {
  return WorkerLoop(static_cast<HANDLE*>(events), u"SaveThemeEvent", SaveJob);
}

DWORD LoadThemeEvent(LPVOID events) {
  return WorkerLoop(static_cast<HANDLE*>(events), u"LoadThemeEvent", LoadJob);
}

void StartThemeSave() {
  if (JobOrBoxUp()) return;
  wcscpy_s(ThemeJob.name, MAX_PATH, u"THEME.VARNEL");
  SnapshotThemeValues(&ThemeJob.saveValues);
  BeginJob(Job_Save, Title_Saving, Box_Save);
  SetEvent(Workers.save.events[0]);
}

void RequestThemeLoad() {
  if (JobOrBoxUp()) return;
  // Emptied first, so that a choice left from an earlier time cannot pass for the answer to this
  // request.
  RegistrySetString(HKEY_CURRENT_USER, SettingsKeyPath, u"LoadTheme", u"");
  ThemeJob.loadPending = true;
  WCHAR pattern[MAX_PATH];
  _snwprintf(pattern, MAX_PATH, u"%s\\*.varnel", Companions.ProgramFolder);
  StartBrowser(pattern, Browse_Theme);
}

void ThemeBoxButtonReleased() {
  BYTE kind = ThemeJob.boxKind;
  if (kind != Box_Save && kind != Box_Message) return;
  // A cancelled save keeps its box until the worker ends; a message box has no worker to wait for
  // and is closed here.
  Workers.save.cancel = true;
  Workers.load.cancel = true;
  if (kind == Box_Message) ThemeJob.boxKind = Box_None;
  Program.redraw = true;
}

void CheckLoadTheme() {
  // Only the answer to the user's own Load Theme is taken, and never during another job.
  if (!ThemeJob.loadPending || JobOrBoxUp()) {
    DebugLog(u"CheckLoadTheme ignored");
    return;
  }
  WCHAR path[MAX_PATH] = {};
  // On an empty answer or a missing file the request stays pending, so a later choice is still
  // taken.
  if (FAILED(RegistryGetString(HKEY_CURRENT_USER, SettingsKeyPath, u"LoadTheme", path, MAX_PATH)) ||
      !path[0] || !FileExists(path))
    return;
  // Cleared so that one request starts at most one load.
  ThemeJob.loadPending = false;
  wcscpy_s(ThemeJob.packagePath, MAX_PATH, path);
  GetFileNamePart(path, ThemeJob.name, MAX_PATH);
  BeginJob(Job_Load, Title_Checking, Box_Load);
  SetEvent(Workers.load.events[0]);
}

void OnThemeSaveEnded() {
  KillTimer(Program.window, Timer_ThemeSaved);
  // Sets what the bar shows while the box fades: full after success, empty otherwise.
  ThemeJob.progress = ThemeJob.succeeded ? 100 : 0;
  EndJob();
}

void OnThemeLoadEnded() {
  KillTimer(Program.window, Timer_ThemeLoaded);
  EndJob();
  if (!ThemeJob.succeeded) {
    ThemeJob.progress = 0;
    return;
  }
  ThemeJob.progress = 100;
  // The loaded settings take effect through the service's restart; the rows are not saved.
  RestartKestrin();
  RequestExit();
}

// Sets a timer one second shorter than the shortest suspend or backlight timeout, so KeepAwakeTick
// comes before either runs out. A shortest timeout of 60 gives 59000 ms, and with none set it is
// 998 seconds. TimeoutSeconds never returns 0, so subtracting 1 cannot wrap.
void StartKeepAwake() {
  DWORD shortest = std::min(
      {TimeoutSeconds(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Power\\Timeouts",
                      u"BattSuspendTimeout"),
       TimeoutSeconds(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Power\\Timeouts",
                      u"ACSuspendTimeout"),
       TimeoutSeconds(HKEY_CURRENT_USER, u"ControlPanel\\BackLight", u"BatteryTimeout"),
       TimeoutSeconds(HKEY_CURRENT_USER, u"ControlPanel\\BackLight", u"ACTimeout")});
  DebugLog(u"SuspendTimout %d", int(shortest));
  SystemIdleTimerReset();
  // A one-second timeout still gives the timer a period.
  SetTimer(Program.window, Timer_KeepAwake, std::max<DWORD>(shortest - 1, 1) * 1000, nullptr);
}

void KeepAwakeTick() {
  // Only a key release is sent, without a press, to count as input.
  keybd_event(0xFC, 0, KEYEVENTF_KEYUP, 0);
  SystemIdleTimerReset();
}
