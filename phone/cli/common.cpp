/*
 * The helpers the subcommands share: finding the device folder and the build, reaching the device,
 * taking options out of the words and turning a result into an exit status. A subcommand that
 * needs the device calls ConnectAsTool() before its request. The error code of the reply then goes
 * through Failed(), which words it with ErrorText() and prints it with Fail().
 */
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "phone/cli/cli.h"

namespace cli {

// realpath() works only on a folder that exists, and follows symbolic links. For one not made yet,
// an absolute path is kept as it stands and a relative one is joined to the working directory:
// "device" in /home/u gives "/home/u/device".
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
  // readlink() writes no terminating zero, so the string is built from the length it returns.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string exe(buf, size_t(n));
  // Two names are cut off the end, the program and its folder: /b/phone/phone gives /b/phone, then
  // /b.
  std::string dir = exe.substr(0, exe.rfind('/'));  // build/phone
  return dir.substr(0, dir.rfind('/'));
}

bool ConnectAsTool() {
  ::setenv("VARNEL_DEVICE", DeviceFolder().c_str(), 1);
  // By now VARNEL_DEVICE holds the absolute folder, replacing a relative one for the rest of this
  // process.
  ipc::ActAsTool(u"@phone");
  return ipc::Connected();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "phone: %s\n", message.c_str());
  return 1;
}

std::string ErrorText(DWORD error) {
  struct Known {
    DWORD code;
    const char* name;
    const char* words;
  };
  static const Known kKnown[] = {
      {ERROR_INVALID_FUNCTION, "ERROR_INVALID_FUNCTION", "the request is not one the device knows"},
      {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND", "no such file, key or value"},
      {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND", "a folder on the way does not exist"},
      {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED", "access is denied"},
      {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE", "the handle is not valid"},
      {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY", "not enough memory"},
      {ERROR_NOT_SUPPORTED, "ERROR_NOT_SUPPORTED", "not supported (is the device booted?)"},
      {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER", "a parameter is not valid"},
      {ERROR_DISK_FULL, "ERROR_DISK_FULL", "the disk is full"},
      {ERROR_MORE_DATA, "ERROR_MORE_DATA", "the data is larger than the buffer"},
      {ERROR_NO_MORE_ITEMS, "ERROR_NO_MORE_ITEMS", "no more entries"},
      {ERROR_BADKEY, "ERROR_BADKEY", "the key is not valid"},
      {ERROR_CANTOPEN, "ERROR_CANTOPEN", "the registry key cannot be opened"},
      {ERROR_CANTREAD, "ERROR_CANTREAD", "the registry cannot be read (is registry.db damaged?)"},
      {ERROR_CANTWRITE, "ERROR_CANTWRITE", "the registry cannot be written (is the disk full?)"},
      {ERROR_KEY_DELETED, "ERROR_KEY_DELETED", "the key has been deleted"},
  };
  std::string text = "error " + std::to_string(error);
  // A code that is not in the table comes back as its number alone, such as "error 1234".
  for (const Known& k : kKnown)
    if (k.code == error) return text + " (" + k.name + ": " + k.words + ")";
  return text;
}

int Failed(uint32_t error) {
  if (error == 0) return 0;
  // This code means that no answer came, so it must be caught before the wording for a request the
  // device turned down.
  if (error == ERROR_DEVICE_NOT_CONNECTED) return Fail("the device did not answer");
  return Fail("the device refused the request: " + ErrorText(error));
}

bool TakeFlag(Args& args, const std::string& name) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

// Takes the first match and the word after it: {"send", "--hold", "50"} leaves {"send"} and gives
// "50". When the option is absent or is the last word, args and *value stay untouched, so a
// default set by the caller survives and a dangling option still counts in the caller's check of
// args.size().
bool TakeOption(Args& args, const std::string& name, std::string* value) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end() || it + 1 == args.end()) return false;
  *value = *(it + 1);
  args.erase(it, it + 2);
  return true;
}

}  // namespace cli
