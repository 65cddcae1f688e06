/*
 * Turns a frame's type number and payload into one line of trace text. Each entry point first
 * fills in the text for an unknown number, then lets the visitor overwrite it with the decoded
 * form if protocol.def has that number. The Show overloads print the single values that the
 * generated field printers reach.
 */
#include "platform/ipc/describe.h"

#include "platform/base/json.h"
#include "platform/base/utf.h"

namespace ipc {

void Show(std::string& out, bool v) { out += v ? "true" : "false"; }
// to_string takes the byte as an int, so 65 prints as 65 and not as the letter A.
void Show(std::string& out, uint8_t v) { out += std::to_string(v); }
void Show(std::string& out, uint32_t v) { out += std::to_string(v); }
void Show(std::string& out, uint64_t v) { out += std::to_string(v); }
void Show(std::string& out, int32_t v) { out += std::to_string(v); }
void Show(std::string& out, int64_t v) { out += std::to_string(v); }
void Show(std::string& out, const std::string& v) { out += json::Quote(v); }
void Show(std::string& out, const std::u16string& v) { out += json::Quote(utf::ToUtf8(v)); }
void Show(std::string& out, const bytes& v) {
  out += '<';
  out += std::to_string(v.size());
  out += " bytes>";
}

namespace {

// Decodes into a fresh T and prints its fields after the name. A struct without fields gives the
// bare name, with no trailing space; a payload that fails to decode gives its size instead of
// half-filled fields.
template <class T>
std::string Decoded(const char* name, const uint8_t* data, size_t size) {
  Reader r(data, size);
  T v;
  if (!Decode(r, v)) return std::string(name) + " (malformed, " + std::to_string(size) + " bytes)";
  std::string fields = Describe(v);
  return fields.empty() ? std::string(name) : std::string(name) + " " + fields;
}

std::string Unknown(const char* what, uint16_t type) {
  return std::string(what) + " " + std::to_string(type) + " (unknown)";
}

}  // namespace

std::string DescribeRequest(uint16_t type, const uint8_t* data, size_t size) {
  std::string out = Unknown("request", type);
  VisitRequest(type, [&]<class R>() { out = Decoded<typename R::Args>(R::kName, data, size); });
  return out;
}

std::string DescribeReply(uint16_t type, const uint8_t* data, size_t size) {
  std::string out = Unknown("reply to", type);
  VisitRequest(type, [&]<class R>() { out = Decoded<typename R::Reply>(R::kName, data, size); });
  return out;
}

std::string DescribeEvent(uint16_t type, const uint8_t* data, size_t size) {
  std::string out = Unknown("event", type);
  VisitEvent(type, [&]<class E>() { out = Decoded<typename E::Args>(E::kName, data, size); });
  return out;
}

}  // namespace ipc
