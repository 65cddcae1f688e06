// Watches HKCU\Software\Tolvane\Test "Count" with a callback and writes each call to the trace
// ({"ev":"regwatch","n":N,"data":DWORD or -1 when deleted}); after as many calls as its first
// argument says (1 without one) it closes the notification and exits.
#include <atomic>
#include <cstring>
#include <string>

#include "platform/base/strings.h"
#include "platform/ipc/client.h"
#include "platform/kernel/sync.h"
#include "platform/registry/registry.h"

namespace {

std::atomic<int> g_calls{0};
int g_wanted = 1;
HANDLE g_done = nullptr;

void Trace(const std::string& members) { ipc::Call<ipc::TraceLine>({"regwatch", members}); }

void Changed(HREGNOTIFY, DWORD user_data, const BYTE* data, const UINT bytes) {
  int n = ++g_calls;
  long long value = -1;
  if (data && bytes == 4) {
    DWORD d;
    std::memcpy(&d, data, 4);
    value = d;
  }
  Trace("\"n\":" + std::to_string(n) + ",\"data\":" + std::to_string(value) +
        ",\"user\":" + std::to_string(user_data));
  if (n == g_wanted) SetEvent(g_done);
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
  if (*command_line) g_wanted = _wtoi(command_line);
  g_done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Tolvane\\Test", 0, nullptr, 0, KEY_ALL_ACCESS,
                     nullptr, &key, nullptr))
    return 2;
  RegCloseKey(key);
  HREGNOTIFY notify = nullptr;
  if (FAILED(RegistryNotifyCallback(HKEY_CURRENT_USER, u"Software\\Tolvane\\Test", u"Count",
                                    Changed, 77, nullptr, &notify)))
    return 3;
  Trace("\"ready\":1");
  DWORD waited = WaitForSingleObject(g_done, 10000);
  RegistryCloseNotification(notify);
  return waited == WAIT_OBJECT_0 ? 0 : 4;
}
