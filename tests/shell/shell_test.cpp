// The device's shell: its windows, full-screen mode and the work area, what the panel shows with
// nothing running, message boxes on the panel, notifications, special folders, sounds and the
// vibrator. The test process is a program of the device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

using harness::Picture;
using harness::ReadPng;

// Channels within `tolerance` of each other (the panel keeps 5 and 6 bits of each).
bool Near(uint32_t a, uint32_t b, int tolerance = 8) {
  // Compares the three colour bytes in turn. One step of a 5-bit channel is 8, so the default
  // tolerance accepts a colour rounded by the panel: 0x18 against 0x20 passes, 0x18 against 0x21
  // does not.
  for (int shift : {0, 8, 16}) {
    int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d < -tolerance || d > tolerance) return false;
  }
  return true;
}

// Polls `done` until it holds or the time runs out. The condition is tested before the clock, so
// it runs at least once. Nothing here dispatches window messages: a condition that waits for one
// has to pump the queue itself.
bool Eventually(const std::function<bool()>& done, int timeout_ms = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The result of GetWindowRect is not checked; the rectangle starts as zeros so that it is never
// read uninitialised.
RECT RectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

RECT WorkArea() {
  RECT r{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Boots a device for the test and keeps it in `device_` for the test's lifetime. Derived fixtures
// pass other boot options through the constructor, because the device is already built when SetUp
// runs.
class ShellTest : public ::testing::Test {
 protected:
  explicit ShellTest(harness::BootOptions options = {}) : device_(options) {}

  // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a booted
  // device.
  void SetUp() override { ASSERT_TRUE(device_.booted()); }

  // Has the `shot` command write the panel to a PNG in the device's folder and reads it back. The
  // file name is the same for each shot, so a later one replaces the earlier; keep the returned
  // Picture, not the file, to compare two moments.
  Picture Shot() {
    std::string file = device_.folder() + "/shot.png";
    EXPECT_EQ(device_.Phone({"shot", file}), 0);
    return ReadPng(file);
  }

  // A plain window of this program, in front.
  HWND MakeWindow() {
    // A static local is initialised once in the process, so a second call does not register the
    // same class name again, which RegisterClass would refuse.
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = u"ShellTestWin";
      return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // Style 0 lacks WS_VISIBLE, so the window starts hidden and a test that needs it on screen has
    // to call ShowWindow.
    HWND hwnd = CreateWindowEx(0, u"ShellTestWin", u"Test", 0, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    return hwnd;
  }

  harness::Device device_;
};

TEST_F(ShellTest, TheShellsWindowsAreThereForProgramsToFind) {
  HWND bar = FindWindow(u"HHTaskBar", nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(Same(RectOf(bar), RECT{0, 0, 480, 52}));  // 26 px at 96 dpi, the panel is 192
  EXPECT_TRUE(IsWindowVisible(bar));
  // Both sides are cast to LONG because GetWindowLong returns a signed value while the style
  // constant is unsigned.
  EXPECT_EQ(GetWindowLong(bar, GWL_EXSTYLE) & LONG(WS_EX_TOPMOST), LONG(WS_EX_TOPMOST));

  HWND start = FindWindow(u"MSSTARTMENU", nullptr);
  ASSERT_NE(start, nullptr);
  // One element more than the 20 passed to GetWindowText, so the last one stays zero and the text
  // is terminated.
  WCHAR text[21] = {};
  EXPECT_GT(GetWindowText(start, text, 20), 0);
  // The 6.5 lock button is a "menu_worker" of the start menu's program.
  HWND worker = FindWindow(u"menu_worker", nullptr);
  ASSERT_NE(worker, nullptr);
  // The two ids start out different, so the comparison below cannot pass merely because neither
  // call filled its variable.
  DWORD start_pid = 1, worker_pid = 2;
  GetWindowThreadProcessId(start, &start_pid);
  GetWindowThreadProcessId(worker, &worker_pid);
  EXPECT_EQ(start_pid, worker_pid);

  EXPECT_NE(FindWindow(u"WinCENotify", u"WinCENotify"), nullptr);
  HWND desktop = FindWindow(u"DesktopExplorerWindow", u"Desktop");
  EXPECT_EQ(desktop, GetDesktopWindow());
  // None of the bars takes the foreground from the desktop.
  EXPECT_EQ(GetForegroundWindow(), desktop);
  // Showing a program's window and hiding it again must hand the foreground back to the desktop,
  // not to one of the shell's bars.
  HWND mine = MakeWindow();
  ShowWindow(mine, SW_SHOW);
  ShowWindow(mine, SW_HIDE);
  EXPECT_EQ(GetForegroundWindow(), desktop);
}

// Messages in the order the replaced procedure saw them. These are globals because a window
// procedure is a plain function and cannot capture a test's locals.
std::vector<UINT> g_bubble_messages;
LONG_PTR g_bubble_owner = 0;

// Notes the message, then passes it on to the procedure that was there before, so the shell's
// window keeps its behaviour and its answers. The old value goes through CallWindowProc because
// Windows does not promise that it is a directly callable address.
LRESULT BubbleProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  g_bubble_messages.push_back(message);
  return CallWindowProc(reinterpret_cast<WNDPROC>(g_bubble_owner), hwnd, message, wparam, lparam);
}

TEST_F(ShellTest, AProgramSubclassesTheShellsWindowsAndHandsMessagesBack) {
  HWND bubble = FindWindow(u"WinCENotify", u"WinCENotify");
  ASSERT_NE(bubble, nullptr);
  // SetWindowLong returns the procedure it replaces. That value is needed twice: by
  // BubbleProcedure to forward messages, and at the end to restore the window.
  g_bubble_owner = SetWindowLong(bubble, GWL_WNDPROC, LONG_PTR(BubbleProcedure));
  ASSERT_NE(g_bubble_owner, 0);
  EXPECT_EQ(SendMessage(bubble, WM_APP + 1, 0, 0), 0);  // the shell's own procedure answers 0
  PostMessage(bubble, WM_COMMAND, 8203, 0xF000);
  MSG msg;
  // A posted message reaches the procedure when it is dispatched, so the condition pumps the queue
  // itself. It waits for two entries: the WM_APP + 1 sent above and the posted WM_COMMAND.
  ASSERT_TRUE(Eventually([&] {
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return g_bubble_messages.size() >= 2;
  }));
  EXPECT_EQ(g_bubble_messages, (std::vector<UINT>{WM_APP + 1, WM_COMMAND}));
  // The value returned now is the procedure being taken off, which proves that ours was still the
  // one installed.
  EXPECT_EQ(SetWindowLong(bubble, GWL_WNDPROC, g_bubble_owner), LONG_PTR(BubbleProcedure));
  PostMessage(bubble, WM_COMMAND, 8203, 0xF000);  // back with the shell: nothing reaches us
  // An absence cannot be waited for with Eventually, so the test gives the message 20 ms to
  // arrive, drains the queue and checks that the count is still 2.
  Sleep(20);
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(g_bubble_messages.size(), 2u);
}

TEST_F(ShellTest, FullScreenHidesAndShowsTheTaskBarAndTheWorkAreaStaysBelowIt) {
  HWND bar = FindWindow(u"HHTaskBar", nullptr);
  HWND mine = MakeWindow();
  ASSERT_TRUE(bar && mine);
  // The 480 x 800 screen less the 52 rows of the bar.
  const RECT below_bar{0, 52, 480, 800};
  EXPECT_TRUE(Same(WorkArea(), below_bar));

  EXPECT_TRUE(SHFullScreen(mine, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON));
  EXPECT_FALSE(IsWindowVisible(bar));
  EXPECT_TRUE(Same(WorkArea(), below_bar));  // programs size the bar back from it
  EXPECT_TRUE(SHFullScreen(mine, SHFS_SHOWTASKBAR | SHFS_SHOWSTARTICON));
  EXPECT_TRUE(IsWindowVisible(bar));
  // A handle that names no window must be refused before anything happens to the bar, hence the
  // second look at its visibility.
  EXPECT_FALSE(SHFullScreen(reinterpret_cast<HWND>(uintptr_t(0x7FFF0)), SHFS_HIDETASKBAR));
  EXPECT_TRUE(IsWindowVisible(bar));
  // The traced state is the sum of the last accepted call's flags: SHFS_SHOWTASKBAR (1) plus
  // SHFS_SHOWSTARTICON (16) is 17.
  EXPECT_TRUE(device_.WaitTrace(R"("ev":"fullscreen".*"state":17,"taskbar":true)"));

  // The programs' two ways of moving the bar away, each undone from the work area.
  const RECT away[] = {{0, -52, 480, 0}, {0, -52, 0, -52}};
  // The first rectangle slides the bar up at its full height of 52; the second also shrinks it to
  // height 0.
  for (const RECT& r : away) {
    MoveWindow(bar, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    EXPECT_TRUE(Same(RectOf(bar), r));
    RECT area = WorkArea();
    // The work area's right edge (480) and top (52) serve as the bar's width and height. This
    // works because the work area does not follow the bar when it is moved: had its top gone to 0,
    // the bar would come back with no height.
    MoveWindow(bar, 0, 0, area.right, area.top, FALSE);
    EXPECT_TRUE(Same(RectOf(bar), RECT{0, 0, 480, 52}));
  }
}

TEST_F(ShellTest, AnIdleDeviceShowsTheTaskBarOverTheHomeScreen) {
  Picture shown = Shot();
  ASSERT_EQ(shown.width, 480);
  ASSERT_EQ(shown.height, 800);
  EXPECT_EQ(shown.At(240, 26), 0x000000u);  // the bar between its start text and its clock
  uint32_t home = shown.At(10, 400);
  // A pixel is 0xRRGGBB, so this compares the low byte, blue, with the high byte, red. It checks
  // the tint without fixing an exact shade.
  EXPECT_GT(home & 0xFF, (home >> 16) & 0xFF);  // the home screen's blue
  // Looks for at least one pure white pixel in a block whose upper bounds are excluded. That shows
  // some text is drawn there without depending on the time it displays.
  auto white_in_rows = [&](int from, int to, int x_from, int x_to) {
    for (int y = from; y < to; ++y)
      for (int x = x_from; x < x_to; ++x)
        if (shown.At(x, y) == 0xFFFFFFu) return true;
    return false;
  };
  EXPECT_TRUE(white_in_rows(0, 52, 380, 480));  // the bar's clock
  EXPECT_TRUE(white_in_rows(76, 204, 0, 480));  // the home screen's clock

  // With the bar hidden the home screen shows where it was.
  HWND mine = MakeWindow();
  SHFullScreen(mine, SHFS_HIDETASKBAR);
  // The same pixel was black while the bar covered it, so a clear blue part means the home screen
  // is now drawn there.
  EXPECT_GT(Shot().At(240, 26) & 0xFF, 0x20u);
}

TEST_F(ShellTest, AMessageBoxIsDrawnOnThePanelAndATapOnAButtonAnswersIt) {
  // The two buttons share the row, so a tap at a quarter of the width lands on the left one (OK)
  // and one at three quarters on the right one (Cancel).
  struct Case {
    double x_share;  // where across the button row the tap lands
    int answer;
  };
  for (const Case& c : {Case{0.25, IDOK}, Case{0.75, IDCANCEL}}) {
    std::atomic<int> answer{0};  // set by the asking thread once MessageBox returns
    // MessageBox does not return until the box is answered, so it runs on a thread of its own
    // while the test looks at the panel and taps.
    std::thread asker(
        [&] { answer = MessageBox(nullptr, u"Leave now?", u"Kestrin Message", MB_OKCANCEL); });
    // Declared after the thread, so it is destroyed first and joins it; destroying a std::thread
    // that is still joinable would end the process. If the box is still open, for instance after a
    // failed ASSERT, WM_CLOSE lets MessageBox return so that the join can finish. If the box is
    // already gone, it just joins.
    struct Closer {  // a failed check still ends the box and its thread
      std::thread& asker;
      ~Closer() {
        if (HWND left = FindWindow(u"Dialog", u"Kestrin Message"))
          PostMessage(left, WM_CLOSE, 0, 0);
        asker.join();
      }
    } closer{asker};
    HWND box = nullptr;
    // The condition also stores the handle, so `box` is valid once the wait succeeds.
    ASSERT_TRUE(
        Eventually([&] { return (box = FindWindow(u"Dialog", u"Kestrin Message")) != nullptr; }));
    RECT r = RectOf(box);
    EXPECT_EQ(r.left, 480 - r.right);  // centred
    // The space above and below may differ by one pixel, when the height left over is odd.
    EXPECT_LE(std::abs(r.top - (800 - r.bottom)), 1);
    // The caption bar's blue, right of the caption's text.
    ASSERT_TRUE(Eventually([&] { return Near(Shot().At(r.right - 8, r.top + 4), 0x184080); }));
    Picture shown = Shot();
    EXPECT_TRUE(Near(shown.At(r.left + 100, (r.top + r.bottom) / 2 - 20), 0xF0F0F0));  // its body

    // For a box from 90 to 390 the shares 0.25 and 0.75 give x = 165 and x = 315.
    int x = r.left + int((r.right - r.left) * c.x_share);
    int y = r.bottom - 16 - 26;  // the middle of the button row (8 + 13 px at 96 dpi)
    EXPECT_EQ(device_.Phone({"tap", std::to_string(x), std::to_string(y)}), 0);
    EXPECT_TRUE(Eventually([] { return FindWindow(u"Dialog", u"Kestrin Message") == nullptr; }));
    // The window may vanish before the asking thread has stored the result, so this is a separate
    // wait. Zero can stand for "no answer yet" because IDOK and IDCANCEL are both nonzero.
    EXPECT_TRUE(Eventually([&] { return answer.load() != 0; }));
    EXPECT_EQ(answer.load(), c.answer);
  }
}

TEST_F(ShellTest, NotificationsAreAddedUpdatedAndRemovedAndListedByTheShell) {
  // The class id and dwID together identify a notification; the calls below vary one or the other
  // to check the lookup.
  SHNOTIFICATIONDATA note{};
  note.cbStruct = sizeof note;
  note.dwID = 5;
  note.npPriority = SHNP_INFORM;
  note.csDuration = 10;
  note.grfFlags = SHNF_SILENT;
  ASSERT_EQ(CLSIDFromString(u"{15F11F90-8A5F-454C-89FC-BA9B7AAB0CAD}", &note.clsid), S_OK);
  note.pszTitle = u"Reminder";
  note.pszHTML = u"<b>Dentist</b>";
  // The shell mirrors its notifications in the registry: a key named after the class id, with a
  // subkey for the notification's number.
  const WCHAR* key = u"System\\State\\Shell\\Notifications\\{15F11F90-8A5F-454C-89FC-BA9B7AAB0CAD}";

  EXPECT_EQ(SHNotificationAdd(&note), ERROR_SUCCESS);
  // Adding the same class id and number twice is refused; changes go through SHNotificationUpdate.
  EXPECT_EQ(SHNotificationAdd(&note), ERROR_ALREADY_EXISTS);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, 0, &k), ERROR_SUCCESS);
  WCHAR name[32];
  // The size counts characters, including room for the terminating zero, and not bytes.
  DWORD name_size = 32;
  EXPECT_EQ(RegEnumKeyEx(k, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"5");  // the first subkey names the notification
  RegCloseKey(k);

  // The title is changed as well, but SHNUM_FLAGS asks for the flags alone to be taken over. The
  // listing must therefore still say "Reminder" while its flags become 8 + 16 + 32 = 56.
  note.grfFlags = SHNF_FORCEMESSAGE | SHNF_DISPLAYON | SHNF_SILENT;
  note.pszTitle = u"Ignored";
  EXPECT_EQ(SHNotificationUpdate(SHNUM_FLAGS, &note), ERROR_SUCCESS);
  std::string list = device_.PhoneOut({"notifications"});
  EXPECT_NE(list.find(R"("id":5,"priority":433,"duration":10,"flags":56)"), std::string::npos)
      << list;
  EXPECT_NE(list.find(R"("title":"Reminder","html":"<b>Dentist</b>")"), std::string::npos) << list;

  // A copy with the same class id but another number: an update does not create what is missing.
  SHNOTIFICATIONDATA other = note;
  other.dwID = 6;
  EXPECT_EQ(SHNotificationUpdate(SHNUM_FLAGS, &other), ERROR_NOT_FOUND);
  // A cbStruct smaller than the structure is rejected before the contents count.
  other.cbStruct = 4;
  EXPECT_EQ(SHNotificationAdd(&other), ERROR_INVALID_PARAMETER);

  // The lower-case text must parse to the same id, so the removal finds the notification added
  // under the upper-case one.
  CLSID lower{};
  ASSERT_EQ(CLSIDFromString(u"{15f11f90-8a5f-454c-89fc-ba9b7aab0cad}", &lower), S_OK);
  EXPECT_EQ(SHNotificationRemove(&lower, 5), ERROR_SUCCESS);
  EXPECT_EQ(SHNotificationRemove(&lower, 5), ERROR_NOT_FOUND);
  // Removal also has to take the subkey out of the registry, not just the entry out of the shell's
  // list.
  EXPECT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, (std::u16string(key) + u"\\5").c_str(), 0, 0, &k),
            ERROR_SUCCESS);
  EXPECT_EQ(device_.PhoneOut({"notifications"}), "[]\n");
  // WaitTrace takes a regular expression, so the braces of the class id are escaped.
  for (const char* op : {"add", "update", "remove"})
    EXPECT_TRUE(
        device_.WaitTrace(std::string(R"("ev":"notification","op":")") + op +
                          R"(","class":"\{15F11F90-8A5F-454C-89FC-BA9B7AAB0CAD\}","id":5)"));
}

TEST(ClassIdText, ParsesEitherCaseAndRefusesMalformedText) {
  CLSID c{};
  // Mixed case on purpose. The first three groups are read as numbers, while the last two are kept
  // as eight bytes in the order they are written.
  ASSERT_EQ(CLSIDFromString(u"{A877D65b-239C-47a7-9304-0D347F580408}", &c), S_OK);
  EXPECT_EQ(c.Data1, 0xA877D65Bu);
  EXPECT_EQ(c.Data2, 0x239C);
  EXPECT_EQ(c.Data3, 0x47A7);
  const BYTE tail[8] = {0x93, 0x04, 0x0D, 0x34, 0x7F, 0x58, 0x04, 0x08};
  EXPECT_EQ(std::memcmp(c.Data4, tail, 8), 0);
  // Among the malformed texts: one without braces, one a digit short, one with a plus sign where
  // the first hyphen belongs, and one starting with G, which is no hex digit.
  for (const WCHAR* bad :
       {u"A877D65B-239C-47a7-9304-0D347F580408", u"{A877D65B-239C-47a7-9304-0D347F58040}",
        u"{A877D65B+239C-47a7-9304-0D347F580408}", u"{G877D65B-239C-47a7-9304-0D347F580408}", u""})
    EXPECT_EQ(CLSIDFromString(bad, &c), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromString(nullptr, &c), E_INVALIDARG);
}

TEST_F(ShellTest, TheEmergencyCallListIsNumbersEndedByAnEmptyOne) {
  WCHAR list[1024];
  ASSERT_EQ(SHGetEmergencyCallList(list, 1024), S_OK);
  std::vector<std::u16string> numbers;
  // Steps from string to string: the body stores the number first, so the increment can use its
  // length plus one for the terminator. With "112" and "911" the positions are 0, 4 and 8, and the
  // zero at 8 ends the loop.
  for (const WCHAR* at = list; *at; at += numbers.back().size() + 1) numbers.push_back(at);
  EXPECT_EQ(numbers, (std::vector<std::u16string>{u"112", u"911"}));
  // The whole list takes 4 + 4 + 1 = 9 characters, so a buffer of 8 is one too small, and the call
  // fails rather than cutting the list short.
  EXPECT_EQ(SHGetEmergencyCallList(list, 8), E_INVALIDARG);
  EXPECT_EQ(SHGetEmergencyCallList(nullptr, 1024), E_INVALIDARG);
}

TEST_F(ShellTest, SpecialFoldersAreTheDevicesAndAreMadeOnRequest) {
  struct Case {
    int csidl;
    const WCHAR* path;
  };
  const Case cases[] = {
      {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
      {CSIDL_STARTUP, u"\\Windows\\StartUp"},
      {CSIDL_PERSONAL, u"\\My Documents"},
      {CSIDL_WINDOWS, u"\\Windows"},
      {CSIDL_PROGRAM_FILES, u"\\Program Files"},
      {CSIDL_MYPICTURES, u"\\My Documents\\My Pictures"},
  };
  for (const Case& c : cases) {
    WCHAR path[MAX_PATH] = {};
    // The last argument, TRUE, asks for the folder to be created, so the attributes can be checked
    // right after on a freshly booted device.
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, c.csidl, TRUE));
    EXPECT_EQ(std::u16string(path), std::u16string(c.path));
    DWORD attributes = GetFileAttributes(path);
    // This check has to stand beside the next one: INVALID_FILE_ATTRIBUTES has all its bits set,
    // so a missing folder would pass the directory test.
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  WCHAR path[MAX_PATH];
  // Clears the last error, so the code checked below must come from this call and not from an
  // earlier one.
  SetLastError(0);
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x7F, FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// A wave file of `ms` milliseconds of 8 kHz, 8-bit mono silence.
void WriteWave(const WCHAR* path, uint32_t ms) {
  // At 8000 one-byte samples a second, a millisecond takes 8 bytes; 60000 ms make 480000.
  uint32_t data = 8 * ms;
  // The first 40 bytes of the usual 44-byte header. Numbers are stored low byte first: 0x40, 0x1F
  // is 0x1F40, the 8000 samples a second, and it appears twice because at one byte a sample the
  // byte rate is the same.
  std::vector<uint8_t> bytes = {'R',  'I',  'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V',  'E',  'f', 'm',
                                't',  ' ',  16,  0,   0, 0, 1, 0, 1,   0,   0x40, 0x1F, 0,   0,
                                0x40, 0x1F, 0,   0,   1, 0, 8, 0, 'd', 'a', 't',  'a'};
  // The last four header bytes, the data length with its low byte first: 480000 is 0x75300 and
  // becomes 00 53 07 00.
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(data >> (8 * i)));
  // In unsigned 8-bit sound the middle value 0x80 is silence; zeros would be full deflection. The
  // resize fills the new bytes and leaves the header as it is.
  bytes.resize(bytes.size() + data, 0x80);
  HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // A fatal check in a helper returns from the helper alone; the calling test is marked failed but
  // goes on.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

TEST_F(ShellTest, SoundsAndTheVibratorReachTheTrace) {
  const WCHAR* wave = u"\\Windows\\lock.wav";
  CreateDirectory(u"\\Windows", nullptr);
  // A minute of sound, so it is still playing when the calls below ask whether they may interrupt
  // it.
  WriteWave(wave, 60000);
  EXPECT_TRUE(sndPlaySound(wave, SND_ASYNC | SND_NODEFAULT | SND_NOSTOP));
  // The backslash is doubled once by the JSON text and again by the regular expression, hence four
  // for each. The flags are 1 + 2 + 16 = 19, and the length is worked out from the file written
  // above.
  EXPECT_TRUE(device_.WaitTrace(
      R"("ev":"sound","file":"\\\\Windows\\\\lock.wav","flags":19,"ms":60000,"played":true)"));
  EXPECT_FALSE(sndPlaySound(wave, SND_ASYNC | SND_NODEFAULT | SND_NOSTOP));  // one still plays
  EXPECT_TRUE(sndPlaySound(wave, SND_ASYNC | SND_NODEFAULT));                // interrupts it
  // A null name stops what is playing. This leaves the one trace line with "stop" looked for
  // below, and lets the next call succeed in spite of SND_NOSTOP.
  EXPECT_TRUE(sndPlaySound(nullptr, SND_ASYNC));
  EXPECT_TRUE(
      PlaySound(wave, nullptr, SND_FILENAME | SND_ASYNC | SND_NOSTOP));  // nothing plays now
  // With SND_NODEFAULT a missing file is a failure and no default sound takes its place.
  EXPECT_FALSE(sndPlaySound(u"\\Windows\\missing.wav", SND_ASYNC | SND_NODEFAULT));
  EXPECT_TRUE(MessageBeep(0));
  EXPECT_TRUE(device_.WaitTrace(R"("ev":"sound","stop":true)"));
  EXPECT_TRUE(device_.WaitTrace(R"("ev":"sound","beep":0)"));

  NLED_COUNT_INFO count{};
  ASSERT_TRUE(NLedGetDeviceInfo(NLED_COUNT_INFO_ID, &count));
  ASSERT_EQ(count.cLeds, 2u);
  NLED_SETTINGS_INFO vibrator{};
  // The vibrator is the last of the two devices, so its number is 1.
  vibrator.LedNum = count.cLeds - 1;
  vibrator.OffOnBlink = 1;
  EXPECT_TRUE(NLedSetDevice(NLED_SETTINGS_INFO_ID, &vibrator));
  // Keeps the vibrator on for a known time; the "ms" traced when it is switched off must be at
  // least this long.
  Sleep(40);
  vibrator.OffOnBlink = 0;
  EXPECT_TRUE(NLedSetDevice(NLED_SETTINGS_INFO_ID, &vibrator));
  EXPECT_TRUE(device_.WaitTrace(R"("ev":"vibrate","led":1,"on":true)"));
  std::string off;
  // Waits for the line and gets its text back in `off`, from which the duration is then taken.
  ASSERT_TRUE(device_.WaitTrace(R"("ev":"vibrate","led":1,"on":false,"ms":(\d+))", 5000, &off));
  std::smatch ms;
  ASSERT_TRUE(std::regex_search(off, ms, std::regex(R"("ms":(\d+))")));
  EXPECT_GE(std::stoi(ms[1]), 40);
  // Numbers run from 0 to 1, so 2, the count itself, is the first one out of range.
  vibrator.LedNum = 2;
  EXPECT_FALSE(NLedSetDevice(NLED_SETTINGS_INFO_ID, &vibrator));
}

TEST_F(ShellTest, TheShellsOwnSoundCallsPlayAndStopThroughTheirLibrary) {
  const WCHAR* wave = u"\\Windows\\unlock.wav";
  CreateDirectory(u"\\Windows", nullptr);
  WriteWave(wave, 60000);
  HMODULE aygshell = LoadLibrary(u"aygshell.dll");
  ASSERT_NE(aygshell, nullptr);
  for (const char* name : {"SndOpen", "SndClose", "SndPlayAsync", "SndStop"})
    EXPECT_NE(GetProcAddress(aygshell, name), nullptr) << name;
  // SndStop is called through the address looked up in the library, which shows that the exported
  // entry works and not merely that it exists.
  auto stop = ProcAs<HRESULT (*)(SND_SCOPE, HSOUND)>(GetProcAddress(aygshell, "SndStop"));
  HSOUND sound = nullptr;
  ASSERT_EQ(SndOpen(wave, &sound), S_OK);
  EXPECT_EQ(SndPlayAsync(sound, 0), S_OK);
  EXPECT_TRUE(device_.WaitTrace(R"("ev":"sound","file":"\\\\Windows\\\\unlock.wav")"));
  // With the process scope no sound is named: whatever this process plays is stopped.
  EXPECT_EQ(stop(SND_SCOPE_PROCESS, nullptr), S_OK);
  EXPECT_TRUE(device_.WaitTrace(R"("ev":"sound","stop":true)"));
  EXPECT_EQ(SndClose(sound), S_OK);
  EXPECT_NE(SndOpen(u"\\Windows\\missing.wav", &sound), S_OK);
  // `sound` still held the old handle before the failed SndOpen, so this checks that a failure
  // resets it to null.
  EXPECT_EQ(sound, nullptr);
  EXPECT_EQ(LoadLibrary(u"HTCAPI.dll"), nullptr);  // only the HTC profiles have it
}

TEST_F(ShellTest, AFolderWatchTellsTheWindowOfCreatedDeletedAndRenamedItems) {
  HWND window = MakeWindow();
  CreateDirectory(u"\\Watched", nullptr);
  CreateDirectory(u"\\Other", nullptr);
  // A writable array, since the entry takes a non-const pointer.
  WCHAR folder[] = u"\\watched";  // found without case
  // FALSE limits the watch to the folder itself, without its subfolders.
  SHCHANGENOTIFYENTRY entry = {SHCNE_RENAMEITEM | SHCNE_CREATE | SHCNE_DELETE, folder, FALSE};
  ASSERT_TRUE(SHChangeNotifyRegister(window, &entry));
  WCHAR missing[] = u"\\Missing";
  SHCHANGENOTIFYENTRY nowhere = {SHCNE_CREATE, missing, FALSE};
  EXPECT_FALSE(SHChangeNotifyRegister(window, &nowhere));

  int changes = 0;
  // Counts the window's change messages for the whole period and does not stop at the first, so
  // one too many is noticed as well. The filter takes out this message alone and leaves the others
  // in the queue.
  auto pump = [&](int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
      while (PeekMessage(&msg, window, WM_FILECHANGEINFO, WM_FILECHANGEINFO, PM_REMOVE)) ++changes;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  auto write = [](const WCHAR* path) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
  };
  struct Step {
    std::function<void()> change;
    int messages;
  };
  // The order matters: the file made in the first step is renamed in the second and deleted in the
  // third. A rename must arrive as one message, not as a delete and a create.
  const Step steps[] = {
      {[&] { write(u"\\Watched\\a.jpg"); }, 1},
      {[&] { MoveFileW(u"\\Watched\\a.jpg", u"\\Watched\\b.jpg"); }, 1},
      {[&] { DeleteFileW(u"\\Watched\\b.jpg"); }, 1},
      {[&] { write(u"\\Other\\c.jpg"); }, 0},  // another folder
      {[&] {                                   // a burst is one message
         // Twenty files named "a" to "t", created back to back.
         for (int i = 0; i < 20; ++i) write((u"\\Watched\\" + std::u16string(1, u'a' + i)).c_str());
       },
       1},
  };
  for (const Step& step : steps) {
    changes = 0;
    step.change();
    pump(400);
    EXPECT_EQ(changes, step.messages);
  }
  EXPECT_TRUE(SHChangeNotifyDeregister(window));
  changes = 0;
  write(u"\\Watched\\z.jpg");
  pump(400);
  EXPECT_EQ(changes, 0);
  // A second deregistration fails because the window has no watch left.
  EXPECT_FALSE(SHChangeNotifyDeregister(window));
}

class SteppedShellTest : public ShellTest {
 protected:
  SteppedShellTest() : ShellTest(Options()) {}
  // Static, because it is called to build the base class's argument, before the object itself
  // exists.
  static harness::BootOptions Options() {
    harness::BootOptions o;
    o.stepped = true;
    return o;
  }
};

TEST_F(SteppedShellTest, TheClocksFollowTheDeviceTimeAndTheBarFollowsTheScreenTurning) {
  // The first 204 rows, at 480 pixels of 3 bytes, are 293760 bytes. They hold the bar's clock and
  // the home screen's, so a change in either one shows.
  auto clock_rows = [](const Picture& p) {
    return std::vector<uint8_t>(p.rgb.begin(), p.rgb.begin() + 204 * 480 * 3);
  };
  // Starts ten seconds before a full hour; the one second added next leaves 07:59:51, still short
  // of a new minute.
  ASSERT_EQ(device_.Phone({"clock", "set", "2026-12-24T07:59:50"}), 0);
  ASSERT_EQ(device_.Phone({"clock", "advance", "1000"}), 0);
  std::vector<uint8_t> before;
  // Two equal shots in a row mean that drawing has settled. `before` starts empty, so the first
  // comparison fails and at least two shots are taken.
  ASSERT_TRUE(Eventually([&] {
    std::vector<uint8_t> now = clock_rows(Shot());
    bool settled = now == before;
    before = now;
    return settled;
  }));
  // The clock passes to 08:00:01, so the hour and the minutes shown must both change.
  ASSERT_EQ(device_.Phone({"clock", "advance", "10000"}), 0);  // 08:00
  EXPECT_TRUE(Eventually([&] { return clock_rows(Shot()) != before; }));

  HWND bar = FindWindow(u"HHTaskBar", nullptr);
  ASSERT_EQ(device_.Phone({"rotate", "90"}), 0);
  // Turning swaps 480 x 800 for 800 x 480; the bar takes the new width and keeps its 52 rows. The
  // bar is waited for because it follows after the command returns.
  EXPECT_TRUE(Eventually([&] { return Same(RectOf(bar), RECT{0, 0, 800, 52}); }));
  EXPECT_TRUE(Same(RectOf(GetDesktopWindow()), RECT{0, 0, 800, 480}));
  EXPECT_TRUE(Same(WorkArea(), RECT{0, 52, 800, 480}));
  EXPECT_EQ(Shot().At(400, 26), 0x000000u);
}

// Boot options that differ from the default in the device profile alone.
harness::BootOptions Profile(const char* name) {
  harness::BootOptions o;
  o.profile = name;
  return o;
}

class SmallShellTest : public ShellTest {
 protected:
  SmallShellTest() : ShellTest(Profile("qvga")) {}
};

TEST_F(SmallShellTest, TheTaskBarAndWorkAreaFollowTheScreensSizeAndDpi) {
  HWND bar = FindWindow(u"HHTaskBar", nullptr);
  ASSERT_NE(bar, nullptr);
  // Half the 52 rows of the default device: at 96 dpi the bar keeps its base height of 26, and the
  // work area starts there.
  EXPECT_TRUE(Same(RectOf(bar), RECT{0, 0, 240, 26}));
  EXPECT_TRUE(Same(WorkArea(), RECT{0, 26, 240, 320}));
  EXPECT_TRUE(Same(RectOf(GetDesktopWindow()), RECT{0, 0, 240, 320}));
  Picture shown = Shot();
  EXPECT_EQ(shown.width, 240);
  EXPECT_EQ(shown.At(120, 13), 0x000000u);
}

class OlderShellTest : public ShellTest {
 protected:
  OlderShellTest() : ShellTest(Profile("wm61")) {}
};

TEST_F(OlderShellTest, TheShellBefore65HasNoStartMenuWindow) {
  EXPECT_NE(FindWindow(u"HHTaskBar", nullptr), nullptr);
  EXPECT_NE(FindWindow(u"WinCENotify", u"WinCENotify"), nullptr);
  EXPECT_EQ(FindWindow(u"MSSTARTMENU", nullptr), nullptr);
  // Only the phone's incoming dialog has a soft-key bar, owned by the dialog.
  HWND bar = FindWindow(u"menu_worker", nullptr);
  // Such a window need not exist. If it does, it must have an owner, which GetParent returns for
  // an owned popup; an unowned one would be the newer shell's lock button.
  EXPECT_TRUE(bar == nullptr || GetParent(bar) != nullptr);
}

}  // namespace
