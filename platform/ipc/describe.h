// The request tracer's text: a request, reply or event of protocol.def as its name and fields,
//   RegOpen key=1 path="Software\\Tolvane" create=true
// Byte blobs show as their length only (they carry registry data such as the PIN's digest).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/ipc/protocol.h"

namespace ipc {

template <class T>
struct Describer;

void Show(std::string& out, bool v);
void Show(std::string& out, uint8_t v);
void Show(std::string& out, uint32_t v);
void Show(std::string& out, uint64_t v);
void Show(std::string& out, int32_t v);
void Show(std::string& out, int64_t v);
void Show(std::string& out, const std::string& v);
void Show(std::string& out, const std::u16string& v);
void Show(std::string& out, const bytes& v);

template <class E>
requires std::is_enum_v<E>
void Show(std::string& out, E v) { Show(out, std::underlying_type_t<E>(v)); }
template <InProtocol T>
void Show(std::string& out, const T& v) {
  out += '{';
  Describer<typename T::Declared>::Show(out, v);
  out += '}';
}
template <class T>
void Show(std::string& out, const std::vector<T>& items) {
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    Show(out, items[i]);
  }
  out += ']';
}

// " name=value", without the space at the start of a record.
template <class T>
void ShowField(std::string& out, const char* name, const T& v) {
  if (!out.empty() && out.back() != '{') out += ' ';
  out += name;
  out += '=';
  Show(out, v);
}

#define IPC_RECORD(name)   \
  template <>              \
  struct Describer<name> { \
    using S = name;        \
    static void Show([[maybe_unused]] std::string& out, [[maybe_unused]] const S& v) {
#define IPC_END_RECORD \
  }                    \
  }                    \
  ;
#define IPC_REQUEST(name, number) \
  template <>                     \
  struct Describer<name> {        \
    using S = name;               \
    static void Show([[maybe_unused]] std::string& out, [[maybe_unused]] const S::Args& v) {
#define IPC_EVENT(name, number) IPC_REQUEST(name, number)
#define IPC_FIELD(type, name) ::ipc::ShowField(out, #name, v.name);
#define IPC_REPLY                                                          \
  }                                                                        \
  static void Show(std::string& out, [[maybe_unused]] const S::Reply& v) { \
    ::ipc::ShowField(out, "error", v.error);
#define IPC_NO_REPLY IPC_REPLY
#define IPC_END IPC_END_RECORD
#include "platform/ipc/protocol.def"

// The fields of any struct of protocol.def, without braces.
template <InProtocol T>
std::string Describe(const T& v) {
  std::string out;
  Describer<typename T::Declared>::Show(out, v);
  return out;
}

// A frame's payload as its name and fields; an unknown number or a payload that does not decode
// says so.
std::string DescribeRequest(uint16_t type, const uint8_t* data, size_t size);
std::string DescribeReply(uint16_t type, const uint8_t* data, size_t size);  // of that request
std::string DescribeEvent(uint16_t type, const uint8_t* data, size_t size);

}  // namespace ipc
