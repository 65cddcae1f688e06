/*
 * Turns process calls into requests to phoned and keeps a local mirror of how each watched program
 * ended. CreateProcess and ShellExecuteEx share Start; they and OpenProcess get handles from
 * WatchProcess, which registers a ProcessObject in the Watch() list and then in the handle table.
 * OnProcessExited later marks the matching objects ended and wakes the waiters, so waits and
 * GetExitCodeProcess read local state without asking phoned. Where both locks are needed, the
 * list's lock is taken before WaitMutex(). The program's own path, arguments and show command come
 * from environment variables.
 */
#include "platform/kernel/process.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/base/utf.h"
#include "platform/ipc/client.h"
#include "platform/kernel/objects.h"

namespace {

// A process handle: signalled when phoned reports that the program ended.
struct ProcessObject : kernel::Object {
  explicit ProcessObject(uint32_t id) : kernel::Object(kernel::Kind::Process), process_id(id) {}
  bool Waitable() const override { return true; }
  // Acquire is not overridden, so a wait does not consume the signal: once ended, the object
  // satisfies every later wait.
  bool Signaled(DWORD) const override { return ended; }
  uint32_t process_id;
  bool ended = false;  // under the wait mutex
  // Written together with `ended` under the wait mutex, so a reader holding it sees both or
  // neither.
  uint32_t exit_code = STILL_ACTIVE;
};

// Handles waiting for an exit. Lives until exit: the connection's reader thread uses it.
struct Watched {
  std::mutex lock;
  // Weak, so being watched keeps no object alive after its handles are closed.
  std::vector<std::weak_ptr<ProcessObject>> handles;
};

Watched& Watch() {
  static Watched* watched = new Watched;
  return *watched;
}

void OnProcessExited(const ipc::ProcessExited::Args& exited) {
  uint32_t pid = exited.process_id;
  uint32_t code = exited.exit_code;
  Watched& w = Watch();
  std::lock_guard<std::mutex> guard(w.lock);
  {
    std::lock_guard<std::mutex> wait_guard(kernel::WaitMutex());
    // No early exit: each WatchProcess call makes its own object, so several may carry this pid.
    for (auto& weak : w.handles) {
      auto p = weak.lock();
      if (p && p->process_id == pid) {
        p->ended = true;
        p->exit_code = code;
      }
    }
  }
  // Sweeps out objects whose handles are gone, whichever program ended.
  std::erase_if(w.handles, [](auto& handle) { return handle.expired(); });
  kernel::NotifyWaiters();
}

HANDLE WatchProcess(uint32_t pid) {
  auto object = std::make_shared<ProcessObject>(pid);
  {
    // This lock is released before phoned is asked below, because OnProcessExited takes it on the
    // reader thread.
    Watched& w = Watch();
    std::lock_guard<std::mutex> guard(w.lock);
    ipc::SetEventHandler<ipc::ProcessExited>(OnProcessExited);
    w.handles.push_back(object);
  }
  // The program may have ended before the handler was in place.
  auto state = ipc::Call<ipc::ProcessState>({pid});
  if (!state.error && !state.running) {
    std::lock_guard<std::mutex> wait_guard(kernel::WaitMutex());
    object->ended = true;
    object->exit_code = state.exit_code;
  }
  return kernel::Insert(object);
}

uint32_t Start(LPCWSTR application, LPCWSTR arguments, int show, uint32_t* pid) {
  if (!application || !*application) return ERROR_INVALID_PARAMETER;
  auto started =
      ipc::Call<ipc::CreateProcess>({application, arguments ? arguments : u"", uint32_t(show)});
  if (started.error == ERROR_DEVICE_NOT_CONNECTED) return ERROR_NOT_SUPPORTED;
  *pid = started.process_id;
  return started.error;
}

std::u16string FromEnvironment(const char* name) {
  const char* v = std::getenv(name);
  return v ? utf::ToUtf16(v) : std::u16string();  // the environment carries UTF-8
}

// Truncates to fit and always terminates: 8 characters into size 5 copies 4, puts the terminator
// at out[4], sets ERROR_INSUFFICIENT_BUFFER and returns 4. The size 0 check also keeps `size - 1`
// from wrapping.
DWORD CopyOut(const std::u16string& text, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  DWORD n = DWORD(text.size()) < size - 1 ? DWORD(text.size()) : size - 1;
  for (DWORD i = 0; i < n; ++i) out[i] = text[i];
  out[n] = 0;
  if (n < text.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return n;
}

}  // namespace

BOOL CreateProcess(LPCWSTR application, LPCWSTR command_line, LPSECURITY_ATTRIBUTES,
                   LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFO,
                   LPPROCESS_INFORMATION process_information) {
  uint32_t pid = 0;
  uint32_t error = Start(application, command_line, 1, &pid);
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  if (process_information) {
    // The caller owns this handle and must close it; without process_information no watch is set
    // up.
    process_information->hProcess = WatchProcess(pid);
    process_information->hThread = nullptr;
    process_information->dwProcessId = pid;
    process_information->dwThreadId = 0;
  }
  return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD process_id) {
  auto state = ipc::Call<ipc::ProcessState>({process_id});
  if (state.error || !state.running) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The program may end after the check above; WatchProcess asks again, and the handle then comes
  // back already signalled.
  return WatchProcess(process_id);
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
  auto object = kernel::LookupAs<ProcessObject>(process, kernel::Kind::Process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The object is not marked ended here; that waits for the exit event, so GetExitCodeProcess may
  // still give STILL_ACTIVE just after success.
  uint32_t error = ipc::Call<ipc::TerminateProcess>({object->process_id, exit_code}).error;
  if (error) SetLastError(error);
  return error == 0;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
  auto object = kernel::LookupAs<ProcessObject>(process, kernel::Kind::Process);
  if (!object || !exit_code) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(kernel::WaitMutex());
  *exit_code = object->ended ? object->exit_code : STILL_ACTIVE;
  return TRUE;
}

DWORD GetProcessIdOfHandle(HANDLE process) {
  auto object = kernel::LookupAs<ProcessObject>(process, kernel::Kind::Process);
  return object ? object->process_id : 0;
}

DWORD GetModuleFileName(HMODULE module, LPWSTR file_name, DWORD size) {
  if (!module) return CopyOut(FromEnvironment("VARNEL_EXE"), file_name, size);
  auto info = ipc::Call<ipc::ProcessInfo>({uint32_t(reinterpret_cast<uintptr_t>(module))});
  if (info.error) {
    SetLastError(info.error);
    return 0;
  }
  return CopyOut(info.device_path, file_name, size);
}

LPWSTR GetCommandLine() {
  // Built once and never freed, so the returned pointer stays valid; all callers share the one
  // writable buffer.
  static std::u16string* line = new std::u16string(FromEnvironment("VARNEL_ARGS"));
  return line->data();
}

int GetStartupShowCommand() {
  const char* v = std::getenv("VARNEL_SHOW");
  return v ? std::atoi(v) : 1;
}

BOOL ExitWindowsEx(UINT flags, DWORD) {
  // Flags 8 alone is refused, while 10 (EWX_REBOOT with EWX_POWEROFF) passes and is forwarded
  // whole.
  if (!(flags & EWX_REBOOT)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  uint32_t error = ipc::Call<ipc::Reset>({flags}).error;
  if (error) SetLastError(error == ERROR_DEVICE_NOT_CONNECTED ? DWORD(ERROR_NOT_SUPPORTED) : error);
  return error ? FALSE : TRUE;
}

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info) {
  if (!info || !info->lpFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint32_t pid = 0;
  uint32_t error = Start(info->lpFile, info->lpParameters, info->nShow, &pid);
  if (error) {
    // By the shell's convention values above 32 mean success, hence 2 or 31 here and 33 below.
    info->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(error == ERROR_FILE_NOT_FOUND ? 2 : 31));
    SetLastError(error);
    return FALSE;
  }
  info->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(33));
  info->hProcess = (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? WatchProcess(pid) : nullptr;
  return TRUE;
}
