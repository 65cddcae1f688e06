// The end-to-end test harness: boots a device in a temporary folder with the phone command,
// installs and starts programs on it, and reads what a person or another program would see (the
// trace, the windows, the registry, the panel) through the same command.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace harness {

// A picture as a person sees it: RGB bytes, rows top-down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {  // 0xRRGGBB
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

Picture ReadPng(const std::string& file);    // empty when the file is not a readable PNG
int64_t TraceTime(const std::string& line);  // a trace line's "t", -1 without one
// A regular expression for the start of a message's trace line: `ev` ("post" or "send"), the
// sender's window class or program (any when empty), the receiving window's class, the number and,
// for a message of the programs' protocol, its name as that window knows it. wParam follows.
std::string MessageTrace(const std::string& ev, const std::string& from, const std::string& to,
                         unsigned message);

// Handles this thread's queued messages until `done` holds (true) or `timeout_ms` of real time
// pass (false).
bool Pump(const std::function<bool()>& done, int timeout_ms = 5000);
// Handles what is queued now, and what that queues in turn, for `ms` of real time.
void PumpFor(int ms);

std::string BuildDir();                            // the build the tests belong to
std::string TestProgram(const std::string& name);  // a test program of tests/programs/

struct BootOptions {
  std::string profile = "default";
  uint64_t uptime_ms = 120000;  // well past the first minute after boot
  double speed = 1.0;
  bool stepped = false;
  bool install = false;         // phone install before booting
  bool trace_requests = false;  // phoned logs every request (phoned.log)
};

class Device {
 public:
  explicit Device(const BootOptions& options = BootOptions());
  ~Device();  // halts the device and removes its folder
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  bool booted() const { return booted_; }
  const std::string& folder() const { return folder_; }

  // Runs the phone command on this device; returns its exit code, its stdout in *out and its
  // stderr in *err.
  int Phone(const std::vector<std::string>& args, std::string* out = nullptr,
            std::string* err = nullptr) const;
  std::string PhoneOut(const std::vector<std::string>& args) const;

  // Lays down a device program file standing for `binary` (e.g. a TestProgram).
  bool InstallProgram(const std::string& device_path, const std::string& binary) const;
  // Starts a device program as the shell would; returns its process id, or 0.
  uint32_t Run(const std::string& device_path, const std::vector<std::string>& args = {}) const;

  std::vector<std::string> Trace(int64_t since = 0) const;
  int64_t LastTraceTime() const;  // the "t" of the newest trace line, 0 with none
  // The panel through `phone shot`; *lit says whether the panel was on.
  Picture Shot(bool* lit = nullptr) const;
  // The panel read from its shared memory at this moment, as a person sees it (black while off).
  Picture Panel(bool* lit = nullptr) const;
  // Waits for a trace line that the regular expression matches; the line in *line.
  bool WaitTrace(const std::string& pattern, int timeout_ms = 5000, std::string* line = nullptr,
                 int64_t since = 0) const;

  void Halt();
  bool Boot(const BootOptions& options);  // again, after Halt
  bool Reset() const;  // the soft reset (phone reset): back when the device booted anew answers

 private:
  std::string folder_;
  bool booted_ = false;
};

}  // namespace harness
