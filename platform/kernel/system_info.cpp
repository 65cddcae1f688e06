#include "platform/kernel/system_info.h"

#include "platform/display/local.h"

namespace {

// A phone of the Windows Mobile 6.5 generation: 256 MB of RAM of which the system leaves about
// 190 MB to programs, and the 32 MB slot of a CE 5 process.
constexpr DWORD kTotalPhys = 190u * 1024 * 1024;
constexpr DWORD kAvailPhys = 96u * 1024 * 1024;
constexpr DWORD kTotalVirtual = 32u * 1024 * 1024;
constexpr DWORD kAvailVirtual = 20u * 1024 * 1024;

// Without a device: Windows Mobile 6.5 (CE 5.2). A device answers from its profile.
constexpr DWORD kMajorVersion = 5;
constexpr DWORD kMinorVersion = 2;
constexpr DWORD kBuildNumber = 21234;

}  // namespace

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (!status) return;
  status->dwLength = sizeof(MEMORYSTATUS);
  status->dwTotalPhys = kTotalPhys;
  status->dwAvailPhys = kAvailPhys;
  status->dwMemoryLoad = DWORD(100 - uint64_t(kAvailPhys) * 100 / kTotalPhys);
  status->dwTotalPageFile = 0;  // the device has no page file
  status->dwAvailPageFile = 0;
  status->dwTotalVirtual = kTotalVirtual;
  status->dwAvailVirtual = kAvailVirtual;
}

BOOL GetVersionExW(LPOSVERSIONINFO info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const panel::Mapping* device = display::Panel();
  info->dwMajorVersion = device ? device->header()->os_major : kMajorVersion;
  info->dwMinorVersion = device ? device->header()->os_minor : kMinorVersion;
  info->dwBuildNumber = device ? device->header()->os_build : kBuildNumber;
  info->dwPlatformId = VER_PLATFORM_WIN32_CE;
  info->szCSDVersion[0] = 0;
  return TRUE;
}
