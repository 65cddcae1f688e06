/*
 * Hands one of two constant web addresses to the shell to open; a failure is not reported to the
 * caller.
 */
#include "settings/about.h"

#include "platform/kernel/process.h"

namespace {

void Open(const WCHAR* address) {
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.lpFile = address;
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteEx(&info);
}

}  // namespace

void OpenProductWebPage() { Open(kMakerWebPage); }
void OpenDonationPage() { Open(kDonationPage); }
