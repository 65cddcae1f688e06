// The requests between a program's platform library and phoned, built from protocol.def.
//
// A frame is a FrameHeader and `size` payload bytes. A request with kWantsReply gets exactly one
// reply frame with the same `seq`; events travel from phoned to a program unasked. For each
// request Name of protocol.def there is a struct ipc::Name with Name::Args (the request's
// fields), Name::Reply (`error`, then the reply's fields) and Name::kReplies; for each event a
// struct with its Args. Put and Get (wire.h) encode and decode any of them.
#pragma once

#include <cstdint>

#include "platform/ipc/wire.h"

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
#define IPC_REQUEST(name, number) name = number,
#include "platform/ipc/protocol.def"
};

enum class Event : uint16_t {
#define IPC_EVENT(name, number) name = number,
#include "platform/ipc/protocol.def"
};

// ShellSound: what is played.
enum class SoundKind : uint8_t {
  File = 0,  // a wave file of the device
  Stop = 1,  // whatever plays stops
  Beep = 2,  // MessageBeep of a type
};

// MessageArrive, MessageReadAll: which store. A mail goes to its account's store.
enum class MessageKind : uint8_t {
  Sms = 0,
  Mms = 1,
  Mail = 2,
  All = 3,  // MessageReadAll only
};

// WindowActivate: what the window becomes.
enum class ActivateHow : uint32_t {
  Foreground = 0,  // SetForegroundWindow: brought to the top and activated
  Active = 1,      // SetActiveWindow
  Focus = 2,       // SetFocus: activates its top-level window too
  Top = 3,         // BringWindowToTop
};

// LineCallControl: what is done to the call.
enum class CallOp : uint8_t {
  Answer = 0,
  Drop = 1,
  Hold = 2,
  Unhold = 3,
};

// PhoneCall: what the network or the phone program's user does.
enum class PhoneCallOp : uint8_t {
  In = 0,       // a call comes in
  Answer = 1,   // the user answers the ringing call, or the far end a dialled one
  Hangup = 2,   // the far end ends the call
  Out = 3,      // the user dials from the phone program
  Hold = 4,     // the user holds the active call (swaps with a held one), or takes one back
  Speaker = 5,  // the speakerphone on (flags kPhoneCallOn) or off
};
constexpr uint32_t kPhoneCallWithheld = 1;
constexpr uint32_t kPhoneCallOutOfArea = 2;
constexpr uint32_t kPhoneCallData = 4;
constexpr uint32_t kPhoneCallBusy = 8;  // Hangup: the far end was busy
constexpr uint32_t kPhoneCallOn = 16;

// ---- the structs. `Declared` names the entry of protocol.def a struct comes from.

#define IPC_RECORD(name) \
  struct name {          \
    using Declared = name;
#define IPC_END_RECORD \
  }                    \
  ;
#define IPC_REQUEST(name, number)                   \
  struct name {                                     \
    using Self = name;                              \
    static constexpr Request kType = Request::name; \
    static constexpr const char* kName = #name;     \
    struct Args {                                   \
      using Declared = Self;
#define IPC_EVENT(name, number)                 \
  struct name {                                 \
    using Self = name;                          \
    static constexpr Event kType = Event::name; \
    static constexpr const char* kName = #name; \
    struct Args {                               \
      using Declared = Self;
#define IPC_FIELD(type, name) type name{};
#define IPC_REPLIES(replies)                \
  }                                         \
  ;                                         \
  static constexpr bool kReplies = replies; \
  struct Reply {                            \
    using Declared = Self;                  \
    uint32_t error = 0;
#define IPC_REPLY IPC_REPLIES(true)
#define IPC_NO_REPLY IPC_REPLIES(false)
#define IPC_END \
  }             \
  ;             \
  }             \
  ;
#include "platform/ipc/protocol.def"
#undef IPC_REPLIES

// ---- their encoding: each field in order, through wire.h's Put and Get

#define IPC_RECORD(name) \
  template <>            \
  struct Encoder<name> { \
    using S = name;      \
    static void Put([[maybe_unused]] Writer& w, [[maybe_unused]] const S& v) {
#define IPC_END_RECORD \
  }                    \
  }                    \
  ;
#define IPC_REQUEST(name, number) \
  template <>                     \
  struct Encoder<name> {          \
    using S = name;               \
    static void Put([[maybe_unused]] Writer& w, [[maybe_unused]] const S::Args& v) {
#define IPC_EVENT(name, number) IPC_REQUEST(name, number)
#define IPC_FIELD(type, name) ::ipc::Put(w, v.name);
#define IPC_REPLY                                                  \
  }                                                                \
  static void Put(Writer& w, [[maybe_unused]] const S::Reply& v) { \
    ::ipc::Put(w, v.error);
#define IPC_NO_REPLY IPC_REPLY
#define IPC_END IPC_END_RECORD
#include "platform/ipc/protocol.def"

#define IPC_RECORD(name) \
  template <>            \
  struct Decoder<name> { \
    using S = name;      \
    static void Get([[maybe_unused]] Reader& r, [[maybe_unused]] S& v) {
#define IPC_END_RECORD \
  }                    \
  }                    \
  ;
#define IPC_REQUEST(name, number) \
  template <>                     \
  struct Decoder<name> {          \
    using S = name;               \
    static void Get([[maybe_unused]] Reader& r, [[maybe_unused]] S::Args& v) {
#define IPC_EVENT(name, number) IPC_REQUEST(name, number)
#define IPC_FIELD(type, name) ::ipc::Get(r, v.name);
#define IPC_REPLY                                            \
  }                                                          \
  static void Get(Reader& r, [[maybe_unused]] S::Reply& v) { \
    ::ipc::Get(r, v.error);
#define IPC_NO_REPLY IPC_REPLY
#define IPC_END IPC_END_RECORD
#include "platform/ipc/protocol.def"

// ---- by number: calls f.template operator()<Name>() for the request or event of that number
// (a lambda []<class R>() {...}); false for a number protocol.def does not have.

template <class F>
bool VisitRequest(uint16_t type, F&& f) {
  switch (type) {
#define IPC_REQUEST(name, number)  \
  case number:                     \
    f.template operator()<name>(); \
    return true;
#include "platform/ipc/protocol.def"
  }
  return false;
}

template <class F>
bool VisitEvent(uint16_t type, F&& f) {
  switch (type) {
#define IPC_EVENT(name, number)    \
  case number:                     \
    f.template operator()<name>(); \
    return true;
#include "platform/ipc/protocol.def"
  }
  return false;
}

// A request only the phone command and test harnesses may make (IPC_TOOL_ONLY).
constexpr bool IsToolOnly(uint16_t type) {
  switch (Request(type)) {
#define IPC_TOOL_ONLY(name) case Request::name:
#include "platform/ipc/protocol.def"
    return true;
    default:
      return false;
  }
}

// The name protocol.def gives the number; nullptr for an unknown one.
inline const char* RequestName(uint16_t type) {
  const char* name = nullptr;
  VisitRequest(type, [&]<class R>() { name = R::kName; });
  return name;
}
inline const char* EventName(uint16_t type) {
  const char* name = nullptr;
  VisitEvent(type, [&]<class E>() { name = E::kName; });
  return name;
}

constexpr const char* kSocketName = "phoned.sock";
constexpr const char* kLockName = "phoned.lock";
constexpr const char* kToolKeyName = "tool.key";  // 0600, new at every boot

}  // namespace ipc
