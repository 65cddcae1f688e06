// phoned's connection loop: one thread, one socket per connected program, requests dispatched to
// the handler that each family registers (registry.cpp, window.cpp, process.cpp, ...). Handlers
// run on the loop thread and must not block; a request whose answer must wait (SendMessage) keeps
// its (process id, seq) and replies later with ReplyTo.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ipc/protocol.h"
#include "platform/ipc/wire.h"

namespace server {

struct Client {
  int fd = -1;
  uint32_t process_id = 0;        // the program's host pid, which is also its device process id
  std::u16string device_path;     // what the program runs as ("@tool" for the phone command)
  std::u16string command_line;
  bool is_tool = false;           // the phone command and test harnesses: not a device program
};

using Handler = void (*)(Client& from, uint32_t seq, ipc::Reader& in);

void Handle(ipc::Request type, Handler handler);
void OnConnect(void (*callback)(Client& client));     // after its Hello
void OnDisconnect(void (*callback)(Client& client));  // its socket closed (exit or crash)

// Reply to a request (seq 0, a request that wanted no reply, is ignored).
void Reply(Client& to, uint32_t seq, const ipc::Writer& out);
void ReplyError(Client& to, uint32_t seq, uint32_t error);  // a reply of one u32 error
bool ReplyTo(uint32_t process_id, uint32_t seq, const ipc::Writer& out);  // false: it is gone
void SendEvent(Client& to, ipc::Event type, const ipc::Writer& out);
bool SendEventTo(uint32_t process_id, ipc::Event type, const ipc::Writer& out);
Client* FindClient(uint32_t process_id);
void ForEachClient(const std::function<void(Client&)>& fn);

// Runs fn on the loop thread once device time reaches device_ms.
void At(uint64_t device_ms, std::function<void()> fn);
// Runs fn on the loop thread as soon as possible (callable from any thread).
void Post(std::function<void()> fn);

void OnHalt(void (*callback)());  // phoned is halting: end what the family owns (programs first)
void Halt();                       // runs the halt callbacks, then stops the loop
void Reset();                      // as Halt, and the device is to boot again (ResetAsked)
bool ResetAsked();
void RequestStop();                // the loop ends after the current turn
int Run(int listen_fd);        // the loop; returns when stopped

}  // namespace server
