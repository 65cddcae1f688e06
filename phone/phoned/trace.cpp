/*
 * Builds JSON lines and appends them to one file of bounded size. A caller collects members in a
 * Json object, and Write passes them to WriteRaw, which adds the time and the event name. g_lock
 * guards the file, its path and its byte count, so the helpers that touch them run with it held.
 * Open must come first, since a line written without a file is dropped.
 */
#include "phone/phoned/trace.h"

#include <cstdio>
#include <mutex>

#include "platform/base/json.h"
#include "platform/base/utf.h"
#include "platform/kernel/device_clock.h"

namespace trace {
namespace {

std::FILE* g_file = nullptr;
std::string g_path;
uint64_t g_bytes = 0;  // in the current file
std::mutex g_lock;

// Lines are buffered until Flush.
void OpenFile() {
  g_file = std::fopen(g_path.c_str(), "ae");
  if (g_file) std::setvbuf(g_file, nullptr, _IOFBF, 1 << 16);
  // A trace that goes on after a soft reset starts from its present size, so its old lines count
  // towards the bound.
  long held = g_file && std::fseek(g_file, 0, SEEK_END) == 0 ? std::ftell(g_file) : 0;
  g_bytes = held > 0 ? uint64_t(held) : 0;
}

// At the bound the trace moves to its one older file and starts again, so that no program can
// fill the disk by flooding it.
void RotateIfFull(size_t next_line) {
  // A line that exactly reaches kMaxBytes still fits. The check comes before the write, so a line
  // is not split between two files.
  if (g_bytes + next_line <= kMaxBytes) return;
  std::fclose(g_file);
  std::rename(g_path.c_str(), OlderPath(g_path).c_str());
  OpenFile();
}

}  // namespace

std::string OlderPath(const std::string& path) {
  size_t dot = path.rfind('.');
  return dot == std::string::npos ? path + ".1" : path.substr(0, dot) + ".1" + path.substr(dot);
}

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

bool Open(const std::string& path, bool after_reset) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!after_reset) {  // the trace covers one boot and its soft resets
    std::remove(path.c_str());
    std::remove(OlderPath(path).c_str());
  }
  g_path = path;
  OpenFile();
  return g_file != nullptr;
}

void WriteRaw(const std::string& ev, const std::string& members) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_file) return;
  std::string line = "{\"t\":" + std::to_string(device_clock::NowMs()) + ",\"ev\":" + Quote(ev);
  if (!members.empty()) line += "," + members;
  line += "}\n";
  RotateIfFull(line.size());
  // Rotation may have failed to open the new file; then the line is dropped.
  if (!g_file) return;
  std::fwrite(line.data(), 1, line.size(), g_file);
  g_bytes += line.size();
}

void Flush() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_file) std::fflush(g_file);
}

void Write(const char* ev, const Json& members) { WriteRaw(ev, members.members()); }

}  // namespace trace
