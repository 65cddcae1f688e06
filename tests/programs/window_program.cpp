// A peer program for the window tests: one hidden window of the class (and title) given on its
// command line, answering the messages below until it is closed.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/window/window.h"
#include "tests/programs/window_peer.h"

namespace {

// Plain globals are enough: the window procedure runs on the thread that created the window, so
// nothing touches the counters concurrently.
int g_received = 0;
bool g_out_of_order = false;
// The lParam each stream must bring next; a stream's first message therefore has to carry 0.
LPARAM g_expected[2] = {0, 0};

LRESULT PeerProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case peer::kEcho:
      return LRESULT(wparam * 2);
    case peer::kSlowEcho:
      Sleep(DWORD(lparam));
      return LRESULT(wparam * 2);
    case peer::kSequence: {
      // Only the low bit picks the stream, which keeps the index inside the two entries whatever
      // the sender passes.
      size_t stream = wparam & 1;
      if (lparam != g_expected[stream]) g_out_of_order = true;
      // Continues from what arrived, not from what was expected: after 0, 1, 3 it waits for 4. The
      // flag set by the gap stays set, so kCount still answers -1.
      g_expected[stream] = lparam + 1;
      ++g_received;
      return 0;
    }
    case peer::kCount:
      return g_out_of_order ? -1 : g_received;
    case peer::kSendBack: {
      HWND target = reinterpret_cast<HWND>(wparam);
      // SendMessage waits for the target's answer, so kSentBack cannot be posted before the target
      // has handled the echo.
      LRESULT answer = SendMessage(target, peer::kEcho, WPARAM(lparam), 0);
      PostMessage(target, peer::kSentBack, WPARAM(answer), 0);
      return 0;
    }
    case peer::kForeground:
      SetForegroundWindow(hwnd);
      return 0;
    case peer::kCrash:
      ::kill(::getpid(), SIGKILL);
      return 0;
    case peer::kAsk: {
      // MessageBox runs its own message loop, so this window goes on answering other messages
      // while the question is open.
      int answer = MessageBox(nullptr, u"Continue?", u"Peer Question", MB_YESNO);
      PostMessage(reinterpret_cast<HWND>(wparam), peer::kAnswered, WPARAM(answer), 0);
      return 0;
    }
    case peer::kStamp: {
      auto now = std::chrono::steady_clock::now().time_since_epoch();
      // Meaningful only if lParam came from the same steady clock in nanoseconds.
      LPARAM elapsed =
          LPARAM(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) - lparam;
      PostMessage(reinterpret_cast<HWND>(wparam), peer::kStamped, WPARAM(elapsed), 0);
      return 0;
    }
    case WM_DESTROY:
      // Makes GetMessage return 0, which ends the loop in WinMain with exit code 0.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR command_line, int) {
  std::u16string args = command_line;
  size_t space = args.find(u' ');
  // Without a space, find gives npos and substr takes the whole line, so "Peer" is both class and
  // title; "Peer Some Title" gives class "Peer" and title "Some Title".
  std::u16string window_class = args.substr(0, space);
  std::u16string title = space == std::u16string::npos ? window_class : args.substr(space + 1);
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProcedure;
  wc.hInstance = instance;
  wc.lpszClassName = window_class.c_str();
  if (!RegisterClass(&wc)) return 1;
  // Without WS_VISIBLE the window stays hidden, but as a top-level window it can still be found by
  // FindWindow.
  HWND hwnd = CreateWindowEx(0, window_class.c_str(), title.c_str(), 0, 0, 0, 100, 100, nullptr,
                             nullptr, instance, nullptr);
  // Exit code 1 means the class could not be registered, 2 that the window could not be made.
  if (!hwnd) return 2;
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return int(msg.wParam);
}
