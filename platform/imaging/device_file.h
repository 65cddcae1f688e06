// Where the imaging service reads files: the whole file at a device path, in memory.
// Internal to the platform.
#pragma once

#include <vector>

#include "platform/base/types.h"

namespace imaging {

constexpr uint64_t kMaxFileBytes = 64ull << 20;  // no picture the phone shows is larger

// False with a platform error code (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ...) in *error.
bool ReadDeviceFile(LPCWSTR path, std::vector<BYTE>* bytes, DWORD* error);

}  // namespace imaging
