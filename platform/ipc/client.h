// This program's connection to its device's phoned (a Unix socket in the device folder). Opened at
// the first request; a program without a device (a plain unit test) simply has no connection.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/ipc/protocol.h"
#include "platform/ipc/wire.h"

namespace ipc {

std::string DeviceFolder();  // $VARNEL_DEVICE, else "device"
bool Connected();            // connects on first use; false when no phoned answers

// Sends a request and blocks until its reply arrives. Without a connection, or when phoned hangs
// up first, the reply's error is ERROR_DEVICE_NOT_CONNECTED; a refusal (an error with no fields
// after it) gives its error; another reply that does not decode is ERROR_INVALID_DATA. Must not
// be called from an event handler.
template <class R>
typename R::Reply Call(const typename R::Args& args = {});
// Sends a request without waiting for an answer (a request that has none, or one whose answer
// nobody needs). False without a connection.
template <class R>
bool Send(const typename R::Args& args = {});

// Events from phoned run their handler on the connection's reader thread, in arrival order. A
// handler must be quick and must not make requests (it hands work to the owning thread). An event
// that does not decode is dropped.
template <class E>
void SetEventHandler(void (*handler)(const typename E::Args& event));

uint32_t ProcessId();  // the device process id phoned gave this program (0 without a device)

// The phone command and test harnesses, before their first request: they connect as the tool
// `name` ("@phone"), with the device's tool key (phoned refuses the key to its own programs).
void ActAsTool(const std::u16string& name);

// ---- the untyped frames beneath

bool CallFrame(uint16_t type, const Writer& payload, std::vector<uint8_t>* reply);
bool SendFrame(uint16_t type, const Writer& payload);
using EventHandler = void (*)(Reader& payload);
void SetFrameHandler(uint16_t event_type, EventHandler handler);

template <class R>
typename R::Reply Call(const typename R::Args& args) {
  static_assert(R::kReplies, "a request without a reply goes with Send");
  typename R::Reply reply;
  std::vector<uint8_t> bytes;
  if (!CallFrame(uint16_t(R::kType), Encode(args), &bytes)) {
    reply.error = ERROR_DEVICE_NOT_CONNECTED;
  } else if (!Decode(bytes, reply)) {
    Reader r(bytes);
    uint32_t error = r.U32();  // a refusal is its error alone
    reply = {};
    reply.error = !r.failed() && error ? error : ERROR_INVALID_DATA;
  }
  return reply;
}

template <class R>
bool Send(const typename R::Args& args) {
  return SendFrame(uint16_t(R::kType), Encode(args));
}

template <class E>
void SetEventHandler(void (*handler)(const typename E::Args& event)) {
  static std::atomic<void (*)(const typename E::Args&)> typed;
  typed = handler;
  SetFrameHandler(uint16_t(E::kType), [](Reader& in) {
    typename E::Args event;
    if (Decode(in, event)) typed.load()(event);
  });
}

}  // namespace ipc
