// Every request between a program's platform library and phoned, in one place.
//
// A frame is a FrameHeader and `size` payload bytes (encoded with ipc::Writer). A request with
// kWantsReply gets exactly one reply frame with the same `seq`; phoned may send the reply late (a
// SendMessage waits for the receiving program). Events travel from phoned to a program unasked.
// Each block lists a family: the request, its fields, and its reply ("-" = no reply).
#pragma once

#include <cstdint>

namespace ipc {

struct FrameHeader {
  uint32_t size;   // payload bytes
  uint16_t type;   // a Request or an Event
  uint16_t flags;  // kWantsReply, kIsReply, kIsEvent
  uint32_t seq;    // matches a reply to its request
};

constexpr uint16_t kWantsReply = 1;
constexpr uint16_t kIsReply = 2;
constexpr uint16_t kIsEvent = 4;
constexpr uint32_t kMaxFrame = 64u << 20;  // a larger frame is a protocol error

enum class Request : uint16_t {
  // ---- connection (phone/phoned/server.cpp)
  Hello = 1,     // u32 host pid, wstr device path of the program, wstr command line
                 //   -> u32 device process id, u32 parent device process id
  Ping = 2,      // -> (empty)
  Halt = 3,      // (from the phone command) ends every program, then phoned -> (empty)
  TraceLine = 4, // str ev, str JSON members without braces (e.g. "\"text\":\"x\"") -> (empty)
  ClockSet = 5,      // i64 UTC ms since 1970: the wall clock now reads this -> (empty)
  ClockAdvance = 6,  // u64 ms: device time moves forward (also in stepped mode) -> (empty)
  ClockSpeed = 7,    // u32 speed in thousandths of real time -> (empty)

  // ---- processes (phone/phoned/process.cpp): 100..
  // ---- registry (phone/phoned/registry.cpp): 200..
  // ---- windows, queues, messages (phone/phoned/window.cpp): 300..
  // ---- named kernel objects (phone/phoned/named.cpp): 400..
  // ---- display, input, power, shell: 500..
  // ---- telephony and the phone's data: 700..
};

enum class Event : uint16_t {
  // ---- connection
  Quit = 1,  // phoned is halting: the program ends at once
  // ---- processes: 100..
  // ---- registry: 200..
  // ---- windows: 300..
  // ---- named kernel objects: 400..
  // ---- display, input, power, shell: 500..
};

constexpr const char* kSocketName = "phoned.sock";
constexpr const char* kLockName = "phoned.lock";

}  // namespace ipc
