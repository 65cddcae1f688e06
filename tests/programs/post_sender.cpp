// One of several programs posting to the peer at once (bench/window): waits for the named event
// "PostStart", then posts the peer its stamp `count` times, each after the answer to the one
// before, and writes the times from post to dispatch to the trace ("posted", in ns).
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/base/utf.h"
#include "platform/ipc/client.h"
#include "platform/kernel/sync.h"
#include "platform/window/window.h"
#include "tests/programs/window_peer.h"

namespace {

LRESULT Quiet(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProc(hwnd, message, wparam, lparam);
}

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR command_line, int) {
  int count = std::atoi(utf::ToUtf8(command_line).c_str());
  WNDCLASS wc{};
  wc.lpfnWndProc = Quiet;
  wc.hInstance = instance;
  wc.lpszClassName = u"Sender";
  RegisterClass(&wc);
  HWND mine = CreateWindowEx(0, u"Sender", u"", 0, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
  HWND peer = FindWindow(u"Peer", nullptr);
  HANDLE start = CreateEvent(nullptr, TRUE, FALSE, u"PostStart");
  if (!mine || !peer || !start) return 1;
  WaitForSingleObject(start, INFINITE);
  std::string samples;
  for (int i = 0; i < count; ++i) {
    PostMessage(peer, peer::kStamp, WPARAM(mine), LPARAM(SteadyNs()));
    MSG msg;
    while (GetMessage(&msg, mine, peer::kStamped, peer::kStamped) > 0 &&
           msg.message != peer::kStamped) {
    }
    samples += (i ? "," : "") + std::to_string(msg.wParam);
  }
  ipc::Call<ipc::TraceLine>({"posted", "\"ns\":[" + samples + "]"});
  return 0;
}
