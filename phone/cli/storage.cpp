// phone storage [BYTES | host]: the size of the device's store (file "storage" in the device
// folder, read by every program's free-space calls), or the host disk again; then what the
// device reports.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "phone/cli/cli.h"
#include "platform/platform.h"

namespace cli {

int Storage(Args args) {
  const std::filesystem::path file = std::filesystem::path(DeviceFolder()) / "storage";
  if (args.size() > 1) return Fail("storage [BYTES | host]");
  if (args.size() == 1 && args[0] == "host") {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  } else if (args.size() == 1) {
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(args[0].c_str(), &end, 10);
    if (args[0].empty() || *end != 0) return Fail("storage: a size in bytes, or host");
    std::ofstream(file, std::ios::trunc) << bytes << "\n";
  }
  ::setenv("VARNEL_DEVICE", DeviceFolder().c_str(), 1);
  ULARGE_INTEGER available{}, total{};
  if (!GetDiskFreeSpaceEx(u"\\", &available, &total, nullptr))
    return Fail("storage: the device has no root folder");
  std::printf("{\"size\": %llu, \"free\": %llu}\n", (unsigned long long)total.QuadPart,
              (unsigned long long)available.QuadPart);
  return 0;
}

}  // namespace cli
