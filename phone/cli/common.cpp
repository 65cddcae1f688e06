#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "phone/cli/cli.h"

namespace cli {

std::string DeviceFolder() {
  std::string folder = ipc::DeviceFolder();
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved)) return resolved;
  if (!folder.empty() && folder[0] == '/') return folder;
  char cwd[PATH_MAX];
  return std::string(::getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + folder;
}

std::string BuildDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string exe(buf, size_t(n));
  std::string dir = exe.substr(0, exe.rfind('/'));  // build/phone
  return dir.substr(0, dir.rfind('/'));
}

bool ConnectAsTool() {
  ::setenv("VARNEL_DEVICE", DeviceFolder().c_str(), 1);
  ipc::SetIdentity(u"@phone", u"");
  return ipc::Connected();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "phone: %s\n", message.c_str());
  return 1;
}

int Failed(uint32_t error) {
  if (error == 0) return 0;
  if (error == ERROR_DEVICE_NOT_CONNECTED) return Fail("the device did not answer");
  return Fail("the device refused the request (error " + std::to_string(error) + ")");
}

bool TakeFlag(Args& args, const std::string& name) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

bool TakeOption(Args& args, const std::string& name, std::string* value) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end() || it + 1 == args.end()) return false;
  *value = *(it + 1);
  args.erase(it, it + 2);
  return true;
}

}  // namespace cli
