// The window manager across programs: the test process and window_program (a peer) on one device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/window/window.h"
#include "tests/harness/harness.h"
#include "tests/programs/window_peer.h"

namespace {

// StartPeer installs and starts the peer under this path. The module name check in the first test
// repeats it as a UTF-16 literal, so change the two together.
constexpr const char* kPeerPath = "\\Program Files\\Test\\peer.exe";

// The defaulted comparison covers all four fields, so an expected list of entries pins the handles
// and parameters as well as the order of messages.
struct Logged {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  bool operator==(const Logged&) const = default;
};

// It has no lock: other threads may post and send, but must not read or clear it. It outlives each
// test's fixture, so SetUp empties it.
std::vector<Logged> g_log;  // what the test windows received, on the test thread
// Stored before g_ticks is raised, so a test that has seen a tick can read the thread it came on.
// SetUp does not reset it.
std::atomic<DWORD> g_timer_thread{0};
// Atomic because the message box test reads it from a second thread while the test thread is still
// handling timers.
std::atomic<int> g_ticks{0};

// Each message is logged before it is handled, so the log also holds those that DefWindowProc acts
// on, such as WM_CLOSE.
LRESULT TestProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  g_log.push_back(Logged{hwnd, message, wparam, lparam});
  if (message == WM_TIMER) {
    g_timer_thread = GetCurrentThreadId();
    ++g_ticks;
  }
  // The same answer as the peer gives to kEcho: 8 comes back as 16. A right result therefore shows
  // that the procedure ran and its return value reached the sender.
  if (message == peer::kEcho) return LRESULT(wparam * 2);
  return DefWindowProc(hwnd, message, wparam, lparam);
}

using harness::Pump;

// Looks through everything since the last clear. Clear g_log before the step under test, or an
// earlier message of the same kind will satisfy the check.
bool Logged_(HWND hwnd, UINT message) {
  for (const Logged& l : g_log)
    if (l.hwnd == hwnd && l.message == message) return true;
  return false;
}

// The log's entries for these messages only, in order.
std::vector<Logged> Only(std::initializer_list<UINT> messages) {
  std::vector<Logged> out;
  // The log is the outer loop, so the result keeps the order of arrival, whatever order the
  // messages are listed in.
  for (const Logged& l : g_log)
    for (UINT m : messages)
      if (l.message == m) out.push_back(l);
  return out;
}

// gtest makes a new fixture for every test, so each has its own device_, while the log, the tick
// count and the registered window class are shared by the whole process.
class WindowTest : public ::testing::Test {
 protected:
  explicit WindowTest(harness::BootOptions options = {}) : device_(options) {}

  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    g_log.clear();
    g_ticks = 0;
    // Registering a class name a second time fails, so this runs once per process and later tests
    // read the stored result.
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = TestProcedure;
      wc.lpszClassName = u"TestWin";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
  }

  // With the default style the window is hidden and does not take the foreground. The activation
  // and z-order tests pass WS_VISIBLE for that reason.
  HWND Make(LPCWSTR title, DWORD style = 0) {
    return CreateWindowEx(0, u"TestWin", title, style, 0, 0, 480, 800, nullptr, nullptr, nullptr,
                          nullptr);
  }

  // Starts window_program with a window of `window_class` and waits until it is there.
  HWND StartPeer(const std::string& window_class, const std::string& title = "") {
    // EXPECT, not ASSERT, because gtest's fatal checks need a function that returns void. After a
    // failure the code goes on, so callers must check the returned handle.
    EXPECT_TRUE(device_.InstallProgram(kPeerPath, harness::TestProgram("window_program")));
    std::vector<std::string> args{window_class};
    if (!title.empty()) args.push_back(title);
    peer_pid_ = device_.Run(kPeerPath, args);
    EXPECT_NE(peer_pid_, 0u);
    // Widens character by character, which is right for ASCII class names only.
    std::u16string name(window_class.begin(), window_class.end());
    HWND found = nullptr;
    // The peer creates its window some time after Run returns, so this polls. When the wait ends
    // without the window, found is still null.
    Pump([&] { return (found = FindWindow(name.c_str(), nullptr)) != nullptr; });
    return found;
  }

  harness::Device device_;
  uint32_t peer_pid_ = 0;
};

// For tests that need exact timer moments: device time moves by the amounts given to Advance, not
// with the real clock.
class SteppedWindowTest : public WindowTest {
 protected:
  // Static because it is called to make the base class's argument, before any part of the object
  // exists.
  static harness::BootOptions Stepped() {
    harness::BootOptions o;
    o.stepped = true;
    return o;
  }
  SteppedWindowTest() : WindowTest(Stepped()) {}
  // A failed ASSERT leaves only this function. The test that called it goes on, already marked as
  // failed.
  void Advance(int ms) { ASSERT_EQ(device_.Phone({"clock", "advance", std::to_string(ms)}), 0); }
};

TEST_F(WindowTest, FindWindowSeesOtherProgramsByClassAndTitle) {
  HWND peer = StartPeer("Peer", "Peer Title");
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(FindWindow(u"peer", u"peer title"), peer);  // names compare without case
  EXPECT_EQ(FindWindow(nullptr, u"Peer Title"), peer);
  // Class and title must both match. A null title matches any window of the class, but an empty
  // one is compared as text, so it does not find a window titled "Peer Title".
  EXPECT_EQ(FindWindow(u"Peer", u"Other"), nullptr);
  EXPECT_EQ(FindWindow(u"Peer", u""), nullptr);
  EXPECT_EQ(FindWindow(u"Absent", nullptr), nullptr);

  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(peer, &pid), 0u);
  EXPECT_EQ(pid, peer_pid_);
  WCHAR text[64];
  // Both calls return the length without the terminator: 10 for "Peer Title" and 4 for "Peer".
  EXPECT_EQ(GetWindowText(peer, text, 64), 10);
  EXPECT_EQ(std::u16string(text), u"Peer Title");
  EXPECT_EQ(GetClassName(peer, text, 64), 4);
  WCHAR module[MAX_PATH];
  // The process id, cast to a module handle, names the other program's executable.
  ASSERT_GT(GetModuleFileName(reinterpret_cast<HMODULE>(uintptr_t(pid)), module, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(module), u"\\Program Files\\Test\\peer.exe");

  HWND sought = peer;  // EnumWindows reaches it and stops there
  EnumWindows(
      [](HWND h, LPARAM context) -> BOOL {
        // The callback captures nothing, so it reaches `sought` through the LPARAM. Setting it to
        // null records that the peer was met; had the enumeration missed it, the handle would
        // still be there.
        if (h != *reinterpret_cast<HWND*>(context)) return TRUE;
        *reinterpret_cast<HWND*>(context) = nullptr;
        return FALSE;
      },
      LPARAM(&sought));
  EXPECT_EQ(sought, nullptr);
}

TEST_F(WindowTest, PostedMessagesArriveInOrderFromTwoThreads) {
  HWND peer = StartPeer("Peer");
  ASSERT_NE(peer, nullptr);
  constexpr int kEach = 3000;
  // The stream number travels in wParam and a running count from 0 to 2999 in lParam. The two
  // threads may interleave freely; only the order within one stream is fixed.
  auto post = [&](WPARAM stream) {
    for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessage(peer, peer::kSequence, stream, i));
  };
  std::thread a(post, 0), b(post, 1);
  a.join();
  b.join();
  LRESULT count = 0;
  // The question may be answered before all posts are handled, so it is asked again until 6000
  // have come. A negative count ends the wait early, as it can no longer become right.
  Pump([&] { return (count = SendMessage(peer, peer::kCount, 0, 0)) >= 2 * kEach || count < 0; },
       10000);
  EXPECT_EQ(count, 2 * kEach);  // -1: one came out of order (or was lost)
  // The last post of stream 1: 32770 is kSequence as a number and 2999 is kEach - 1, so this text
  // must change along with kEach.
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"post\",\"from\":\"@test\",\"to\":\"Peer\",\"msg\":32770,"
                        "\"wParam\":1,\"lParam\":2999"));

  // A null handle is refused like an unknown one; it does not stand for the calling thread's own
  // queue.
  EXPECT_FALSE(PostMessage(nullptr, WM_APP, 0, 0));
  EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(uintptr_t(0x7FFFFFF0)), WM_APP, 0, 0));
}

TEST_F(WindowTest, SendMessageCompletesWhileBothProgramsSendToEachOther) {
  HWND peer = StartPeer("Peer");
  HWND mine = Make(u"Mine");
  ASSERT_TRUE(peer && mine);
  EXPECT_EQ(SendMessage(peer, peer::kEcho, 21, 0), 42);
  EXPECT_TRUE(device_.WaitTrace(
      "\"ev\":\"send\",\"from\":\"TestWin\",\"to\":\"Peer\",\"msg\":32769,\"wParam\":21"));
  for (int round = 1; round <= 20; ++round) {
    // The peer sends to us while we send to it: each side handles the other's send as it waits.
    ASSERT_TRUE(PostMessage(peer, peer::kSendBack, WPARAM(mine), round));
    EXPECT_EQ(SendMessage(peer, peer::kEcho, round, 0), 2 * round);
    // The peer's send may arrive during our SendMessage or only here, and both are fine. In round
    // 3 the last entry must carry 6 and the log must hold exactly three, so a lost or repeated
    // send shows up.
    ASSERT_TRUE(Pump([&] {
      auto back = Only({peer::kSentBack});
      return !back.empty() && back.back().wparam == WPARAM(2 * round) &&
             back.size() == size_t(round);
    }));
  }
}

// A send that waits at most so long: the answer when it comes in time, else 0 with ERROR_TIMEOUT
// (the peer still handles the message); to no window at once.
TEST_F(WindowTest, SendMessageTimeoutGivesUpOnASlowAnswer) {
  HWND peer = StartPeer("Peer");
  ASSERT_NE(peer, nullptr);
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeout(peer, peer::kSlowEcho, 21, 0, SMTO_NORMAL, 2000, &answer), 0);
  EXPECT_EQ(answer, 42u);
  // A marker value: the call that times out must leave it untouched.
  answer = 7;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageTimeout(peer, peer::kSlowEcho, 1, 1500, SMTO_NORMAL, 100, &answer), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  EXPECT_EQ(answer, 7u);
  // Well under the 1500 passed to the peer, so the call ended by its own limit of 100 ms and not
  // by the peer's answer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // The peer still owes an answer of 2 for the abandoned message. Getting 10 shows that answers
  // are matched to their own sends.
  EXPECT_EQ(SendMessage(peer, peer::kEcho, 5, 0), 10)
      << "the late answer does not stand for this one";
  EXPECT_EQ(SendMessageTimeout(nullptr, peer::kEcho, 1, 0, SMTO_NORMAL, 100, &answer), 0);
  HWND mine = Make(u"Mine");
  // Even a limit of 0 succeeds here, because nothing has to be waited for.
  EXPECT_NE(SendMessageTimeout(mine, peer::kEcho, 4, 0, SMTO_NORMAL, 0, &answer), 0)
      << "its own: a direct call";
  EXPECT_EQ(answer, 8u);
}

TEST_F(WindowTest, SendFromAnotherThreadRunsOnTheWindowsThread) {
  HWND mine = Make(u"Mine");
  ASSERT_NE(mine, nullptr);
  std::atomic<LRESULT> answer{0};
  // The worker stays blocked until the test thread runs the window procedure. Pump must therefore
  // come before join; the other way round, both threads would wait forever.
  std::thread worker([&] { answer = SendMessage(mine, peer::kEcho, 8, 0); });
  EXPECT_TRUE(Pump([&] { return answer == 16; }));
  worker.join();
  EXPECT_EQ(SendMessage(mine, peer::kEcho, 3, 0), 6);  // on its own thread: a direct call
}

TEST_F(WindowTest, SendToAPeerThatDiesReturnsAndItsWindowsDisappear) {
  HWND peer = StartPeer("Peer");
  ASSERT_NE(peer, nullptr);
  EXPECT_TRUE(PostMessage(peer, peer::kEcho, 1, 0));  // reached: the next posts need no answer
  EXPECT_TRUE(PostMessage(peer, peer::kEcho, 1, 0));
  auto start = std::chrono::steady_clock::now();
  // The peer dies while handling this, so no answer can come. The send must end with 0 and within
  // the time limit below instead of hanging.
  EXPECT_EQ(SendMessage(peer, peer::kCrash, 0, 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The windows may go a little after the send has returned, so this polls before the checks that
  // need them gone.
  EXPECT_TRUE(Pump([&] { return !IsWindow(peer); }));
  EXPECT_EQ(FindWindow(u"Peer", nullptr), nullptr);
  EXPECT_EQ(device_.PhoneOut({"windows"}).find("\"Peer\""), std::string::npos);
  EXPECT_EQ(SendMessage(peer, peer::kEcho, 1, 0), 0);
  EXPECT_FALSE(PostMessage(peer, peer::kEcho, 1, 0));
}

TEST_F(WindowTest, TimerArmedOnAWorkerThreadTicksOnTheWindowsThread) {
  HWND mine = Make(u"Mine");
  ASSERT_NE(mine, nullptr);
  // The arming thread has ended before the first tick is awaited, so the timer must belong to the
  // window and not to the thread that set it.
  std::thread([&] { EXPECT_EQ(SetTimer(mine, 7, 10, nullptr), 7u); }).join();
  ASSERT_TRUE(Pump([] { return g_ticks >= 2; }));
  EXPECT_EQ(g_timer_thread, GetCurrentThreadId());
  EXPECT_EQ(Only({WM_TIMER}).front().wparam, 7u);
  EXPECT_TRUE(KillTimer(mine, 7));
  // The second kill finds no timer and says so.
  EXPECT_FALSE(KillTimer(mine, 7));
  EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(uintptr_t(0x7FFFFFF0)), 1, 10, nullptr), 0u);
}

TEST_F(WindowTest, TerminateThreadEndsAThreadWaitingInItsMessageLoop) {
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        MSG msg;
        GetMessage(&msg, nullptr, 0, 0);
        return 1;
      },
      nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Waits until the thread is really blocked in GetMessage. Ending it earlier would not test a
  // waiting thread.
  ASSERT_TRUE(Pump([] { return kernel::BlockedThreadCount() == 1; }));
  ASSERT_TRUE(TerminateThread(thread, 7));
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  // 7 is the code given to TerminateThread. A 1 would mean that GetMessage had returned and the
  // thread had ended by itself.
  EXPECT_EQ(code, 7u);
  CloseHandle(thread);
}

TEST_F(SteppedWindowTest, TimersFollowDeviceTimeAndComeOnlyWhenNothingElseWaits) {
  HWND mine = Make(u"Mine");
  ASSERT_NE(mine, nullptr);
  MSG msg;
  // Period 0: at the next turn of the loop, and again at every turn until killed.
  SetTimer(mine, 1, 0, nullptr);
  // The clock does not move between these turns, yet each one yields a tick: with period 0 the
  // timer is always due.
  for (int turn = 0; turn < 3; ++turn) {
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 1u);
  }
  // Posted messages first, however long the timer has been due.
  PostMessage(mine, WM_APP + 50, 1, 0);
  PostMessage(mine, WM_APP + 50, 2, 0);
  for (WPARAM expected : {1, 2}) {
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_APP + 50));
    EXPECT_EQ(msg.wParam, expected);
  }
  // PM_NOREMOVE only looks. Once the timer is killed the queue is empty, so no tick that was
  // already seen stays behind.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  KillTimer(mine, 1);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

  // Re-arming restarts the period.
  SetTimer(mine, 2, 100, nullptr);
  Advance(60);
  SetTimer(mine, 2, 100, nullptr);
  Advance(60);
  // Device time is now 120. The first arming would have fired at 100, but setting the timer again
  // at 60 moved the tick to 160, which the next 40 ms reach.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  Advance(40);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // periodic: next one 100 ms on
  Advance(100);
  EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, ActivationSendsActivateAndFocusWithThePlatformsParameters) {
  HWND peer = StartPeer("Peer");
  HWND a = Make(u"A", WS_VISIBLE);
  HWND b = Make(u"B", WS_VISIBLE);
  ASSERT_TRUE(peer && a && b);
  EXPECT_EQ(GetForegroundWindow(), b);  // a visible window is activated as it is made

  // Within one thread: WM_SETFOCUS names the window that lost the focus.
  g_log.clear();
  ASSERT_TRUE(SetForegroundWindow(a));
  // The old window is told before the new one, and activation comes before focus. WM_ACTIVATE
  // names the other window in lParam, the focus messages name it in wParam.
  std::vector<Logged> expected{{b, WM_ACTIVATE, WA_INACTIVE, LPARAM(a)},
                               {a, WM_ACTIVATE, WA_ACTIVE, LPARAM(b)},
                               {b, WM_KILLFOCUS, WPARAM(a), 0},
                               {a, WM_SETFOCUS, WPARAM(b), 0}};
  EXPECT_EQ(Only({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}), expected);
  EXPECT_EQ(GetFocus(), a);

  // Another program takes the foreground: we are told when our loop next runs.
  g_log.clear();
  PostMessage(peer, peer::kForeground, 0, 0);
  // WM_KILLFOCUS comes after WM_ACTIVATE, so waiting for it ensures that the entry checked below
  // is already logged.
  ASSERT_TRUE(Pump([&] { return Logged_(a, WM_KILLFOCUS); }));
  EXPECT_EQ(GetForegroundWindow(), peer);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(Only({WM_ACTIVATE}).front(), (Logged{a, WM_ACTIVATE, WA_INACTIVE, LPARAM(peer)}));

  // Back from another program: WM_SETFOCUS carries 0, inside the call. The low bit of the handle
  // asks for the window with its owned windows.
  g_log.clear();
  ASSERT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(uintptr_t(a) | 1)));
  // Only our side appears: the peer's own messages go to its procedure in the other program. The
  // entries carry plain `a`, without the low bit.
  expected = {{a, WM_ACTIVATE, WA_ACTIVE, LPARAM(peer)}, {a, WM_SETFOCUS, 0, 0}};
  EXPECT_EQ(Only({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}), expected);
  EXPECT_EQ(GetForegroundWindow(), a);

  // Hiding the active window hands activation to the next visible one.
  g_log.clear();
  EXPECT_TRUE(ShowWindow(a, SW_HIDE));
  EXPECT_EQ(GetForegroundWindow(), b);
  EXPECT_TRUE(Logged_(a, WM_WINDOWPOSCHANGED));
  EXPECT_EQ(Only({WM_SETFOCUS}), (std::vector<Logged>{{b, WM_SETFOCUS, WPARAM(a), 0}}));
  EXPECT_FALSE(IsWindowVisible(a));
  // ShowWindow returns whether the window was visible before, not whether the call worked. Showing
  // it also makes it active again.
  EXPECT_FALSE(ShowWindow(a, SW_SHOW));  // it was hidden
  EXPECT_EQ(GetForegroundWindow(), a);
}

TEST_F(WindowTest, MinimisedWindowStaysAliveAndComesBackActiveInsideShowWindow) {
  HWND a = Make(u"A", WS_VISIBLE);
  HWND b = Make(u"B", WS_VISIBLE);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(ShowWindow(b, SW_MINIMIZE));
  EXPECT_TRUE(IsWindow(b));
  // A minimised window counts as not visible, though its handle stays valid.
  EXPECT_FALSE(IsWindowVisible(b));
  EXPECT_EQ(GetForegroundWindow(), a);
  g_log.clear();
  ShowWindow(b, SW_SHOW);
  // Checked without pumping, so the focus message must have arrived before ShowWindow returned.
  EXPECT_EQ(Only({WM_SETFOCUS}), (std::vector<Logged>{{b, WM_SETFOCUS, WPARAM(a), 0}}));
  EXPECT_EQ(GetForegroundWindow(), b);
}

TEST_F(WindowTest, TopmostWindowsStayAboveTheOthers) {
  HWND a = Make(u"A", WS_VISIBLE);
  HWND b = Make(u"B", WS_VISIBLE);
  ASSERT_TRUE(a && b);
  // Our two windows in z-order (the shell's own windows lie among them).
  auto order = [&] {
    std::vector<HWND> z;
    EnumWindows(
        [](HWND h, LPARAM context) -> BOOL {
          reinterpret_cast<std::vector<HWND>*>(context)->push_back(h);
          return TRUE;
        },
        LPARAM(&z));
    // Removing the other windows keeps the relative order of ours, so order()[0] is the upper of
    // the two.
    std::erase_if(z, [&](HWND h) { return h != a && h != b; });
    return z;
  };
  EXPECT_EQ(order()[0], b);
  // The service's way: the topmost bit through the extended style.
  EXPECT_EQ(SetWindowLong(a, GWL_EXSTYLE, LONG_PTR(0x60000008)), 0);
  // The 8 is WS_EX_TOPMOST. The later value 0x60000000 drops only that bit and leaves the others
  // as they were.
  EXPECT_EQ(GetWindowLong(a, GWL_EXSTYLE), LONG_PTR(0x60000008));
  EXPECT_EQ(order()[0], a);
  SetForegroundWindow(b);
  EXPECT_EQ(order()[0], a);  // activation does not lift b above a topmost window
  // Among topmost windows the latest to join is on top. The two flags make the zero position and
  // size be ignored.
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(order()[0], b);
  // The order matters: b leaves the topmost band first and a second, and the last to arrive in the
  // normal band lies on top.
  SetWindowLong(b, GWL_EXSTYLE, 0);
  SetWindowLong(a, GWL_EXSTYLE, LONG_PTR(0x60000000));
  EXPECT_EQ(order()[0], a);  // back in the normal band, on top of it

  std::string table = device_.PhoneOut({"windows"});
  // b is still the foreground window although a now lies above it: z-order and foreground are kept
  // apart.
  EXPECT_NE(table.find("\"class\":\"TestWin\",\"title\":\"B\",\"visible\":true,\"topmost\":false,"
                       "\"foreground\":true"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\"z\":0"), std::string::npos);
}

// The procedure belongs to another program, so this value is not for calling directly. It goes
// through CallWindowProc, or back to SetWindowLong to undo the subclassing.
LONG_PTR g_owner_procedure = 0;

// Logs first and then forwards every message to the owner, so the peer keeps working. Only the
// answer to kEcho is altered: 5 gives 10 from the owner and 11 from here.
LRESULT SubclassProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  g_log.push_back(Logged{hwnd, message, wparam, lparam});
  LRESULT owner =
      CallWindowProc(reinterpret_cast<WNDPROC>(g_owner_procedure), hwnd, message, wparam, lparam);
  return message == peer::kEcho ? owner + 1 : owner;
}

TEST_F(WindowTest, SubclassingAnotherProgramsWindowSeesItsMessagesFirst) {
  HWND peer = StartPeer("Peer");
  ASSERT_NE(peer, nullptr);
  g_owner_procedure = SetWindowLong(peer, GWL_WNDPROC, LONG_PTR(SubclassProcedure));
  ASSERT_NE(g_owner_procedure, 0);
  EXPECT_EQ(GetWindowLong(peer, GWL_WNDPROC), LONG_PTR(SubclassProcedure));

  EXPECT_EQ(SendMessage(peer, peer::kEcho, 5, 0), 11);  // the owner doubles, we add one
  PostMessage(peer, WM_APP + 60, 1, 2);
  EXPECT_TRUE(Pump([&] { return Logged_(peer, WM_APP + 60); }));

  EXPECT_EQ(SetWindowLong(peer, GWL_WNDPROC, g_owner_procedure), LONG_PTR(SubclassProcedure));
  EXPECT_EQ(SendMessage(peer, peer::kEcho, 5, 0), 10);
  // Two echoes were sent, but only the one from before the procedure was put back may be in our
  // log.
  EXPECT_EQ(Only({peer::kEcho}).size(), 1u);
}

TEST_F(WindowTest, MessageBoxIsAnsweredByThePhoneCommand) {
  HWND peer = StartPeer("Peer");
  HWND mine = Make(u"Mine");
  ASSERT_TRUE(peer && mine);
  // Posted, not sent: the test must stay free to answer the box that the peer opens.
  PostMessage(peer, peer::kAsk, WPARAM(mine), 0);
  ASSERT_TRUE(Pump([] { return FindWindow(u"Dialog", u"Peer Question") != nullptr; }));
  std::string boxes = device_.PhoneOut({"box"});
  EXPECT_NE(
      boxes.find(
          "\"caption\":\"Peer Question\",\"text\":\"Continue?\",\"buttons\":[\"Yes\",\"No\"]"),
      std::string::npos)
      << boxes;
  // A label that is not among the buttons is refused and leaves the box open, which the next
  // answer relies on.
  EXPECT_NE(device_.Phone({"box", "answer", "Maybe"}), 0);
  EXPECT_EQ(device_.Phone({"box", "answer", "Yes"}), 0);
  ASSERT_TRUE(Pump([] { return !Only({peer::kAnswered}).empty(); }));
  EXPECT_EQ(Only({peer::kAnswered})[0].wparam, WPARAM(IDYES));
  // WaitTrace takes a regular expression, so the question mark and the square brackets of the text
  // are escaped.
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"box\",\"caption\":\"Peer "
                        "Question\",\"text\":\"Continue\\?\",\"buttons\":\\[\"Yes\",\"No\"\\]"));
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"box-answer\",\"caption\":\"Peer Question\",\"answer\":\"Yes\""));
  EXPECT_TRUE(Pump([] { return FindWindow(u"Dialog", u"Peer Question") == nullptr; }));
}

TEST_F(WindowTest, MessageBoxKeepsTimersAndPostsRunningAndEndsOnClose) {
  HWND mine = Make(u"Mine");
  ASSERT_NE(mine, nullptr);
  SetTimer(mine, 9, 10, nullptr);
  // MessageBox blocks the test thread until the box ends, so a second thread has to find it and
  // close it.
  std::thread closer([&] {
    HWND box = nullptr;
    Pump([&] { return (box = FindWindow(u"Dialog", u"Closing")) != nullptr; });
    PostMessage(mine, WM_APP + 70, 0, 0);
    while (g_ticks < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PostMessage(box, WM_CLOSE, 0, 0);
  });
  // Closing the box counts as Cancel. The closer waits for three ticks before it closes, so this
  // returns only if timers are still handled inside the call.
  EXPECT_EQ(MessageBox(nullptr, u"Bye", u"Closing", MB_OKCANCEL | MB_ICONINFORMATION), IDCANCEL);
  closer.join();
  EXPECT_GE(g_ticks, 3);
  EXPECT_TRUE(Logged_(mine, WM_APP + 70));
  EXPECT_EQ(FindWindow(u"Dialog", u"Closing"), nullptr);
}

TEST_F(WindowTest, WindowLifeCreateAndDestroyRunInsideTheCalls) {
  // Statics, because a lambda used as a window procedure cannot capture locals.
  static HWND created_as = nullptr;
  static bool existed_in_destroy = false;
  WNDCLASS wc{};
  wc.lpszClassName = u"Life";
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message == WM_CREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lparam);
      created_as = hwnd;
      // Returning -1 from WM_CREATE cancels the creation, and CreateWindowEx then returns null.
      // The title "refuse" selects this case.
      return std::u16string(cs->lpszName) == u"refuse" ? -1 : 0;
    }
    // The handle must still be valid while WM_DESTROY is handled; it becomes invalid only
    // afterwards.
    if (message == WM_DESTROY) existed_in_destroy = IsWindow(hwnd);
    return DefWindowProc(hwnd, message, wparam, lparam);
  };
  ASSERT_TRUE(RegisterClass(&wc));
  EXPECT_FALSE(RegisterClass(&wc));
  EXPECT_EQ(CreateWindowEx(0, u"Nope", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));

  HWND hwnd =
      CreateWindowEx(0, u"Life", u"ok", 0, 10, 20, 100, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(created_as, hwnd);
  RECT r;
  ASSERT_TRUE(GetWindowRect(hwnd, &r));
  EXPECT_EQ(r.left, 10);
  // The size is added to the position: top 20 plus height 50 gives 70.
  EXPECT_EQ(r.bottom, 70);
  HWND child = CreateWindowEx(0, u"Life", u"child", WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, hwnd,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), hwnd);
  ASSERT_TRUE(GetWindowRect(child, &r));
  // A child is placed relative to its parent, but the rectangle is in screen coordinates: 10 + 5 =
  // 15.
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(FindWindow(u"Life", u"child"), nullptr);  // top-level windows only

  EXPECT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));  // DefWindowProc destroys it
  EXPECT_TRUE(Pump([&] { return !IsWindow(hwnd); }));
  EXPECT_TRUE(existed_in_destroy);
  // Destroying the parent takes its children with it.
  EXPECT_FALSE(IsWindow(child));

  EXPECT_EQ(
      CreateWindowEx(0, u"Life", u"refuse", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
      nullptr);
  // A refused creation leaves no window behind that could still be found.
  EXPECT_EQ(FindWindow(u"Life", u"refuse"), nullptr);
}

TEST_F(WindowTest, RegisteredMessagesAreTheSameForEveryone) {
  UINT a = RegisterWindowMessage(u"PocketWeather Home Location Forecast Updated");
  // Registered messages start at 0xC000, above the ranges for WM_USER and WM_APP, so they cannot
  // collide with the peer's own messages.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage(u"pocketweather home location forecast updated"), a);
  EXPECT_NE(RegisterWindowMessage(u"HTC_Zoom_Begin"), a);
  // An empty name is refused, and 0 is the failure value.
  EXPECT_EQ(RegisterWindowMessage(u""), 0u);
}

}  // namespace
