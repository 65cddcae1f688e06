// The input family: keys and the pen from the phone command and keybd_event, in one queue in the
// order they happen. A key first passes the low-level keyboard hooks (newest first, each in its
// own program, which phoned waits for), then goes to the focus window; the pen goes to the window
// under it, or to the capture. Every event counts as user activity for the power manager; while
// the device is suspended an event only wakes it. The power key is the power button: the hooks see
// it, no window gets it.
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "phone/phoned/power.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "phone/phoned/window_input.h"
#include "platform/kernel/device_clock.h"
#include "platform/window/input.h"
#include "platform/window/messages.h"

namespace families {
namespace {

constexpr uint32_t kRepeatDelayMs = 500;   // a held key repeats after this,
constexpr uint32_t kRepeatPeriodMs = 100;  // then this often
constexpr uint32_t kMaxHoldMs = 600000;
constexpr uint32_t kMaxPenPoints = 10000;
constexpr size_t kMaxHooks = 32;  // the system's table of low-level hooks: a full one refuses more

enum class Kind { Key, Pen };

struct Input {
  Kind kind;
  uint32_t vk = 0;
  bool up = false;
  bool injected = false;
  bool was_down = false;     // the key was down before this event (a repeat, or its release)
  uint32_t pen_message = 0;  // WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP
  int32_t x = 0, y = 0;
};

struct Hook {
  uint32_t pid;
  uint32_t id;  // the program's own
};

// The key on its way through the hooks.
struct Chain {
  bool active = false;
  Input key;
  size_t next = 0;  // the next hook to ask
  bool swallowed = false;
  uint32_t call = 0;
  uint32_t pid = 0;  // the program asked now
};

std::deque<Input> g_queue;
std::vector<Hook> g_hooks;  // newest first
Chain g_chain;
uint32_t g_next_call = 1;
std::set<uint32_t> g_down;         // keys held now (for the repeat bit)
std::set<uint32_t> g_waking_keys;  // pressed while suspended: their release goes nowhere too
bool g_stroke_woke = false;        // the pen stroke going on only woke the device
uint32_t g_capture = 0;
std::set<uint32_t> g_hidden;  // programs that keep keys and positions out of the trace

void Pump();

const char* PenKind(uint32_t message) {
  return message == WM_LBUTTONDOWN ? "down" : message == WM_LBUTTONUP ? "up" : "move";
}

void TraceKey(const Input& key, const char* outcome, uint32_t hwnd) {
  trace::Json j;
  if (g_hidden.empty())
    j.Num("vk", key.vk);
  else
    j.Bool("hidden", true);
  j.Bool("up", key.up).Bool("injected", key.injected).Str("outcome", outcome);
  if (hwnd) j.WStr("to", windows::ClassOf(hwnd));
  trace::Write("key", j);
}

void TracePen(const Input& pen, const char* outcome, uint32_t hwnd) {
  trace::Json j;
  j.Str("kind", PenKind(pen.pen_message));
  if (g_hidden.empty())
    j.Num("x", pen.x).Num("y", pen.y);
  else
    j.Bool("hidden", true);
  j.Str("outcome", outcome);
  if (hwnd) j.WStr("to", windows::ClassOf(hwnd));
  trace::Write("pen", j);
}

// ---- keys

void DeliverKey(const Input& key) {
  uint32_t hwnd = windows::KeyWindow();
  if (!hwnd) {
    TraceKey(key, "no window", 0);
    return;
  }
  // Repeat count 1; bit 30 the key was down before; bit 31 it is being released.
  int64_t lparam = 1 | (key.was_down ? 1ll << 30 : 0) | (key.up ? 1ll << 31 : 0);
  windows::PostInput(hwnd, key.up ? WM_KEYUP : WM_KEYDOWN, key.vk, lparam);
  TraceKey(key, "delivered", hwnd);
}

void FinishChain() {
  g_chain.active = false;
  const Input& key = g_chain.key;
  if (key.vk == VK_OFF)
    TraceKey(key, g_chain.swallowed ? "swallowed" : "power", 0);
  else if (g_chain.swallowed)
    TraceKey(key, "swallowed", 0);
  else
    DeliverKey(key);
}

// Asks the next hook whose program is still there; the chain ends after the last one.
void AskNextHook() {
  while (g_chain.next < g_hooks.size()) {
    Hook hook = g_hooks[g_chain.next++];
    if (!server::FindClient(hook.pid)) continue;
    g_chain.call = g_next_call++;
    if (g_next_call == 0) g_next_call = 1;
    g_chain.pid = hook.pid;
    const Input& key = g_chain.key;
    uint32_t flags = (key.up ? LLKHF_UP : 0) | (key.injected ? LLKHF_INJECTED : 0);
    server::SendEventTo<ipc::InputHookCall>(hook.pid, {.call_id = g_chain.call,
                                                       .hook_id = hook.id,
                                                       .message = key.up ? WM_KEYUP : WM_KEYDOWN,
                                                       .vk = key.vk,
                                                       .flags = flags,
                                                       .time = uint32_t(device_clock::NowMs())});
    return;
  }
  FinishChain();
}

void ProcessKey(Input key) {
  key.was_down = key.up || g_down.count(key.vk) != 0;
  if (key.up)
    g_down.erase(key.vk);
  else
    g_down.insert(key.vk);
  if (key.vk == VK_OFF) {
    if (!key.up) power::PowerButton();
  } else if ((key.up && g_waking_keys.erase(key.vk)) || power::UserActivity()) {
    if (!key.up) g_waking_keys.insert(key.vk);
    TraceKey(key, "woke", 0);
    return;
  }
  g_chain = Chain{true, key, 0, false, 0, 0};
  AskNextHook();
}

// ---- the pen

void DeliverPen(const Input& pen) {
  uint32_t hwnd = g_capture ? g_capture : windows::WindowAt(pen.x, pen.y);
  POINT origin{0, 0};
  if (!hwnd || !windows::IsEnabled(hwnd) || !windows::ScreenOrigin(hwnd, &origin)) {
    TracePen(pen, "no window", 0);
    return;
  }
  // The point in client coordinates, each a 16-bit word.
  uint32_t x = uint16_t(pen.x - origin.x), y = uint16_t(pen.y - origin.y);
  uint64_t buttons = pen.pen_message == WM_LBUTTONUP ? 0 : MK_LBUTTON;
  windows::PostInput(hwnd, pen.pen_message, buttons, int64_t(x | y << 16));
  TracePen(pen, "delivered", hwnd);
}

void ProcessPen(const Input& pen) {
  bool woke = power::UserActivity();
  if (pen.pen_message == WM_LBUTTONDOWN) g_stroke_woke = woke;
  if (g_stroke_woke) {
    TracePen(pen, "woke", 0);
    return;
  }
  DeliverPen(pen);
}

// ---- the queue

void Feed(const Input& input) {
  g_queue.push_back(input);
  Pump();
}

void Pump() {
  while (!g_chain.active && !g_queue.empty()) {
    Input input = g_queue.front();
    g_queue.pop_front();
    if (input.kind == Kind::Key)
      ProcessKey(input);
    else
      ProcessPen(input);
  }
}

Input Key(uint32_t vk, bool up, bool injected) {
  Input key{Kind::Key};
  key.vk = vk;
  key.up = up;
  key.injected = injected;
  return key;
}

void FeedAt(uint64_t device_ms, const Input& input) {
  server::At(device_ms, [input] { Feed(input); });
}

// ---- requests

ipc::InputKey::Reply OnKey(server::Client&, const ipc::InputKey::Args& in) {
  if (in.vk == 0 || in.vk >= 256 || in.hold_ms > kMaxHoldMs)
    return {.error = ERROR_INVALID_PARAMETER};
  uint64_t now = device_clock::NowMs();
  Feed(Key(in.vk, false, false));
  for (uint32_t t = kRepeatDelayMs; t < in.hold_ms; t += kRepeatPeriodMs)
    FeedAt(now + t, Key(in.vk, false, false));
  if (in.hold_ms)
    FeedAt(now + in.hold_ms, Key(in.vk, true, false));
  else
    Feed(Key(in.vk, true, false));
  return {};
}

void OnKeyEvent(server::Client&, const ipc::InputKeyEvent::Args& in) {
  if (in.vk > 0 && in.vk < 256) Feed(Key(in.vk, (in.flags & KEYEVENTF_KEYUP) != 0, true));
}

// Down, moves, up, at their offsets from now; offsets never go back.
ipc::InputPen::Reply OnPen(server::Client&, const ipc::InputPen::Args& in) {
  size_t count = in.points.size();
  if (count < 2 || count > kMaxPenPoints) return {.error = ERROR_INVALID_PARAMETER};
  for (size_t i = 1; i < count; ++i)
    if (in.points[i].ms < in.points[i - 1].ms) return {.error = ERROR_INVALID_PARAMETER};
  uint64_t now = device_clock::NowMs();
  for (size_t i = 0; i < count; ++i) {
    Input pen{Kind::Pen};
    pen.pen_message = i == 0 ? WM_LBUTTONDOWN : i + 1 == count ? WM_LBUTTONUP : WM_MOUSEMOVE;
    pen.x = in.points[i].x;
    pen.y = in.points[i].y;
    if (in.points[i].ms == 0)
      Feed(pen);
    else
      FeedAt(now + in.points[i].ms, pen);
  }
  return {};
}

// Keeps the chain's place among the hooks that stay.
template <typename Pred>
void RemoveHooks(Pred gone) {
  for (size_t i = 0; i < g_hooks.size();) {
    if (!gone(g_hooks[i])) {
      ++i;
      continue;
    }
    g_hooks.erase(g_hooks.begin() + long(i));
    if (g_chain.active && i < g_chain.next) --g_chain.next;
  }
}

ipc::InputHookInstall::Reply OnHookInstall(server::Client& from,
                                           const ipc::InputHookInstall::Args& in) {
  if (g_hooks.size() >= kMaxHooks) return {.error = ERROR_NOT_ENOUGH_MEMORY};
  // The thread is the program's business: it runs the hook there itself.
  g_hooks.insert(g_hooks.begin(), Hook{from.process_id, in.hook_id});
  if (g_chain.active) ++g_chain.next;  // a key already on its way does not reach it
  return {};
}

ipc::InputHookRemove::Reply OnHookRemove(server::Client& from,
                                         const ipc::InputHookRemove::Args& in) {
  RemoveHooks([&](const Hook& h) { return h.pid == from.process_id && h.id == in.hook_id; });
  return {};
}

void OnHookDone(server::Client& from, const ipc::InputHookDone::Args& in) {
  // Only the program asked may answer, and only the call it was asked.
  if (!g_chain.active || in.call_id != g_chain.call || from.process_id != g_chain.pid) return;
  if (in.result != 0) g_chain.swallowed = true;
  if (in.called_next)
    AskNextHook();
  else
    FinishChain();
  Pump();
}

// A window takes the capture only for its own program.
ipc::InputCapture::Reply OnCapture(server::Client& from, const ipc::InputCapture::Args& in) {
  if (g_capture && !windows::OwnerOf(g_capture)) g_capture = 0;  // the window is gone
  uint32_t before = g_capture;
  if (in.op == 1 && in.hwnd && windows::OwnerOf(in.hwnd) == from.process_id) g_capture = in.hwnd;
  if (in.op == 2 && g_capture && windows::OwnerOf(g_capture) == from.process_id) g_capture = 0;
  return {.before = before};
}

void OnTraceHidden(server::Client& from, const ipc::InputTraceHidden::Args& in) {
  if (in.hidden)
    g_hidden.insert(from.process_id);
  else
    g_hidden.erase(from.process_id);
  server::QuietRequests(!g_hidden.empty());
}

void OnProgramGone(server::Client& c) {
  g_hidden.erase(c.process_id);
  server::QuietRequests(!g_hidden.empty());
  if (g_capture && windows::OwnerOf(g_capture) == c.process_id) g_capture = 0;
  RemoveHooks([&](const Hook& h) { return h.pid == c.process_id; });
  if (g_chain.active && g_chain.pid == c.process_id) {  // as if its hook had handed the key on
    AskNextHook();
    Pump();
  }
}

}  // namespace

void InitInput() {
  server::Handle<ipc::InputKey>(OnKey);
  server::Handle<ipc::InputKeyEvent>(OnKeyEvent);
  server::Handle<ipc::InputPen>(OnPen);
  server::Handle<ipc::InputHookInstall>(OnHookInstall);
  server::Handle<ipc::InputHookRemove>(OnHookRemove);
  server::Handle<ipc::InputHookDone>(OnHookDone);
  server::Handle<ipc::InputCapture>(OnCapture);
  server::Handle<ipc::InputTraceHidden>(OnTraceHidden);
  server::OnDisconnect(OnProgramGone);
}

}  // namespace families
