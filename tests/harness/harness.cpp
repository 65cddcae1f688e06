/*
 * Runs a device in a temporary folder by starting the phone command as a child process and reading
 * back its output and exit code. Boot, halt, install, run, trace, wait and shot go through
 * Device::Phone, whose text the other methods parse; Panel instead maps the panel file directly.
 * The constructor also sets VARNEL_DEVICE for the whole test process, so in-process platform calls
 * reach the Device constructed last. Pump serves messages queued on the calling thread and is
 * independent of any Device.
 */
#include "tests/harness/harness.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <png.h>

#include "common/protocol.h"
#include "phone/viewer/picture.h"
#include "platform/base/utf.h"
#include "platform/ipc/client.h"
#include "platform/window/window.h"

namespace harness {
namespace {

namespace fs = std::filesystem;

// Single quotes stop the shell from interpreting anything inside them. An embedded quote has to
// close the string, add an escaped quote and open it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

Picture ReadPng(const std::string& file) {
  Picture out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // rgb is already sized here, so a fresh Picture is returned. Width and height are set only after
  // a full read, so a picture with a size also has its pixels.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return Picture{};
  out.width = int(image.width);
  out.height = int(image.height);
  return out;
}

int64_t TraceTime(const std::string& line) {
  std::smatch m;
  return std::regex_search(line, m, std::regex("\"t\":([0-9]+)")) ? std::stoll(m[1]) : -1;
}

std::string MessageTrace(const std::string& ev, const std::string& from, const std::string& to,
                         unsigned message) {
  // The trailing comma ends the number, so 16 does not also match 160. With ev "post", no sender,
  // receiver "Edit" and message 16 the pattern starts
  // "ev":"post","from":"[^"]*","to":"Edit","msg":16, in that key order. Arguments go in unescaped,
  // so regex characters in them keep their meaning.
  std::string line = "\"ev\":\"" + ev +
                     "\",\"from\":" + (from.empty() ? "\"[^\"]*\"" : "\"" + from + "\"") +
                     ",\"to\":\"" + to + "\",\"msg\":" + std::to_string(message) + ",";
  const ProtocolMessage* known = FindProtocolMessage(utf::ToUtf16(to).c_str(), message);
  if (known) line += "\"name\":\"" + std::string(known->name) + "\",";
  return line;
}

// Messages are drained before `done` is asked, and `done` is asked before the deadline is checked.
// The condition is therefore tested at least once, even with a timeout of 0, and a message handled
// in the last round still counts.
bool Pump(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // A timer whose handler outlasts its period is always due: past the deadline it ends the round.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessage(&msg);
      if (msg.message == WM_TIMER && std::chrono::steady_clock::now() > deadline) break;
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PumpFor(int ms) {
  Pump([] { return false; }, ms);
}

std::string BuildDir() {
  // The environment variable overrides the search. Otherwise the nearest folder above the running
  // executable that holds CMakeCache.txt is taken.
  if (const char* b = std::getenv("VARNEL_BUILD")) return b;
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink adds no terminating zero, so the length it returns bounds the string.
  fs::path exe = n > 0 ? fs::path(std::string(buf, size_t(n))) : fs::path(".");
  for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
    if (fs::exists(p / "CMakeCache.txt")) return p.string();
  return ".";
}

std::string TestProgram(const std::string& name) { return BuildDir() + "/tests/programs/" + name; }

Device::Device(const BootOptions& options) {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char templ[] = "/tmp/varnel-dev-XXXXXX";
  char* made = ::mkdtemp(templ);
  // An empty folder_ marks failure; the destructor tests for it before removing anything.
  folder_ = made ? made : "";
  // The test process itself talks to this device through the platform, as a tool would.
  ::setenv("VARNEL_DEVICE", folder_.c_str(), 1);
  ipc::ActAsTool(u"@test");  // a tool: not ended by the halt
  Boot(options);
}

Device::~Device() {
  // The device is halted before its folder goes. The error code keeps remove_all from throwing out
  // of a destructor.
  Halt();
  std::error_code ec;
  if (!folder_.empty() && !std::getenv("VARNEL_KEEP_DEVICE")) fs::remove_all(folder_, ec);
}

bool Device::Boot(const BootOptions& options) {
  // Installing comes before booting, and a failed install returns without trying to boot.
  if (options.install && Phone({"install", "--profile", options.profile}) != 0) return false;
  std::vector<std::string> args = {"boot",      "--headless",
                                   "--profile", options.profile,
                                   "--uptime",  std::to_string(options.uptime_ms),
                                   "--speed",   std::to_string(options.speed)};
  if (options.stepped) args.push_back("--stepped");
  if (options.trace_requests) args.push_back("--trace-requests");
  booted_ = Phone(args) == 0;
  return booted_;
}

void Device::Halt() {
  // Makes a second call harmless, as when a test halts by hand and the destructor follows.
  if (!booted_) return;
  Phone({"halt"});
  booted_ = false;
}

bool Device::Reset() const { return Phone({"reset"}) == 0; }

int Device::Phone(const std::vector<std::string>& args, std::string* out, std::string* err) const {
  // The assignment in front of the command applies to that child alone, so each Device reaches its
  // own folder whatever this process's environment says.
  std::string cmd = "VARNEL_DEVICE=" + Quote(folder_) + " " + Quote(BuildDir() + "/phone/phone");
  for (const std::string& a : args) cmd += " " + Quote(a);
  std::string err_file = folder_ + "/phone.err";
  // popen carries only stdout, so stderr goes through a file that is read and deleted below.
  // Without `err` it stays on the test's own stderr.
  if (err) cmd += " 2>" + Quote(err_file);
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  // Output is read to its end first; a child still writing to a full pipe would not exit.
  int status = ::pclose(pipe);
  if (out) *out = text;
  if (err) {
    std::ifstream in(err_file);
    *err = std::string(std::istreambuf_iterator<char>(in), {});
    std::remove(err_file.c_str());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Device::PhoneOut(const std::vector<std::string>& args) const {
  std::string out;
  Phone(args, &out);
  return out;
}

bool Device::InstallProgram(const std::string& device_path, const std::string& binary) const {
  return Phone({"install", "--program", device_path, binary}) == 0;
}

// A failed command and output without a pid both give 0. The pattern needs the space after the
// colon.
uint32_t Device::Run(const std::string& device_path, const std::vector<std::string>& args) const {
  std::vector<std::string> all = {"run", device_path};
  all.insert(all.end(), args.begin(), args.end());
  std::string out;
  if (Phone(all, &out) != 0) return 0;
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\"pid\": ([0-9]+)"))) return 0;
  return uint32_t(std::stoul(m[1]));
}

std::vector<std::string> Device::Trace(int64_t since) const {
  std::string out = PhoneOut({"trace", "--since", std::to_string(since)});
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty lines are dropped and a last line without a newline is kept: "a\n\nb" gives a and b.
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    if (end > start) lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

int64_t Device::LastTraceTime() const {
  std::vector<std::string> lines = Trace();
  return lines.empty() ? 0 : TraceTime(lines.back());
}

Picture Device::Shot(bool* lit) const {
  std::string file = folder_ + "/shot.png", out;
  if (Phone({"shot", file}, &out) != 0) return Picture{};
  // Set only once the command has succeeded; on failure the caller's value is untouched.
  if (lit) *lit = out.find("\"on\": true") != std::string::npos;
  return ReadPng(file);
}

Picture Device::Panel(bool* lit) const {
  panel::Mapping mapping;
  // No child process is involved. If the file cannot be mapped, the picture is empty and *lit is
  // left alone.
  if (!mapping.Open(folder_ + "/" + panel::kFileName)) return Picture{};
  picture::Rgb seen = picture::Seen(mapping);
  if (lit) *lit = seen.lit;
  return Picture{int(seen.width), int(seen.height), std::move(seen.pixels)};
}

bool Device::WaitTrace(const std::string& pattern, int timeout_ms, std::string* line,
                       int64_t since) const {
  std::string out;
  // The waiting happens in the child while this thread blocks, so its own queued messages are not
  // handled meanwhile.
  int rc = Phone(
      {"wait", pattern, "--timeout", std::to_string(timeout_ms), "--since", std::to_string(since)},
      &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  if (line) *line = out;
  return rc == 0;
}

}  // namespace harness
