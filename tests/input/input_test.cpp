// Keys and the pen end to end: `phone tap`, `phone drag` and `phone key` on a device whose windows
// belong to this test process, with low-level keyboard hooks here and in input_program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/modules.h"
#include "platform/window/input.h"
#include "tests/input/device_window.h"

namespace {

using device_window::DeviceTest;
using device_window::PointOf;
using device_window::Received;

class InputTest : public DeviceTest {};

TEST_F(InputTest, TapReachesTheTopmostWindowUnderThePenInClientCoordinates) {
  HWND back = MakeWindow(0, 0, 480, 800);
  HWND front = MakeWindow(100, 200, 200, 100);
  struct Case {
    int x, y;
    HWND to;
    int cx, cy;
  } cases[] = {
      {150, 250, front, 50, 50},   // inside the front window
      {100, 200, front, 0, 0},     // its top-left corner is inside
      {300, 250, back, 300, 250},  // its right edge is outside
      {10, 400, back, 10, 400},
  };
  for (const Case& c : cases) {
    device_window::Log().clear();
    Phone({"tap", std::to_string(c.x), std::to_string(c.y)});
    ASSERT_TRUE(PumpUntil(WM_LBUTTONUP)) << c.x << "," << c.y;
    std::vector<Received> pen = Only(WM_MOUSEMOVE, WM_LBUTTONUP);
    ASSERT_EQ(pen.size(), 2u);
    EXPECT_EQ(pen[0].message, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(pen[0].wparam, WPARAM(MK_LBUTTON));
    EXPECT_EQ(pen[1].wparam, 0u);
    for (const Received& r : pen) {
      EXPECT_EQ(r.hwnd, c.to) << c.x << "," << c.y;
      EXPECT_EQ(PointOf(r.lparam).x, c.cx);
      EXPECT_EQ(PointOf(r.lparam).y, c.cy);
    }
  }
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"pen\",\"kind\":\"down\",\"x\":10,\"y\":400,\"outcome\":"
                        "\"delivered\",\"to\":\"InputTest\""));
}

TEST_F(InputTest, DragMovesInStepsOverDeviceTime) {
  HWND window = MakeWindow(0, 0, 480, 800);
  Phone({"drag", "10", "300", "110", "350", "--ms", "100"});
  ASSERT_TRUE(PumpUntil(WM_LBUTTONDOWN));
  EXPECT_TRUE(Only(WM_MOUSEMOVE, WM_MOUSEMOVE).empty());  // the clock has not moved yet
  Advance(100);
  ASSERT_TRUE(PumpUntil(WM_LBUTTONUP));
  std::vector<Received> pen = Only(WM_MOUSEMOVE, WM_LBUTTONUP);
  ASSERT_EQ(pen.size(), 7u);  // down, five moves 20 ms apart, up
  int last_x = 10;
  for (size_t i = 1; i + 1 < pen.size(); ++i) {
    EXPECT_EQ(pen[i].message, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(pen[i].wparam, WPARAM(MK_LBUTTON));
    EXPECT_GT(PointOf(pen[i].lparam).x, last_x);
    last_x = PointOf(pen[i].lparam).x;
  }
  EXPECT_EQ(pen.back().message, UINT(WM_LBUTTONUP));
  EXPECT_EQ(PointOf(pen.back().lparam).x, 110);
  EXPECT_EQ(PointOf(pen.back().lparam).y, 350);
  for (const Received& r : pen) EXPECT_EQ(r.hwnd, window);
}

TEST_F(InputTest, TheCaptureGetsThePenEverywhere) {
  HWND back = MakeWindow(0, 0, 480, 800);
  HWND front = MakeWindow(100, 200, 200, 100);
  EXPECT_EQ(SetCapture(front), nullptr);
  EXPECT_EQ(GetCapture(), front);
  Phone({"drag", "150", "250", "20", "150", "--ms", "0"});
  ASSERT_TRUE(PumpUntil(WM_LBUTTONUP));
  std::vector<Received> pen = Only(WM_MOUSEMOVE, WM_LBUTTONUP);
  for (const Received& r : pen) EXPECT_EQ(r.hwnd, front);
  EXPECT_EQ(PointOf(pen.back().lparam).x, -80);  // left of and above the window
  EXPECT_EQ(PointOf(pen.back().lparam).y, -50);

  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  device_window::Log().clear();
  Phone({"tap", "20", "400"});
  ASSERT_TRUE(PumpUntil(WM_LBUTTONUP));
  EXPECT_EQ(Only(WM_LBUTTONUP, WM_LBUTTONUP)[0].hwnd, back);
}

TEST_F(InputTest, KeysGoToTheFocusWindowWithRepeatsWhileHeld) {
  HWND window = MakeWindow(0, 0, 480, 800);
  ASSERT_EQ(GetFocus(), window);
  Phone({"key", "down", "--hold", "800"});
  ASSERT_TRUE(PumpUntil(WM_KEYDOWN));
  Advance(800);  // repeats at 500, 600 and 700 ms, the release at 800
  ASSERT_TRUE(PumpUntil(WM_KEYUP));
  std::vector<Received> keys = Only(WM_KEYDOWN, WM_KEYUP);
  ASSERT_EQ(keys.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(keys[i].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(keys[i].wparam, WPARAM(VK_DOWN));
    EXPECT_EQ((keys[i].lparam >> 30) & 1, i == 0 ? 0 : 1) << "repeat bit of down " << i;
  }
  EXPECT_EQ(keys[4].message, UINT(WM_KEYUP));
  EXPECT_EQ(keys[4].hwnd, window);

  struct Named {
    const char* name;
    WPARAM vk;
  } names[] = {{"send", 0x72},     {"end", 0x73},       {"volup", 0x75},  {"voldown", 0x76},
               {"softleft", 0x70}, {"softright", 0x71}, {"action", 0x0D}, {"7", '7'},
               {"star", 0x77},     {"hash", 0x78}};
  for (const Named& n : names) {
    device_window::Log().clear();
    Phone({"key", n.name});
    ASSERT_TRUE(PumpUntil(WM_KEYUP)) << n.name;
    EXPECT_EQ(Only(WM_KEYDOWN, WM_KEYDOWN).at(0).wparam, n.vk) << n.name;
  }
  EXPECT_NE(device_.Phone({"key", "nosuchkey"}), 0);

  // While a program asks so, the trace keeps the keys to itself.
  SetInputTraceHidden(TRUE);
  GetCapture();  // a request with an answer: phoned has the one before
  Phone({"key", "5"});
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"key\",\"hidden\":true,\"up\":false"));
  SetInputTraceHidden(FALSE);
  GetCapture();
  Phone({"key", "6"});
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"key\",\"vk\":54,"));
  for (const std::string& line : device_.Trace())
    EXPECT_EQ(line.find("\"vk\":53,"), std::string::npos) << line;
}

TEST_F(InputTest, AHookInAnotherProgramSeesKeysFirstAndCanSwallowThem) {
  MakeWindow(0, 0, 480, 800);
  StartPeer("hook");
  Phone({"key", "action"});
  ASSERT_TRUE(PumpUntil(WM_KEYUP));
  std::vector<UINT> order;
  for (const Received& r : device_window::Log())
    if (r.message == input_peer::kHookSaw || r.message == WM_KEYDOWN || r.message == WM_KEYUP)
      order.push_back(r.message);
  std::vector<UINT> expected{input_peer::kHookSaw, WM_KEYDOWN, input_peer::kHookSaw, WM_KEYUP};
  EXPECT_EQ(order, expected);

  device_window::Log().clear();
  Phone({"key", "volup"});  // the peer's hook swallows it
  ASSERT_TRUE(PumpUntil(input_peer::kHookSaw, 2));
  Phone({"key", "left"});
  ASSERT_TRUE(PumpUntil(WM_KEYUP));
  std::vector<Received> keys = Only(WM_KEYDOWN, WM_KEYUP);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].wparam, WPARAM(VK_LEFT));
  EXPECT_TRUE(device_.WaitTrace(
      "\"ev\":\"key\",\"vk\":117,\"up\":false,\"injected\":false,\"outcome\":\"swallowed\""));

  StopPeer();  // its hook goes with it: keys flow on
  device_window::Log().clear();
  Phone({"key", "volup"});
  ASSERT_TRUE(PumpUntil(WM_KEYUP));
  EXPECT_EQ(Only(WM_KEYDOWN, WM_KEYDOWN).at(0).wparam, WPARAM(VK_TVOLUMEUP));
}

// Two hooks of this program: the newer hands keys on, except Up, which it answers itself without
// asking the older one; the older swallows everything it sees.
std::vector<std::pair<char, KBDLLHOOKSTRUCT>> g_hook_log;
HHOOK g_newer = nullptr;

LRESULT OlderHook(int, WPARAM, LPARAM lparam) {
  g_hook_log.push_back({'o', *reinterpret_cast<KBDLLHOOKSTRUCT*>(lparam)});
  return 1;
}

LRESULT NewerHook(int code, WPARAM message, LPARAM lparam) {
  const auto* key = reinterpret_cast<KBDLLHOOKSTRUCT*>(lparam);
  g_hook_log.push_back({'n', *key});
  if (key->vkCode == VK_UP) return 0;
  return CallNextHookEx(g_newer, code, message, lparam);
}

TEST_F(InputTest, HooksRunNewestFirstAndCallNextHookExHandsTheKeyOn) {
  HWND window = MakeWindow(0, 0, 480, 800);
  g_hook_log.clear();
  // The service takes the hook calls from the system library by name.
  HMODULE coredll = LoadLibrary(u"\\Windows\\coredll.dll");
  ASSERT_NE(coredll, nullptr);
  auto set_hook = ProcAs<HHOOK (*)(int, HOOKPROC, HINSTANCE, DWORD)>(
      GetProcAddress(coredll, "SetWindowsHookExW"));
  ASSERT_NE(set_hook, nullptr);
  ASSERT_NE(GetProcAddress(coredll, "CallNextHookEx"), nullptr);
  HHOOK older = set_hook(WH_KEYBOARD_LL, OlderHook, nullptr, 0);
  g_newer = SetWindowsHookEx(WH_KEYBOARD_LL, NewerHook, nullptr, 0);
  ASSERT_NE(older, nullptr);
  ASSERT_NE(g_newer, nullptr);
  EXPECT_EQ(SetWindowsHookEx(13, NewerHook, nullptr, 0), nullptr);  // only the low-level hook

  Phone({"key", "right"});  // newer, then older, which swallows it
  Phone({"key", "up"});     // newer only; it reaches the window
  ASSERT_TRUE(PumpUntil(WM_KEYUP));
  std::string order;
  for (auto& [who, key] : g_hook_log) order += who;
  EXPECT_EQ(order, "nononn");
  std::vector<Received> keys = Only(WM_KEYDOWN, WM_KEYUP);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].wparam, WPARAM(VK_UP));
  EXPECT_EQ(keys[0].hwnd, window);
  EXPECT_EQ(g_hook_log[2].second.flags & LLKHF_UP, LLKHF_UP);

  g_hook_log.clear();
  device_window::Log().clear();
  EXPECT_TRUE(UnhookWindowsHookEx(older));
  EXPECT_FALSE(UnhookWindowsHookEx(older));
  keybd_event(VK_F8, 0, 0, 0);  // injected: marked so, and delivered like a key
  keybd_event(VK_F8, 0, KEYEVENTF_KEYUP, 0);
  ASSERT_TRUE(PumpUntil(WM_KEYUP));
  ASSERT_EQ(g_hook_log.size(), 2u);
  EXPECT_EQ(g_hook_log[0].second.flags & LLKHF_INJECTED, LLKHF_INJECTED);
  EXPECT_EQ(Only(WM_KEYDOWN, WM_KEYDOWN).at(0).wparam, WPARAM(VK_F8));
  EXPECT_TRUE(UnhookWindowsHookEx(g_newer));
}

}  // namespace
