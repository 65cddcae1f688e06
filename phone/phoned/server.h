// phoned's connection loop: one thread, one socket per connected program, requests decoded and
// dispatched to the handler that each family registers (registry.cpp, window.cpp, process.cpp,
// ...). Handlers run on the loop thread and must not block; a request whose answer must wait
// (SendMessage) has no reply and is answered later with an event.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/ipc/describe.h"
#include "platform/ipc/protocol.h"
#include "platform/ipc/wire.h"

namespace server {

// Who is talking, as the kernel and phoned know it (never as the connection claims).
struct Client {
  int fd = -1;
  uint32_t process_id = 0;     // the peer's host pid, which is also a program's device process id
  std::u16string device_path;  // what the program runs as ("@phone" for the phone command)
  std::u16string command_line;
  bool is_tool = false;  // the phone command and test harnesses: not a device program
};

// Identities: a connection from a process phoned started is that program; `program_of` answers
// for a pid (with its path and command line when asked). Any other process is a tool only with
// the device's tool key, and never when a device program started it.
using ProgramOf = bool (*)(uint32_t pid, std::u16string* device_path, std::u16string* command_line);
void IdentifyProgramsWith(ProgramOf program_of);
void SetToolKey(const std::string& key);

// A request's handler gets its decoded fields; one with a reply returns it (`error` first), and
// the server sends it when the program asked for one. A request that does not decode is
// answered with ERROR_INVALID_PARAMETER before its handler would run.
template <class R>
using HandlerOf =
    std::conditional_t<R::kReplies, typename R::Reply (*)(Client& from, const typename R::Args& in),
                       void (*)(Client& from, const typename R::Args& in)>;
template <class R>
void Handle(HandlerOf<R> handler);

void OnConnect(void (*callback)(Client& client));     // after its Hello
void OnDisconnect(void (*callback)(Client& client));  // its socket closed (exit or crash)

template <class E>
void SendEvent(Client& to, const typename E::Args& event);
template <class E>
bool SendEventTo(uint32_t process_id, const typename E::Args& event);  // false: it is gone
Client* FindClient(uint32_t process_id);
void ForEachClient(const std::function<void(Client&)>& fn);

// Runs fn on the loop thread once device time reaches device_ms.
void At(uint64_t device_ms, std::function<void()> fn);
// Runs fn on the loop thread as soon as possible (callable from any thread).
void Post(std::function<void()> fn);

void OnHalt(void (*callback)());  // phoned is halting: end what the family owns (programs first)
void Halt();                      // runs the halt callbacks, then stops the loop
void Reset();                     // as Halt, and the device is to boot again (ResetAsked)
bool ResetAsked();
void RequestStop();      // the loop ends after the current turn
int Run(int listen_fd);  // the loop; returns when stopped

// The request tracer: every request, reply and event by name with its fields, on stderr.
void TraceRequests(bool on);
// While on, the tracer names requests without their fields (keys and pen positions stay out).
void QuietRequests(bool on);

// ---- beneath the typed calls

using FrameHandler = void (*)(Client& from, uint32_t seq, ipc::Reader& in);
void HandleFrame(uint16_t type, FrameHandler handler);
void ReplyFrame(Client& to, uint32_t seq, uint16_t type, const ipc::Writer& out);  // seq 0: none
void RefuseMalformed(Client& from, uint32_t seq, uint16_t type);
void SendEventFrame(Client& to, uint16_t type, const ipc::Writer& out);
bool Tracing();
void TraceLine(const Client& c, const char* direction, const char* name, const std::string& fields);

template <class R>
void Handle(HandlerOf<R> handler) {
  static HandlerOf<R> typed;
  typed = handler;
  HandleFrame(uint16_t(R::kType), [](Client& from, uint32_t seq, ipc::Reader& in) {
    typename R::Args args;
    if (!ipc::Decode(in, args)) return RefuseMalformed(from, seq, uint16_t(R::kType));
    if (Tracing()) TraceLine(from, "<-", R::kName, ipc::Describe(args));
    if constexpr (R::kReplies) {
      typename R::Reply reply = typed(from, args);
      if (Tracing() && seq) TraceLine(from, "->", R::kName, ipc::Describe(reply));
      ReplyFrame(from, seq, uint16_t(R::kType), ipc::Encode(reply));
    } else {
      typed(from, args);
    }
  });
}

template <class E>
void SendEvent(Client& to, const typename E::Args& event) {
  if (Tracing()) TraceLine(to, "=>", E::kName, ipc::Describe(event));
  SendEventFrame(to, uint16_t(E::kType), ipc::Encode(event));
}

template <class E>
bool SendEventTo(uint32_t process_id, const typename E::Args& event) {
  Client* c = FindClient(process_id);
  if (!c) return false;
  SendEvent<E>(*c, event);
  return true;
}

}  // namespace server
