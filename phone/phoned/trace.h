// The device's trace: one JSON object a line in trace.jsonl, written in this one place. Every
// line has "t" (device ms since boot) and "ev"; the rest depends on the event.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trace {

// The members of one trace line, in order.
class Json {
 public:
  Json& Num(const char* key, int64_t value);
  Json& Str(const char* key, std::string_view utf8);
  Json& WStr(const char* key, const std::u16string& text);
  Json& Bool(const char* key, bool value);
  Json& Raw(const char* key, const std::string& json);  // an already encoded value
  const std::string& members() const { return members_; }

 private:
  void Key(const char* key);
  std::string members_;
};

std::string Quote(std::string_view utf8);      // a JSON string literal
std::string Utf8(const std::u16string& text);  // utf::ToUtf8, for trace values

// The current file holds at most kMaxBytes; the lines before them are in the one older file
// (trace.1.jsonl beside trace.jsonl), and older lines are gone.
constexpr uint64_t kMaxBytes = 64ull << 20;
std::string OlderPath(const std::string& path);  // "trace.jsonl" -> "trace.1.jsonl"

// A new trace for this boot; after a soft reset the trace goes on, so that what led to the reset
// stays (its lines' "t" counts from the new boot's uptime again).
bool Open(const std::string& path, bool after_reset);
// Lines are buffered until Flush: phoned's loop flushes before it waits, so whoever reads the
// file sees every line of what has happened once phoned is idle.
void Write(const char* ev, const Json& members);
void WriteRaw(const std::string& ev, const std::string& members);  // members already encoded
void Flush();

}  // namespace trace
