// Writes its module name and command line to the trace, then exits with the code given as its
// first argument (0 without one). "--wait" waits for ever instead; "--reset" soft-resets the device
// (ExitWindowsEx) and waits.
#include "platform/ipc/client.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"

#include <string>

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int show) {
  WCHAR path[MAX_PATH];
  DWORD n = GetModuleFileName(nullptr, path, MAX_PATH);
  std::string members = "\"module\":\"";
  for (DWORD i = 0; i < n; ++i)
    members += path[i] == u'\\' ? std::string("\\\\") : std::string(1, char(path[i]));
  members += "\",\"args\":\"";
  int code = 0;
  for (LPWSTR p = command_line; *p; ++p) {
    members += char(*p);
    if (*p >= u'0' && *p <= u'9') code = code * 10 + (*p - u'0');
  }
  members += "\",\"show\":" + std::to_string(show);
  ipc::Call<ipc::TraceLine>({"hello", members});
  if (std::u16string(command_line) == u"--reset") ExitWindowsEx(EWX_REBOOT, 0);
  if (command_line[0] == u'-' && command_line[1] == u'-') Sleep(INFINITE);  // "--wait", "--reset"
  return code;
}
