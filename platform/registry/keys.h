// Internal to the registry's sources: what an HKEY names, and the requests to phoned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ipc/client.h"
#include "platform/registry/registry.h"

namespace regclient {

uint64_t KeyId(HKEY key);           // phoned's id of the key; 0 for an invalid handle
std::u16string Text(LPCWSTR text);  // null is ""

// A request's reply; without a device its error is ERROR_NOT_SUPPORTED.
template <class R>
typename R::Reply Ask(const typename R::Args& request) {
  typename R::Reply reply = ipc::Call<R>(request);
  if (reply.error == ERROR_DEVICE_NOT_CONNECTED) reply.error = ERROR_NOT_SUPPORTED;
  return reply;
}

}  // namespace regclient
