// Internal to the registry's sources: what an HKEY names, and the requests to phoned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ipc/client.h"
#include "platform/registry/registry.h"

namespace regclient {

uint64_t KeyId(HKEY key);  // phoned's id of the key; 0 for an invalid handle
std::u16string Text(LPCWSTR text);  // null is ""

// Sends a request whose reply starts with a Win32 error; the rest of the reply is left in *in.
// ERROR_NOT_SUPPORTED without a device.
LONG Ask(ipc::Request type, const ipc::Writer& request, std::vector<uint8_t>* reply, ipc::Reader* in);

}  // namespace regclient
