// The settings program and the other programs, on the booted device: the exceptions list's
// slots, the browser asked or started, the service told apart by its program, and the notice
// before the program ends.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "platform/base/utf.h"
#include "settings/companions.h"
#include "settings/language_list.h"
#include "settings/list_box.h"
#include "settings/program.h"
#include "settings/settings_store.h"
#include "tests/settings/program_fixture.h"

namespace settings_test {
namespace {

// Creates the key when it is not there, so even reading a slot leaves an empty key behind. The
// caller closes the handle.
HKEY Slots() {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\Exceptions", 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

// Numbers below ten get a leading zero: 5 gives ExceptionEXE05 and 12 gives ExceptionEXE12.
std::u16string SlotName(int i) {
  return u"ExceptionEXE" + utf::ToUtf16((i < 10 ? "0" : "") + std::to_string(i));
}

// The twenty slots as the service makes them, with these texts (the rest empty).
void FillSlots(const std::vector<std::pair<int, std::u16string>>& texts) {
  HKEY key = Slots();
  // Writing zero bytes to all twenty first wipes any earlier text. The second pass stores
  // characters without a terminator, two bytes each, so "a0.exe" takes 12 bytes.
  for (int i = 0; i < 20; ++i) RegSetValueEx(key, SlotName(i).c_str(), 0, REG_SZ, nullptr, 0);
  for (const auto& [slot, text] : texts)
    RegSetValueEx(key, SlotName(slot).c_str(), 0, REG_SZ,
                  reinterpret_cast<const BYTE*>(text.data()), DWORD(text.size() * 2));
  RegCloseKey(key);
}

// A slot's bytes; "missing" when it does not exist.
std::string Slot(int i) {
  HKEY key = Slots();
  BYTE data[600];
  DWORD bytes = sizeof(data), type = 0;
  LONG result = RegQueryValueEx(key, SlotName(i).c_str(), nullptr, &type, data, &bytes);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return "missing";
  // The length comes from the byte count and not from a terminator, so a terminator written by the
  // program would show up as a difference.
  return utf::ToUtf8(std::u16string(reinterpret_cast<char16_t*>(data), bytes / 2));
}

class CompanionsTest : public SettingsProgramTest {
 protected:
  void SetUp() override {
    SettingsProgramTest::SetUp();
    // Each test starts without slots and makes those it needs with FillSlots.
    RegDeleteKey(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\Exceptions");
  }
};

TEST_F(CompanionsTest, AProgramFillsTheFirstEmptySlotAsItIsWritten) {
  FillSlots({{0, u"a0.exe"}, {1, u"a1.exe"}, {2, u"a2.exe"}, {3, u"a3.exe"}, {4, u"a4.exe"}});
  SetText(u"TempExceptionEXE", u"new.exe", true);
  AddException();
  // Slots 0 to 4 are taken, so 5 is the first empty one.
  EXPECT_EQ(Slot(5), "new.exe") << "the characters without a terminator";
  EXPECT_EQ(Slot(6), "");
  EXPECT_EQ(List.itemCount(), 6) << "the list shows it";
  // A name longer than the service reads, and a full list: nothing changes.
  SetText(u"TempExceptionEXE", std::u16string(50, u'x') + u".exe", true);
  AddException();
  EXPECT_EQ(Slot(6), "");
  std::vector<std::pair<int, std::u16string>> full;
  for (int i = 0; i < 20; ++i) full.push_back({i, u"p" + utf::ToUtf16(std::to_string(i))});
  FillSlots(full);
  SetText(u"TempExceptionEXE", u"more.exe", true);
  AddException();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Slot(i), "p" + std::to_string(i));
  // Without slots none is made.
  RegDeleteKey(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\Exceptions");
  AddException();
  // Slot() has just created the key again, so it is the value that is missing, which shows that
  // AddException wrote none.
  EXPECT_EQ(Slot(0), "missing");
}

TEST_F(CompanionsTest, DeletingEmptiesTheFirstSlotOfTheWholeNameCaseIgnored) {
  FillSlots({{0, u"x.exe"}, {2, u"calc.exe.old"}, {7, u"CALC.EXE"}, {9, u"calc.exe"}});
  ShowExceptionList();
  ASSERT_EQ(List.itemCount(), 4);
  // The rows show the filled slots 0, 2, 7 and 9, so row 3 stands for slot 9. The delete goes by
  // name from the first slot and therefore empties 7, whose CALC.EXE differs just in case.
  List.touchedRow = 3;  // calc.exe
  DeleteException();
  EXPECT_EQ(Slot(2), "calc.exe.old");
  EXPECT_EQ(Slot(7), "") << "emptied, and still there";
  EXPECT_EQ(Slot(9), "calc.exe");
  EXPECT_EQ(List.itemCount(), 3);
  EXPECT_EQ(List.touchedRow, -1);
}

// Puts the request into the fixture's ServiceLog(), where the test below waits for it.
LRESULT RecordingBrowser(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_BrowseRequest) ServiceLog().push_back({message, wParam, lParam});
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(CompanionsTest, ARunningBrowserIsAskedAndAMissingOneStartedOnItsPath) {
  harness::Device& device = TheDevice();
  // A harmless test program stands at the browser's path, so that its start and arguments appear
  // in the trace.
  ASSERT_TRUE(device.InstallProgram("\\Program Files\\Varnel\\varnelc.exe",
                                    harness::TestProgram("hello_program")));
  int64_t since = device.LastTraceTime();
  StartBrowser(u"", Browse_Wallpaper);
  // The trace doubles a backslash, the regular expression needs each of those escaped, and the C++
  // literal doubles them again: eight here for one in the path. The empty name given above has
  // become the default wallpaper.
  EXPECT_TRUE(device.WaitTrace(
      "\"ev\":\"start\".*varnelc\\.exe\",\"args\":\"\\\\\\\\Program Files\\\\\\\\Varnel\\\\\\\\gfx"
      "\\\\\\\\wallpaper\\.jpg\"",
      5000, nullptr, since));
  EXPECT_TRUE(Companions.browserOpen);

  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingBrowser;
  wc.lpszClassName = BrowserWindowName;
  RegisterClass(&wc);
  HWND browser = CreateWindowEx(0, BrowserWindowName, BrowserWindowName, 0, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(browser, nullptr);
  since = device.LastTraceTime();
  StartBrowser(u"\\Program Files\\Varnel\\*.wav", Browse_LockSound);
  ASSERT_TRUE(Pump([] { return !ServiceLog().empty(); }));
  EXPECT_EQ(ServiceLog()[0].wParam, WPARAM(Browse_LockSound));
  // This wait is meant to run out: with a browser window present no program is started.
  EXPECT_FALSE(device.WaitTrace("\"ev\":\"start\".*varnelc", 300, nullptr, since));
  DestroyWindow(browser);
  device.Phone({"install", "--profile", "qvga"});
}

TEST_F(CompanionsTest, AServiceWindowOfAnotherProgramIsNotTheService) {
  // The window is found by class and title, yet the service does not count as running, so those
  // names alone do not decide.
  ASSERT_NE(FindWindow(ServiceWindowName, ServiceWindowName), nullptr) << "the stand-in";
  EXPECT_FALSE(KestrinIsRunning());
}

TEST_F(CompanionsTest, TheCallerIdNoticeComesOnlyWhenThisRunSavedItOff) {
  // The notice needs a value that was on at the start and is saved as 0. With 0 at the start
  // nothing was switched off, and a saved 1 or 99 gives none either.
  const struct {
    BYTE atStart, saved;
    bool notice;
  } cases[] = {{1, 0, true}, {1, 99, false}, {0, 0, false}, {2, 1, false}, {1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.atStart) + " " + std::to_string(c.saved));
    Store.CallerIDAtStart = c.atStart;
    Store.CallerIDSaved = c.saved;
    int64_t since = TheDevice().LastTraceTime();
    std::atomic<bool> done{false}, answered{false};
    // RequestExit waits in the message box when there is one, so another thread has to answer it.
    // Without a box the loop runs until done is set.
    std::thread answer([&] {
      while (!done) {
        if (TheDevice().WaitTrace("\"ev\":\"box\".*CallerID", 100, nullptr, since)) {
          TheDevice().Phone({"box", "answer", "OK"});
          answered = true;
          return;
        }
      }
    });
    RequestExit();
    KillTimer(Program.window, Timer_Exit);  // the fixture's program goes on
    done = true;
    // The join comes before answered is read and before the captured locals go out of scope.
    answer.join();
    EXPECT_EQ(answered.load(), c.notice);
    EXPECT_TRUE(Companions.exiting);
    // Cleared so that the next case does not start with the exit already under way.
    Companions.exiting = false;
  }
}

}  // namespace
}  // namespace settings_test
