// Files through the device's file system, so paths resolve as every program's do.
#include "platform/imaging/device_file.h"

#include "platform/kernel/files.h"
#include "platform/kernel/objects.h"

namespace imaging {

// Reads a file in one call, testing its size against the limit before the buffer grows, and closes
// the handle whether or not the read worked.
bool ReadDeviceFile(LPCWSTR path, std::vector<BYTE>* bytes, DWORD* error) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxFileBytes;
  *error = ok ? NO_ERROR : size == INVALID_FILE_SIZE ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
  if (ok) {
    bytes->resize(size);
    DWORD read = 0;
    // An empty file skips ReadFile and succeeds with `read` still 0. A short read counts as a
    // failure.
    ok = (size == 0 || ReadFile(file, bytes->data(), size, &read, nullptr)) && read == size;
    if (!ok) *error = ERROR_CANTREAD;
  }
  CloseHandle(file);
  return ok;
}

}  // namespace imaging
