// What phoned knows about the device it runs: its folder and the options it booted with.
#pragma once

#include <cstdint>
#include <string>

namespace device {

struct Options {
  std::string folder;        // absolute device folder
  std::string profile = "default";
  uint64_t uptime_ms = 0;    // how long ago the device booted
  uint32_t speed_milli = 1000;
  bool stepped = false;
  bool headless = false;
  bool trace_requests = false;  // every request, reply and event on stderr (phoned.log)
  std::string build_dir;     // the build that `phone install` provisioned from (for .exe stubs)
};

Options& Get();
std::string Path(const std::string& name);  // a file in the device folder

}  // namespace device
