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
  bool Signaled(DWORD) const override { return ended; }
  uint32_t process_id;
  bool ended = false;  // under the wait mutex
  uint32_t exit_code = STILL_ACTIVE;
};

std::mutex g_lock;
std::vector<std::weak_ptr<ProcessObject>> g_watched;  // handles waiting for an exit

void OnProcessExited(ipc::Reader& in) {
  uint32_t pid = in.U32();
  uint32_t code = in.U32();
  std::lock_guard<std::mutex> guard(g_lock);
  {
    std::lock_guard<std::mutex> wait_guard(kernel::WaitMutex());
    for (auto& weak : g_watched) {
      auto p = weak.lock();
      if (p && p->process_id == pid) {
        p->ended = true;
        p->exit_code = code;
      }
    }
  }
  std::erase_if(g_watched, [](auto& w) { return w.expired(); });
  kernel::NotifyWaiters();
}

HANDLE WatchProcess(uint32_t pid) {
  auto object = std::make_shared<ProcessObject>(pid);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    ipc::SetEventHandler(ipc::Event::ProcessExited, OnProcessExited);
    g_watched.push_back(object);
  }
  // The program may have ended before the handler was in place.
  ipc::Writer w;
  w.U32(pid);
  std::vector<uint8_t> reply;
  if (ipc::Call(ipc::Request::ProcessState, w, &reply)) {
    ipc::Reader r(reply);
    uint32_t running = r.U32();
    uint32_t code = r.U32();
    if (!running) {
      std::lock_guard<std::mutex> wait_guard(kernel::WaitMutex());
      object->ended = true;
      object->exit_code = code;
    }
  }
  return kernel::Insert(object);
}

uint32_t Start(LPCWSTR application, LPCWSTR arguments, int show, uint32_t* pid) {
  if (!application || !*application) return ERROR_INVALID_PARAMETER;
  ipc::Writer w;
  w.WStr(application).WStr(arguments).U32(uint32_t(show));
  std::vector<uint8_t> reply;
  if (!ipc::Call(ipc::Request::CreateProcess, w, &reply)) return ERROR_NOT_SUPPORTED;
  ipc::Reader r(reply);
  uint32_t error = r.U32();
  *pid = r.U32();
  return r.failed() ? ERROR_INVALID_PARAMETER : error;
}

std::u16string FromEnvironment(const char* name) {
  const char* v = std::getenv(name);
  return v ? utf::ToUtf16(v) : std::u16string();  // the environment carries UTF-8
}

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
    process_information->hProcess = WatchProcess(pid);
    process_information->hThread = nullptr;
    process_information->dwProcessId = pid;
    process_information->dwThreadId = 0;
  }
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
  auto object = kernel::LookupAs<ProcessObject>(process, kernel::Kind::Process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ipc::Writer w;
  w.U32(object->process_id).U32(exit_code);
  std::vector<uint8_t> reply;
  if (!ipc::Call(ipc::Request::TerminateProcess, w, &reply)) return FALSE;
  ipc::Reader r(reply);
  uint32_t error = r.U32();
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
  ipc::Writer w;
  w.U32(uint32_t(reinterpret_cast<uintptr_t>(module)));
  std::vector<uint8_t> reply;
  if (!ipc::Call(ipc::Request::ProcessInfo, w, &reply)) return 0;
  ipc::Reader r(reply);
  uint32_t error = r.U32();
  std::u16string path = r.WStr();
  if (error || r.failed()) {
    SetLastError(error ? error : ERROR_INVALID_HANDLE);
    return 0;
  }
  return CopyOut(path, file_name, size);
}

LPWSTR GetCommandLine() {
  static std::u16string* line = new std::u16string(FromEnvironment("VARNEL_ARGS"));
  return line->data();
}

int GetStartupShowCommand() {
  const char* v = std::getenv("VARNEL_SHOW");
  return v ? std::atoi(v) : 1;
}

BOOL ExitWindowsEx(UINT flags, DWORD) {
  if (!(flags & EWX_REBOOT)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::vector<uint8_t> reply;
  if (!ipc::Call(ipc::Request::Reset, ipc::Writer().U32(flags), &reply)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  ipc::Reader r(reply);
  uint32_t error = r.U32();
  if (error) SetLastError(error);
  return error || r.failed() ? FALSE : TRUE;
}

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info) {
  if (!info || !info->lpFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint32_t pid = 0;
  uint32_t error = Start(info->lpFile, info->lpParameters, info->nShow, &pid);
  if (error) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(error == ERROR_FILE_NOT_FOUND ? 2 : 31));
    SetLastError(error);
    return FALSE;
  }
  info->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(33));
  info->hProcess = (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? WatchProcess(pid) : nullptr;
  return TRUE;
}
