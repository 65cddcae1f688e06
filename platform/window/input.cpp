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
  ~HookAnswer() { ipc::Send<ipc::InputHookDone>({call, called_next, int64_t(result)}); }
};

void OnHookCall(const ipc::InputHookCall::Args& asked) {
  uint32_t call = asked.call_id;
  uint32_t id = asked.hook_id;
  WPARAM message = asked.message;
  KBDLLHOOKSTRUCT key{};
  key.vkCode = asked.vk;
  key.scanCode = asked.scan_code;
  key.flags = asked.flags;
  key.time = asked.time;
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
  return window::Request<ipc::InputCapture>({op, window::Handle(hwnd), GetCurrentThreadId()})
      .before;
}

}  // namespace

HHOOK SetWindowsHookEx(int id, HOOKPROC procedure, HINSTANCE, DWORD thread) {
  if (id != WH_KEYBOARD_LL || !procedure || thread != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static std::once_flag once;
  std::call_once(once, [] { ipc::SetEventHandler<ipc::InputHookCall>(OnHookCall); });
  // The id is ours and registered before phoned hears of it, so that its first call finds it.
  static uint32_t next_id = 1;
  uint32_t hook;
  {
    std::lock_guard<std::mutex> lock(HooksLock());
    hook = next_id++;
    Hooks()[hook] = Hook{GetCurrentThreadId(), procedure};
  }
  if (!window::Request<ipc::InputHookInstall>({hook, GetCurrentThreadId()}).error)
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
  window::Request<ipc::InputHookRemove>({hook});
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) {
  if (t_called_next) *t_called_next = true;
  return 0;  // the hooks before this one answer to phoned, which goes on with them
}

void keybd_event(BYTE key, BYTE, DWORD flags, ULONG_PTR) {
  ipc::Send<ipc::InputKeyEvent>({key, flags});
}

HWND SetCapture(HWND hwnd) { return window::FromHandle(Capture(1, hwnd)); }

BOOL ReleaseCapture() {
  Capture(2, nullptr);
  return TRUE;
}

HWND GetCapture() { return window::FromHandle(Capture(0, nullptr)); }

void SetInputTraceHidden(BOOL hidden) { ipc::Send<ipc::InputTraceHidden>({hidden != FALSE}); }
