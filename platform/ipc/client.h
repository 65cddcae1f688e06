// This program's connection to its device's phoned: a Unix socket in the device folder for the
// Hello and the connection's life, and the shared channel the frames travel through after it
// (channel.h). Opened at the first request; a program without a device (a plain unit test) simply
// has no connection. A program phoned started ends when its connection does.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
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

// Events from phoned run their handler, in arrival order, on the thread that takes in what phoned
// sent: one of the program's waiting threads, or the connection's reader thread when none waits.
// A handler must be quick, must not wait and must not make requests (it hands work to the owning
// thread). An event that does not decode is dropped.
template <class E>
void SetEventHandler(void (*handler)(const typename E::Args& event));

uint32_t ProcessId();  // the device process id phoned gave this program (0 without a device)

// The phone command and test harnesses, before their first request: they connect as the tool
// `name` ("@phone"), with the device's tool key (phoned refuses the key to its own programs).
void ActAsTool(const std::u16string& name);

// ---- waiting: every wait of the program (the kernel's waits, a call waiting for its reply)
// sleeps on one bell. The program's own changes ring it; phoned rings it when it writes to the
// program while a thread waits, and the thread that wakes takes in what phoned sent, so that what
// comes from the device reaches the thread waiting for it without a hand-over.

// Whoever changed something a waiter may be waiting for (after the change, outside the lock the
// waiter looks under, or inside it).
void WakeWaiters();
// With `lock` (the one the caller looked under) released meanwhile: takes in what phoned sent,
// then sleeps until the bell rings or `timeout` passes (nullopt: no limit). It may return early.
void SleepUnlocked(std::unique_lock<std::mutex>& lock,
                   std::optional<std::chrono::nanoseconds> timeout);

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
