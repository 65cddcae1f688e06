// phone store: the device's store. With a size set, the files of the device may take that many
// bytes together and a write beyond it fails as on a full store.
#include <filesystem>
#include <fstream>

#include "phone/cli/cli.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

uint64_t UsedBytes() {
  uint64_t used = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(fs::path(DeviceFolder()) / "root", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code size_error;
    if (it->is_regular_file(size_error)) used += it->file_size(size_error);
  }
  return used;
}

}  // namespace

int Store(Args args) {
  fs::path limit = fs::path(DeviceFolder()) / "store_size";
  if (args.empty()) {
    std::ifstream in(limit);
    unsigned long long size = 0;
    std::string shown = (in >> size) ? std::to_string(size) : "null";
    std::printf("{\"size\": %s, \"used\": %llu}\n", shown.c_str(),
                static_cast<unsigned long long>(UsedBytes()));
    return 0;
  }
  if (args.size() != 2 || args[0] != "size") return Fail("store [size BYTES|none]");
  std::error_code ec;
  if (args[1] == "none") {
    fs::remove(limit, ec);
    return 0;
  }
  if (args[1].find_first_not_of("0123456789") != std::string::npos)
    return Fail("store size: not a number of bytes: " + args[1]);
  std::ofstream out(limit, std::ios::trunc);
  out << args[1] << "\n";
  return out ? 0 : Fail("store: cannot write " + limit.string());
}

}  // namespace cli
