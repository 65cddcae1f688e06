/*
 * Turns a device path into a host path by splitting it into parts, then walking down from root/
 * and replacing each part with the real name of the entry on disk. The walk stops at the first
 * part that is missing or is a symbolic link.
 */
#include "phone/phoned/devpath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <vector>

#include "phone/phoned/device.h"
#include "phone/phoned/trace.h"

namespace devpath {
namespace {

// The entry of `folder` whose name equals `name` without case; empty when none does.
std::string MatchEntry(const std::string& folder, const std::string& name) {
  struct stat st{};
  // An exact name wins and saves reading the folder.
  if (::lstat((folder + "/" + name).c_str(), &st) == 0) return name;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* e = ::readdir(dir)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

bool ToHost(const std::u16string& device_path, std::string* host_path) {
  std::string path = trace::Utf8(device_path);
  std::vector<std::string> parts;
  std::string part;
  // The added backslash ends the last part, so the loop stores it like the others.
  for (char c : path + "\\") {
    if (c == '\\' || c == '/') {
      // Refused even where it would stay inside root/, as in \a\..\b.
      if (part == "..") return false;
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  std::string host = device::Path("root");
  for (const std::string& p : parts) {
    std::string entry = MatchEntry(host, p);
    if (entry.empty()) return false;
    host += "/" + entry;
    struct stat st{};
    // Tested at each level, since a link could lead out of root/.
    if (::lstat(host.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  }
  *host_path = host;
  return true;
}

}  // namespace devpath
