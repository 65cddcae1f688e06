#include "phone/phoned/trace.h"

#include <cstdio>
#include <mutex>

#include "platform/base/json.h"
#include "platform/base/utf.h"
#include "platform/kernel/device_clock.h"

namespace trace {
namespace {

std::FILE* g_file = nullptr;
std::mutex g_lock;

}  // namespace

std::string Utf8(const std::u16string& text) { return utf::ToUtf8(text); }

std::string Quote(std::string_view utf8) { return json::Quote(utf8); }

void Json::Key(const char* key) {
  if (!members_.empty()) members_ += ',';
  members_ += Quote(key);
  members_ += ':';
}

Json& Json::Num(const char* key, int64_t value) {
  Key(key);
  members_ += std::to_string(value);
  return *this;
}

Json& Json::Str(const char* key, std::string_view utf8) {
  Key(key);
  members_ += Quote(utf8);
  return *this;
}

Json& Json::WStr(const char* key, const std::u16string& text) { return Str(key, Utf8(text)); }

Json& Json::Bool(const char* key, bool value) {
  Key(key);
  members_ += value ? "true" : "false";
  return *this;
}

Json& Json::Raw(const char* key, const std::string& json) {
  Key(key);
  members_ += json;
  return *this;
}

bool Open(const std::string& path) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_file = std::fopen(path.c_str(), "a");
  if (g_file) std::setvbuf(g_file, nullptr, _IOFBF, 1 << 16);
  return g_file != nullptr;
}

void WriteRaw(const std::string& ev, const std::string& members) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_file) return;
  std::string line = "{\"t\":" + std::to_string(device_clock::NowMs()) + ",\"ev\":" + Quote(ev);
  if (!members.empty()) line += "," + members;
  line += "}\n";
  std::fwrite(line.data(), 1, line.size(), g_file);
}

void Flush() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_file) std::fflush(g_file);
}

void Write(const char* ev, const Json& members) { WriteRaw(ev, members.members()); }

}  // namespace trace
