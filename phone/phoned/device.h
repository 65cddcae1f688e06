// What phoned knows about the device it runs: its folder and the options it booted with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace device {

struct Options {
  std::string folder;  // absolute device folder
  std::string profile = "default";
  uint64_t uptime_ms = 0;  // how long ago the device booted
  uint32_t speed_milli = 1000;
  bool stepped = false;
  bool headless = false;
  bool trace_requests = false;  // every request, reply and event on stderr (phoned.log)
  std::string build_dir;        // the build that `phone install` provisioned from (for .exe stubs)
  // A soft reset runs phoned again in place: the wall clock it had and the folder's lock it holds.
  std::optional<int64_t> wall_ms;
  int lock_fd = -1;
};

// The command line that boots this device again after a soft reset: the same profile, options
// and wall clock, the device's uptime starting again from 0.
std::vector<std::string> ResetArguments(const char* phoned, int lock_fd);

Options& Get();
std::string Path(const std::string& name);  // a file in the device folder

}  // namespace device
