// Named objects from another program: "mutex NAME [hold]" creates the mutex and reports whether it
// existed (and holds it until ended); "wait NAME" creates a manual event, reports "ready", waits
// for it and reports "kicked".
#include <string>

#include "platform/ipc/client.h"
#include "platform/kernel/sync.h"

namespace {

void Report(const std::string& what, DWORD error) {
  ipc::Call<ipc::TraceLine>(
      {"named", "\"what\":\"" + what + "\",\"error\":" + std::to_string(error)});
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
  std::u16string line(command_line);
  size_t space = line.find(u' ');
  std::u16string verb = line.substr(0, space);
  std::u16string name = space == std::u16string::npos ? u"" : line.substr(space + 1);
  bool hold = false;
  if (name.size() > 5 && name.substr(name.size() - 5) == u" hold") {
    hold = true;
    name.resize(name.size() - 5);
  }
  if (verb == u"mutex") {
    HANDLE m = CreateMutex(nullptr, FALSE, name.c_str());
    Report("mutex", GetLastError());
    if (hold) Sleep(INFINITE);
    CloseHandle(m);
  } else if (verb == u"wait") {
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
    Report("ready", GetLastError());
    DWORD r = WaitForSingleObject(e, 10000);
    Report(r == WAIT_OBJECT_0 ? "kicked" : "timeout", 0);
    CloseHandle(e);
  }
  return 0;
}
