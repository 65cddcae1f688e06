// The program's side of input: its low-level keyboard hooks (phoned asks each in turn and waits
// for its answer), injected keys and the pen capture.
#include "platform/window/input.h"

#include <map>
#include <mutex>

#include "platform/kernel/threads.h"
#include "platform/window/local.h"

namespace {

struct Hook {
  DWORD thread;
  HOOKPROC procedure;
};

std::mutex& HooksLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// By phoned's hook id; read on the connection's reader thread.
std::map<uint32_t, Hook>& Hooks() {
  static auto* hooks = new std::map<uint32_t, Hook>;
  return *hooks;
}

// Set while this thread runs a hook procedure: whether it handed the key on.
thread_local bool* t_called_next = nullptr;

HHOOK ToHandle(uint32_t id) { return reinterpret_cast<HHOOK>(uintptr_t(id)); }
uint32_t FromHandle(HHOOK hook) { return uint32_t(reinterpret_cast<uintptr_t>(hook)); }

// phoned waits for every call's answer, also when the procedure never returns normally.
struct HookAnswer {
  uint32_t call;
  bool called_next = false;
  LRESULT result = 0;
  ~HookAnswer() {
    ipc::Writer out;
    out.U32(call).U8(called_next).I64(int64_t(result));
    ipc::Send(ipc::Request::InputHookDone, out);
  }
};

void OnHookCall(ipc::Reader& in) {
  uint32_t call = in.U32();
  uint32_t id = in.U32();
  WPARAM message = in.U32();
  KBDLLHOOKSTRUCT key{};
  key.vkCode = in.U32();
  key.scanCode = in.U32();
  key.flags = in.U32();
  key.time = in.U32();
  if (in.failed()) return;
  Hook hook{0, nullptr};
  {
    std::lock_guard<std::mutex> lock(HooksLock());
    auto it = Hooks().find(id);
    if (it != Hooks().end()) hook = it->second;
  }
  if (!hook.procedure) {  // removed meanwhile: as if it had handed the key on
    HookAnswer answer{call};
    answer.called_next = true;
    return;
  }
  window::QueueCall(hook.thread, [call, hook, message, key]() mutable {
    HookAnswer answer{call};
    t_called_next = &answer.called_next;
    struct Clear {
      ~Clear() { t_called_next = nullptr; }
    } clear;
    answer.result = hook.procedure(HC_ACTION, message, reinterpret_cast<LPARAM>(&key));
  });
}

uint32_t Capture(uint8_t op, HWND hwnd) {
  ipc::Writer out;
  out.U8(op).U32(window::Handle(hwnd)).U32(GetCurrentThreadId());
  std::vector<uint8_t> reply;
  if (!window::Request(ipc::Request::InputCapture, out, &reply)) return 0;
  ipc::Reader r(reply);
  return r.U32();
}

}  // namespace

HHOOK SetWindowsHookEx(int id, HOOKPROC procedure, HINSTANCE, DWORD thread) {
  if (id != WH_KEYBOARD_LL || !procedure || thread != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static std::once_flag once;
  std::call_once(once, [] { ipc::SetEventHandler(ipc::Event::InputHookCall, OnHookCall); });
  // The id is ours and registered before phoned hears of it, so that its first call finds it.
  static uint32_t next_id = 1;
  uint32_t hook;
  {
    std::lock_guard<std::mutex> lock(HooksLock());
    hook = next_id++;
    Hooks()[hook] = Hook{GetCurrentThreadId(), procedure};
  }
  ipc::Writer out;
  out.U32(hook).U32(GetCurrentThreadId());
  std::vector<uint8_t> reply;
  if (window::Request(ipc::Request::InputHookInstall, out, &reply) && ipc::Reader(reply).U32())
    return ToHandle(hook);
  std::lock_guard<std::mutex> lock(HooksLock());
  Hooks().erase(hook);
  SetLastError(ERROR_GEN_FAILURE);
  return nullptr;
}

BOOL UnhookWindowsHookEx(HHOOK handle) {
  uint32_t hook = FromHandle(handle);
  {
    std::lock_guard<std::mutex> lock(HooksLock());
    if (!Hooks().erase(hook)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  ipc::Writer out;
  out.U32(hook);
  window::Request(ipc::Request::InputHookRemove, out, nullptr);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) {
  if (t_called_next) *t_called_next = true;
  return 0;  // the hooks before this one answer to phoned, which goes on with them
}

void keybd_event(BYTE key, BYTE, DWORD flags, ULONG_PTR) {
  ipc::Writer out;
  out.U32(key).U32(flags);
  ipc::Send(ipc::Request::InputKeyEvent, out);
}

HWND SetCapture(HWND hwnd) { return window::FromHandle(Capture(1, hwnd)); }

BOOL ReleaseCapture() {
  Capture(2, nullptr);
  return TRUE;
}

HWND GetCapture() { return window::FromHandle(Capture(0, nullptr)); }

void SetInputTraceHidden(BOOL hidden) {
  ipc::Writer out;
  out.U8(hidden ? 1 : 0);
  ipc::Send(ipc::Request::InputTraceHidden, out);
}
