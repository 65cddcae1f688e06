// A peer program for the input and power tests. "hook": a low-level keyboard hook that reports
// every key it sees and swallows one. "power": a thread that waits on a power-notification queue,
// as the service does, and reports every message. Ends when its window "InputPeer" is closed.
#include <string>

#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/power/power.h"
#include "platform/window/input.h"
#include "platform/window/window.h"
#include "tests/programs/input_peer.h"

namespace {

HWND TestWindow() { return FindWindow(input_peer::kTestClass, nullptr); }

// Low-level hooks run on the thread that installed them, so keys reach this only while WinMain
// pumps messages.
LRESULT HookProc(int code, WPARAM message, LPARAM lparam) {
  const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
  // A code other than HC_ACTION carries no key to act on and must go down the chain untouched.
  if (code != HC_ACTION) return CallNextHookEx(nullptr, code, message, lparam);
  // Posted before the swallow test, so the swallowed key is reported too. Any message but WM_KEYUP
  // counts as a press.
  PostMessage(TestWindow(), input_peer::kHookSaw, key->vkCode, message == WM_KEYUP ? 1 : 0);
  // A nonzero result ends the key's journey, for its press and its release alike.
  if (key->vkCode == input_peer::kSwallowedKey) return 1;
  return CallNextHookEx(nullptr, code, message, lparam);
}

HANDLE g_stop = nullptr;

DWORD PowerThread(LPVOID) {
  // 44 is the largest message in bytes, matching the buffer below; TRUE opens the reading end.
  MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), 0, 0, 44, TRUE};
  HANDLE queue = CreateMsgQueue(nullptr, &options);
  HANDLE notifications =
      queue ? RequestPowerNotifications(queue, PBT_TRANSITION | PBT_POWERINFOCHANGE) : nullptr;
  if (!notifications) return 1;
  PostMessage(TestWindow(), input_peer::kReady, 0, 0);
  HANDLE objects[] = {queue, g_stop};
  // Index 0 is the queue. The lowest signalled index wins, so waiting messages are drained before
  // g_stop, index 1, ends the loop.
  while (WaitForMultipleObjects(2, objects, FALSE, INFINITE) == WAIT_OBJECT_0) {
    union {
      POWER_BROADCAST header;
      BYTE bytes[44];
    } message;
    DWORD read = 0, flags = 0;
    // Timeout 0: a failed read goes back to the wait instead of blocking where g_stop can't be
    // seen.
    if (!ReadMsgQueue(queue, &message, sizeof message, &read, 0, &flags)) continue;
    PostMessage(TestWindow(), input_peer::kPowerSaw, message.header.Message,
                LPARAM(message.header.Flags));
    if (message.header.Message != PBT_POWERINFOCHANGE) continue;
    // The payload follows three DWORDs (Message, Flags, Length), so at byte 12;
    // sizeof(POWER_BROADCAST) would count padding as well.
    const auto* info = reinterpret_cast<const POWER_BROADCAST_POWER_INFO*>(message.bytes + 12);
    PostMessage(TestWindow(), input_peer::kPowerInfo, info->bBatteryLifePercent,
                info->bACLineStatus);
  }
  StopPowerNotifications(notifications);
  CloseMsgQueue(queue);
  return 0;
}

// WM_CLOSE falls to DefWindowProc, which destroys the window; WM_DESTROY then ends WinMain's loop.
LRESULT PeerProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR command_line, int) {
  std::u16string mode = command_line;
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProcedure;
  wc.hInstance = instance;
  wc.lpszClassName = u"InputPeer";
  if (!RegisterClass(&wc)) return 1;
  if (!CreateWindowEx(0, u"InputPeer", u"InputPeer", 0, 0, 0, 10, 10, nullptr, nullptr, instance,
                      nullptr))
    return 2;
  HHOOK hook = nullptr;
  HANDLE thread = nullptr;
  if (mode == u"hook") {
    hook = SetWindowsHookEx(WH_KEYBOARD_LL, HookProc, instance, 0);
    if (!hook) return 3;
    PostMessage(TestWindow(), input_peer::kReady, 0, 0);
  } else if (mode == u"power") {
    // Must exist before the thread starts, since PowerThread puts it in its wait list.
    g_stop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    thread = CreateThread(nullptr, 0, PowerThread, nullptr, 0, nullptr);
  }
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  if (hook) UnhookWindowsHookEx(hook);
  if (thread) {
    SetEvent(g_stop);
    // The thread still uses g_stop and its queue until it returns, so the handles are closed only
    // afterwards. If it gave up early, this returns at once.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(g_stop);
  }
  return 0;
}
