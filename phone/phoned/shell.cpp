// The shell family: the shell's windows that programs find, drive or subclass (the task bar
// "HHTaskBar", the 6.5 start menu "MSSTARTMENU" with its lock button, the notification bubble
// "WinCENotify", the desktop), the task bar and home screen drawn on the panel, full-screen mode
// and the work area, shell notifications, sounds and the notification LEDs.
#include "phone/phoned/shell.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "phone/phoned/device.h"
#include "phone/phoned/display.h"
#include "phone/phoned/profile.h"
#include "phone/phoned/process.h"
#include "phone/phoned/registry_store.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "phone/phoned/window_device.h"
#include "phone/phoned/window_post.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/files.h"
#include "platform/kernel/device_clock.h"
#include "platform/kernel/time.h"
#include "platform/shell/draw.h"
#include "platform/shell/shell.h"
#include "platform/window/messages.h"

namespace families {
namespace {

constexpr int kTaskBarHeightAt96 = 26;  // a Windows Mobile 6.5 task bar
constexpr uint32_t kLedCount = 2;       // the notification LED, then the vibrator
// The clock shows whole minutes but is checked every second, so the displayed time trails a new
// minute by about a second at most.
constexpr uint32_t kClockCheckMs = 1000;
constexpr uint32_t kFirstBuildOf65 = 21000;  // earlier builds run the 6.1 shell
// Each notification on show has a key below this one, named by class id and then by number
// (NoteKey). InitShell deletes the whole branch, so the registry and g_notes both start empty.
constexpr const char16_t* kNotesKey = u"System\\State\\Shell\\Notifications";
constexpr const char16_t* kHomeScreenPath = u"\\Windows\\manila.exe";

constexpr COLORREF kBarColour = RGB(0, 0, 0);
constexpr COLORREF kBarText = RGB(255, 255, 255);
constexpr COLORREF kHomeTop = RGB(16, 48, 96);
constexpr COLORREF kHomeBottom = RGB(4, 12, 28);
constexpr COLORREF kHomeText = RGB(255, 255, 255);
constexpr COLORREF kHomeSoftText = RGB(160, 180, 210);

constexpr uint64_t kLockButtonCommand = 22561;  // WM_COMMAND of the start menu's lock button

uint32_t g_taskbar = 0;
uint32_t g_notify_bubble = 0;
uint32_t g_start_menu = 0;  // 0 on a shell before 6.5
uint32_t g_lock_button = 0;
// True from PostRedraw until the queued Redraw begins. It is a plain bool, so PostRedraw belongs
// on the loop thread, although server::Post itself may be called from anywhere.
bool g_redraw_posted = false;
std::u16string g_shown_time;               // what the task bar and home screen show now
uint64_t g_sound_ends = 0;                 // device ms when the playing sound ends
uint64_t g_vibrator_on_since = 0;          // device ms; 0: off
std::vector<shell::Notification> g_notes;  // in the order they were added

// Converts a length at 96 dpi to device pixels, rounding down: the 26 of the task bar becomes 52
// at 192 dpi and 35 (from 35.47) at 131 dpi.
int Scaled(int at96) { return at96 * int(display::Dpi()) / 96; }
int TaskBarHeight() { return Scaled(kTaskBarHeightAt96); }

// ---- drawing

std::u16string Formatted(bool date, const WCHAR* picture) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  WCHAR text[64];
  int n = date ? GetDateFormatW(0, 0, &now, picture, text, 64)
               : GetTimeFormatW(0, 0, &now, picture, text, 64);
  // A successful call has null-terminated the text and counted that null in n, so the string is
  // built up to the null rather than from n. A failed call returns 0 and gives an empty string.
  return n > 0 ? std::u16string(text) : std::u16string();
}

// Draws g_shown_time instead of asking for the time, so Redraw has to set it first. The area
// starts at 0,0, which makes area.bottom the bar's height: a 52 pixel bar gets text of 31.
void PaintTaskBar(HDC dc, const RECT& area) {
  shelldraw::Fill(dc, area, kBarColour);
  int pad = Scaled(6);
  int text = area.bottom * 6 / 10;
  RECT inner{area.left + pad, area.top, area.right - pad, area.bottom};
  shelldraw::Text(dc, u"Start", inner, text, true, kBarText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  shelldraw::Text(dc, g_shown_time, inner, text, true, kBarText,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
}

// A vertical gradient, the time and the date.
void PaintHome(HDC dc, const RECT& area) {
  const int rows = std::max<int>(1, area.bottom - area.top);
  for (int y = 0; y < rows; ++y) {
    // Blends one colour channel for row y; a COLORREF keeps red at shift 0, green at 8 and blue at
    // 16. With 320 rows, red runs from 16 towards 4: row 160 gives 16 + (4 - 16) * 160 / 320 = 10,
    // and the last row gives 5, just short of the bottom colour.
    auto mix = [&](int shift) {
      int top = (kHomeTop >> shift) & 0xFF, bottom = (kHomeBottom >> shift) & 0xFF;
      return top + (bottom - top) * y / rows;
    };
    shelldraw::Fill(dc, RECT{area.left, area.top + y, area.right, area.top + y + 1},
                    RGB(mix(0), mix(8), mix(16)));
  }
  // The text hangs from the bar's nominal height, wherever the bar is now. At 192 dpi the time
  // takes rows 100 to 228 and the date 228 to 276.
  int top = TaskBarHeight() + Scaled(24);
  RECT time{area.left, top, area.right, top + Scaled(64)};
  shelldraw::Text(dc, g_shown_time, time, Scaled(52), true, kHomeText,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RECT date{area.left, time.bottom, area.right, time.bottom + Scaled(24)};
  // Unlike the time, the date is read while painting. That is enough, because the change to 0:00
  // at midnight makes CheckClock ask for a redraw anyway.
  shelldraw::Text(dc, Formatted(true, u"dddd', 'd MMMM"), date, Scaled(15), false, kHomeSoftText,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The flag is cleared first, so a request made from here on queues another pass. The time is
// stored before either window is painted because both painters read it, and so show the same
// minute.
void Redraw() {
  g_redraw_posted = false;
  g_shown_time = Formatted(false, u"H':'mm");
  shell::PaintDeviceWindow(windows::Desktop(), PaintHome);
  shell::PaintDeviceWindow(g_taskbar, PaintTaskBar);
}

// Merges requests: several size and position messages arriving before the queued Redraw runs cost
// one painting.
void PostRedraw() {
  if (g_redraw_posted) return;
  g_redraw_posted = true;
  server::Post(Redraw);
}

// After the screen turned (the window family fits the desktop): the task bar spans the screen's
// width while it sits in its place (the programs move it away and back by themselves).
void FitToScreen() {
  RECT screen = display::ScreenRect();
  RECT bar;
  bool shown;
  // The bar counts as in its place only at the top left corner with some height. Its height is
  // kept and only the width follows the screen: after a turn from 480x800 to 800x480, a bar of
  // 480x52 becomes 800x52. The redraw below happens either way, since the home screen needs its
  // new size too.
  if (windows::WindowPlace(g_taskbar, &bar, &shown) && bar.left == 0 && bar.top == 0 &&
      bar.bottom > 0)
    windows::MoveDeviceWindow(g_taskbar, RECT{0, 0, screen.right, bar.bottom});
  Redraw();
}

// Compares the time as it would be drawn with what was last drawn, so the screen is repainted only
// when the text differs. Each run books the next one; without that last line the clock would stop.
// InitShell books the first.
void CheckClock() {
  if (Formatted(false, u"H':'mm") != g_shown_time) PostRedraw();
  server::At(device_clock::NowMs() + kClockCheckMs, CheckClock);
}

// The system's own device lock, from the start menu's lock button: the menu closes.
void LockDevice() {
  windows::ShowDeviceWindow(g_start_menu, false);
  trace::Write("device-lock", trace::Json().Str("from", "start menu"));
}

// Window changes are posted, so they run as a separate task on the loop and not inside the
// handling of this message. A size or position change asks only for a redraw and not for
// FitToScreen, so the bar's own resizing there does not start another fitting. The result is 0 for
// every message.
int64_t OnShellWindowMessage(uint32_t hwnd, uint32_t message, uint64_t wparam, int64_t) {
  bool ours = hwnd == g_taskbar || hwnd == windows::Desktop();
  if (ours && message == WM_SETTINGCHANGE)
    server::Post(FitToScreen);
  else if (ours && (message == WM_WINDOWPOSCHANGED || message == WM_SIZE))
    PostRedraw();
  else if (hwnd == windows::Desktop() && (message == WM_KEYDOWN || message == WM_KEYUP))
    // The home screen takes the key (what a test sees of it, as of the stand-in programs).
    trace::Write("app", trace::Json()
                            .Str("class", "DesktopExplorerWindow")
                            .Str("event", "key")
                            .Num("vk", int64_t(wparam)));
  else if (hwnd == g_lock_button && message == WM_COMMAND && wparam == kLockButtonCommand)
    server::Post(LockDevice);
  return 0;
}

// ---- full screen and the work area

ipc::ShellFullScreen::Reply OnFullScreen(server::Client&, const ipc::ShellFullScreen::Args& in) {
  RECT place;
  bool shown;
  // The window is only checked for existence and named in the trace. The bar is one for the whole
  // device, so the request changes it for every program.
  if (!windows::WindowPlace(in.hwnd, &place, &shown)) return {.error = ERROR_INVALID_WINDOW_HANDLE};
  if (in.state & SHFS_HIDETASKBAR) windows::ShowDeviceWindow(g_taskbar, false);
  // Tested after the hide bit, so a request with both bits leaves the bar shown.
  if (in.state & SHFS_SHOWTASKBAR) windows::ShowDeviceWindow(g_taskbar, true);
  RECT bar;
  bool bar_shown = false;
  // Read back from the window, so the trace tells the bar's real state even when the request had
  // neither bit.
  windows::WindowPlace(g_taskbar, &bar, &bar_shown);
  trace::Write(
      "fullscreen",
      trace::Json().Num("hwnd", in.hwnd).Num("state", in.state).Bool("taskbar", bar_shown));
  return {};
}

// The work area does not follow the bar's moves or SHFullScreen: programs that move the bar
// away size it back from the work area's top.
ipc::ShellWorkArea::Reply OnWorkArea(server::Client&, const ipc::ShellWorkArea::Args&) {
  RECT screen = display::ScreenRect();
  // On a 480x800 screen at 192 dpi the area is 0,52 to 480,800. The minimum keeps the top from
  // passing the bottom of a very short screen.
  int32_t top = std::min<int32_t>(TaskBarHeight(), screen.bottom);
  return {.area = {0, top, screen.right, screen.bottom}};
}

// ---- sounds and LEDs

ipc::ShellSound::Reply OnSound(server::Client&, const ipc::ShellSound::Args& in) {
  uint64_t now = device_clock::NowMs();
  switch (in.kind) {
    case ipc::SoundKind::File: {
      // No audio is played here; the handler only keeps the time at which the sound ends, from the
      // length the program sent. After a 3000 ms sound at 10000, a SND_NOSTOP request at 12000 is
      // turned down and the end stays 13000. Without the flag, a 500 ms sound at 12000 takes over
      // and the end becomes 12500. A refusal is told in `played`, not as an error.
      bool played = !(in.detail & SND_NOSTOP) || now >= g_sound_ends;
      if (played) g_sound_ends = now + in.length_ms;
      trace::Write("sound", trace::Json()
                                .WStr("file", in.device_path)
                                .Num("flags", in.detail)
                                .Num("ms", in.length_ms)
                                .Bool("played", played));
      return {.played = played};
    }
    case ipc::SoundKind::Stop:
      // With the end at 0, the next SND_NOSTOP request finds nothing playing. A beep, below,
      // leaves the end time alone.
      g_sound_ends = 0;
      trace::Write("sound", trace::Json().Bool("stop", true));
      return {.played = true};
    case ipc::SoundKind::Beep:
      trace::Write("sound", trace::Json().Num("beep", in.detail));
      return {.played = true};
  }
  // Reached when the kind matches none of the cases above.
  return {.error = ERROR_INVALID_PARAMETER};
}

ipc::ShellLedCount::Reply OnLedCount(server::Client&, const ipc::ShellLedCount::Args&) {
  return {.count = kLedCount};
}

ipc::ShellLed::Reply OnLed(server::Client&, const ipc::ShellLed::Args& in) {
  if (in.led >= kLedCount || in.state < 0 || in.state > 2)
    return {.error = ERROR_INVALID_PARAMETER};
  // The last LED is the vibrator, for which states 1 and 2 both mean on.
  if (in.led == kLedCount - 1) {
    uint64_t now = device_clock::NowMs();
    trace::Json j;
    j.Num("led", in.led).Bool("on", in.state != 0);
    // The length is worked out before the start time is cleared below. A repeated "on" keeps the
    // first start: on at 5000, on again at 5200 and off at 5600 traces 600 ms. An "off" while
    // already off traces no length.
    if (in.state == 0 && g_vibrator_on_since) j.Num("ms", int64_t(now - g_vibrator_on_since));
    if (in.state == 0)
      g_vibrator_on_since = 0;
    else if (!g_vibrator_on_since)
      g_vibrator_on_since = now;
    trace::Write("vibrate", j);
  } else {
    trace::Write("led", trace::Json().Num("led", in.led).Num("state", in.state));
  }
  return {};
}

// ---- notifications

std::u16string NoteKey(const std::u16string& class_id, uint32_t id) {
  std::string number = std::to_string(id);
  // The digits are ASCII, so copying them char by char into UTF-16 is exact. For id 7 the path
  // ends in the class id, a backslash and "7".
  return std::u16string(kNotesKey) + u"\\" + class_id + u"\\" +
         std::u16string(number.begin(), number.end());
}

// A notification is identified by class id and number together, and class ids are compared in
// their folded form. The result is g_notes.end() when there is none, and adding or erasing an
// entry invalidates it.
std::vector<shell::Notification>::iterator FindNote(const std::u16string& class_id, uint32_t id) {
  return std::find_if(g_notes.begin(), g_notes.end(), [&](const shell::Notification& n) {
    return n.id == id && regstore::Fold(n.class_id) == regstore::Fold(class_id);
  });
}

// A class id as the platform spells it: "{8-4-4-4-12}".
bool WellFormedClass(const std::u16string& text) {
  // 32 hex digits, 4 dashes and 2 braces make 38. The length is tested first because front() and
  // back() need a string that is not empty.
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return false;
  for (size_t i = 1; i < 37; ++i) {
    char16_t c = text[i];
    // Index 0 is the brace, so the first eight digits are at 1 to 8 and the first dash is at 9.
    // Since only hex digits and dashes pass between the braces, a class id cannot add a level to
    // the path in NoteKey.
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    if (dash ? c != u'-' : !hex) return false;
  }
  return true;
}

void TraceNote(const char* op, const shell::Notification& n) {
  trace::Write("notification", trace::Json()
                                   .Str("op", op)
                                   .WStr("class", n.class_id)
                                   .Num("id", n.id)
                                   .Num("flags", n.flags)
                                   .WStr("title", n.title));
}

shell::Notification FromWire(const ipc::Note& in, uint32_t pid) {
  shell::Notification n;
  n.class_id = in.class_id;
  n.id = in.id;
  n.priority = in.priority;
  n.duration_s = in.duration_s;
  n.flags = in.flags;
  n.sink = in.sink;
  n.lparam = in.lparam;
  n.title = in.title;
  n.html = in.html;
  // The owner is the process id of the connection, not a field of the request.
  n.pid = pid;
  return n;
}

ipc::ShellNoteAdd::Reply OnNoteAdd(server::Client& from, const ipc::ShellNoteAdd::Args& in) {
  return {.error = shell::AddNotification(FromWire(in.note, from.process_id))};
}

ipc::ShellNoteUpdate::Reply OnNoteUpdate(server::Client&, const ipc::ShellNoteUpdate::Args& in) {
  auto it = FindNote(in.note.class_id, in.note.id);
  if (it == g_notes.end()) return {.error = ERROR_NOT_FOUND};
  // Only the fields named in the mask are overwritten. The class id and number never change here,
  // so the registry key stays valid for the entry.
  if (in.mask & SHNUM_PRIORITY) it->priority = in.note.priority;
  if (in.mask & SHNUM_DURATION) it->duration_s = in.note.duration_s;
  if (in.mask & SHNUM_HTML) it->html = in.note.html;
  if (in.mask & SHNUM_TITLE) it->title = in.note.title;
  if (in.mask & SHNUM_FLAGS) it->flags = in.note.flags;
  TraceNote("update", *it);
  return {};
}

ipc::ShellNoteRemove::Reply OnNoteRemove(server::Client&, const ipc::ShellNoteRemove::Args& in) {
  return {.error = shell::RemoveNotification(in.class_id, in.id)};
}

ipc::ShellNoteList::Reply OnNoteList(server::Client&, const ipc::ShellNoteList::Args&) {
  std::string json = "[";
  for (const shell::Notification& n : g_notes) {
    trace::Json j;
    j.WStr("class", n.class_id).Num("id", n.id).Num("priority", n.priority);
    j.Num("duration", n.duration_s).Num("flags", n.flags).Num("sink", n.sink);
    j.Num("lParam", n.lparam).WStr("title", n.title).WStr("html", n.html).Num("pid", n.pid);
    // A length above 1 means an entry already follows the opening bracket, so a comma is due; an
    // empty list gives "[]". The inner parentheses make the right side a std::string before the
    // comma is joined to it.
    json += (json.size() > 1 ? "," : "") + ("{" + j.members() + "}");
  }
  return {.json = json + "]"};
}

// ---- the start menu

ipc::ShellStartMenu::Reply OnStartMenu(server::Client&, const ipc::ShellStartMenu::Args& in) {
  // MakeWindows leaves the handle 0 on builds before 6.5, which have no such menu.
  if (!g_start_menu) return {.error = ERROR_NOT_SUPPORTED};
  trace::Write("start-menu", trace::Json().Str("op", in.lock ? "lock" : "open"));
  if (in.lock)
    windows::PostFromDevice(g_lock_button, WM_COMMAND, kLockButtonCommand, 0);
  else
    windows::ShowDeviceWindow(g_start_menu, true);
  return {};
}

// ---- the windows

void MakeWindows() {
  RECT screen = display::ScreenRect();
  g_taskbar = windows::CreateDeviceWindow(u"HHTaskBar", u"",
                                          RECT{0, 0, screen.right, TaskBarHeight()}, true, true);
  // The notification bubble, and on the 6.5 shell its start menu with the lock button (a
  // "menu_worker" of the same program): hidden until they are used.
  g_notify_bubble =
      windows::CreateDeviceWindow(u"WinCENotify", u"WinCENotify", screen, true, false);
  // Returning here leaves g_start_menu and g_lock_button at 0.
  if (display::OsBuild() < kFirstBuildOf65) return;
  g_start_menu = windows::CreateDeviceWindow(u"MSSTARTMENU", u"Start", screen, true, false);
  // A strip one bar high along the bottom edge: rows 748 to 800 on a 480x800 screen at 192 dpi.
  g_lock_button = windows::CreateDeviceWindow(
      u"menu_worker", u"", RECT{0, screen.bottom - TaskBarHeight(), screen.right, screen.bottom},
      true, false);
}

// The maker's home screen of the profiles that have one ("home": "manila"): the stand-in program
// beside phoned, laid down as \Windows\manila.exe and started at boot as the shell would.
void StartHomeScreen() {
  std::string text, home;
  // The order matters: the profile's text must be read before it can be parsed for "home". A
  // profile without that entry, or with another value, starts nothing.
  if (!profile::Read(device::Get().profile, &text) || !profile::Profile(text).Text("home", &home) ||
      home != "manila")
    return;
  std::error_code ec;
  std::filesystem::path standin =
      std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "standin";
  std::string host;
  CreateDirectoryW(u"\\Windows", nullptr);
  if (!device_fs::ToHostPath(kHomeScreenPath, &host, true)) return;
  std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // written out before StartProgram is called on it. Truncating replaces what an earlier boot
  // left.
  std::ofstream(host, std::ios::trunc) << "varnel-exe:" << standin.string() << "\n";
  uint32_t pid = 0;
  StartProgram(kHomeScreenPath, u"", SW_SHOW, 0, &pid);
}

}  // namespace

void InitShell() {
  server::Handle<ipc::ShellFullScreen>(OnFullScreen);
  server::Handle<ipc::ShellWorkArea>(OnWorkArea);
  server::Handle<ipc::ShellSound>(OnSound);
  server::Handle<ipc::ShellLedCount>(OnLedCount);
  server::Handle<ipc::ShellLed>(OnLed);
  server::Handle<ipc::ShellNoteAdd>(OnNoteAdd);
  server::Handle<ipc::ShellNoteUpdate>(OnNoteUpdate);
  server::Handle<ipc::ShellNoteRemove>(OnNoteRemove);
  server::Handle<ipc::ShellNoteList>(OnNoteList);
  server::Handle<ipc::ShellStartMenu>(OnStartMenu);
  regstore::DeleteKey(regstore::kLocalMachine, kNotesKey);  // what an earlier boot showed
  // The windows must exist before Redraw paints them and before the message callback compares
  // handles with them.
  MakeWindows();
  windows::OnDeviceWindowMessage(OnShellWindowMessage);
  Redraw();
  server::At(device_clock::NowMs() + kClockCheckMs, CheckClock);
  // Time 0 has already been reached, so this runs on the loop and not inside InitShell.
  server::At(0, StartHomeScreen);
}

}  // namespace families

namespace shell {

uint32_t AddNotification(const Notification& note) {
  using families::g_notes;
  if (!families::WellFormedClass(note.class_id)) return ERROR_INVALID_PARAMETER;
  // A second notification with the same class id and number is refused and the first stays as it
  // was; changing one is the task of OnNoteUpdate.
  if (families::FindNote(note.class_id, note.id) != g_notes.end()) return ERROR_ALREADY_EXISTS;
  uint64_t key = 0;
  bool created = false;
  regstore::OpenKey(regstore::kLocalMachine, families::NoteKey(note.class_id, note.id), true, &key,
                    &created);
  g_notes.push_back(note);
  families::TraceNote("add", note);
  // The bubble hears of every notification it shows.
  windows::PostFromDevice(families::g_notify_bubble, WM_NOTIFY, note.id, 0);
  return ERROR_SUCCESS;
}

// Paints a window in its own coordinates, with 0,0 at its top left corner. A window without a
// place, a store or a DC is skipped silently. Whether it is shown is not considered, so a hidden
// one is painted as well.
void PaintDeviceWindow(uint32_t hwnd, const std::function<void(HDC dc, const RECT& area)>& paint) {
  RECT place;
  bool shown;
  if (!windows::WindowPlace(hwnd, &place, &shown)) return;
  gdi::Surface store = display::DeviceWindowStore(hwnd);
  if (!store.origin) return;
  HDC dc = gdi::CreateSurfaceDC(store, int(display::Dpi()));
  if (!dc) return;
  // The smaller of window and store in each direction, so painting stays inside the store when the
  // two sizes differ: a window 800 wide with a store 480 wide is painted 480 wide.
  RECT area{0, 0, std::min(place.right - place.left, store.width),
            std::min(place.bottom - place.top, store.height)};
  if (area.right > 0 && area.bottom > 0) {
    paint(dc, area);
    // Reported only after painting, with the same area that was painted.
    display::DeviceWindowDrawn(hwnd, area);
  }
  DeleteDC(dc);
}

int BarHeight() { return families::TaskBarHeight(); }

uint32_t RemoveNotification(const std::u16string& class_id, uint32_t id) {
  auto it = families::FindNote(class_id, id);
  if (it == families::g_notes.end()) return ERROR_NOT_FOUND;
  // The key is built from the class id stored when the notification was added, whatever spelling
  // the caller used. The key and the trace both read the entry, so erasing it comes last.
  regstore::DeleteKey(regstore::kLocalMachine, families::NoteKey(it->class_id, id));
  families::TraceNote("remove", *it);
  families::g_notes.erase(it);
  return ERROR_SUCCESS;
}

}  // namespace shell
