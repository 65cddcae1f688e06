// phone reg get|set|del: the device's registry, through the same API the programs use.
#include <strings.h>

#include <cstdio>
#include <fstream>

#include "phone/cli/cli.h"
#include "platform/base/utf.h"
#include "platform/registry/registry.h"
#include "platform/registry/value_text.h"

namespace cli {
namespace {

// "HKCU\Software\Tolvane" (or HKEY_CURRENT_USER\...): the hive and the path below it.
bool SplitKey(const std::string& text, HKEY* hive, std::u16string* path) {
  size_t slash = text.find('\\');
  // Without a backslash the whole text is the root and the path comes out empty, so "HKLM" names
  // the hive itself. "hklm\A\B" gives HKEY_LOCAL_MACHINE and "A\B", as case is ignored in the
  // root.
  std::string root = text.substr(0, slash);
  if (!strcasecmp(root.c_str(), "HKCU") || !strcasecmp(root.c_str(), "HKEY_CURRENT_USER")) {
    *hive = HKEY_CURRENT_USER;
  } else if (!strcasecmp(root.c_str(), "HKLM") || !strcasecmp(root.c_str(), "HKEY_LOCAL_MACHINE")) {
    *hive = HKEY_LOCAL_MACHINE;
  } else {
    return false;
  }
  *path = slash == std::string::npos ? std::u16string() : utf::ToUtf16(text.substr(slash + 1));
  return true;
}

// Turns a registry error into a message and the exit code of Fail. Callers handle
// ERROR_FILE_NOT_FOUND themselves first, because only they know whether a key or a value was
// absent.
int Failed(const std::string& what, LONG error) {
  if (error == ERROR_INVALID_PARAMETER)
    return Fail(what +
                ": refused (an empty key path component, a name over 255 characters, or a bad type "
                "or size)");
  if (error == ERROR_NOT_SUPPORTED) return Fail("the device is not booted");
  return Fail(what + ": " + ErrorText(DWORD(error)));
}

// DATA from the command line, or with --file the contents of a file (one final line break is
// not part of it), for values too large for a command line.
bool TakeData(Args& args, std::string* data, std::string* why) {
  // Both routes leave KEY NAME TYPE in args, which lets Set check for three arguments whichever
  // was used. A false return with an empty *why means wrong usage; otherwise *why holds the
  // message to print.
  std::string file;
  if (!TakeOption(args, "--file", &file)) {
    if (args.size() != 4) return false;
    *data = args[3];
    args.pop_back();
    return true;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *why = "cannot read " + file;
    return false;
  }
  data->assign(std::istreambuf_iterator<char>(in), {});
  // The line feed has to go before the carriage return: "abc\r\n" becomes "abc", while "abc\n\n"
  // keeps its first line feed.
  if (!data->empty() && data->back() == '\n') data->pop_back();
  if (!data->empty() && data->back() == '\r') data->pop_back();
  return true;
}

// Opens KEY for the command; prints why not.
int OpenKey(const std::string& text, bool create, HKEY* key) {
  HKEY hive;
  std::u16string path;
  if (!SplitKey(text, &hive, &path)) return Fail("a key starts with HKCU or HKLM: " + text);
  // Only Set passes create, so reading or deleting never makes a key. On a return of 0 the caller
  // owns *key and must close it.
  LONG error = create ? RegCreateKeyEx(hive, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                       key, nullptr)
                      : RegOpenKeyEx(hive, path.c_str(), 0, KEY_READ, key);
  if (error == ERROR_FILE_NOT_FOUND) return Fail("no such key " + text);
  if (error) return Failed(text, error);
  return 0;
}

std::string ValueJson(DWORD type, const std::vector<uint8_t>& data) {
  return "{\"type\": " + regtext::Quote(regtext::TypeName(type)) +
         ", \"data\": " + regtext::DataJson(type, data) + "}";
}

// Asks twice: the first query has no buffer and yields the size, the second fetches the bytes. A
// failure of either one ends in the same checks below, before anything is printed.
int GetValue(HKEY key, const std::string& key_text, const std::string& name) {
  std::u16string wname = utf::ToUtf16(name);
  DWORD type = 0, size = 0;
  LONG error = RegQueryValueEx(key, wname.c_str(), nullptr, &type, nullptr, &size);
  std::vector<uint8_t> data(size);
  if (!error) error = RegQueryValueEx(key, wname.c_str(), nullptr, &type, data.data(), &size);
  if (error == ERROR_FILE_NOT_FOUND) return Fail("no value " + name + " in " + key_text);
  if (error) return Failed(key_text, error);
  // The second query stores the count it really delivered in size, so the buffer is cut to that
  // before it becomes JSON.
  data.resize(size);
  std::printf("%s\n", ValueJson(type, data).c_str());
  return 0;
}

// Collects values and subkeys in two passes and prints only after both have ended normally, so a
// failure midway leaves no partial JSON on the output. One buffer of the largest value size serves
// every value, which spares a size query for each.
int ListKey(HKEY key, const std::string& key_text) {
  std::string values, subkeys;
  std::vector<uint8_t> data(kRegMaxValueBytes);
  WCHAR name[kRegMaxNameChars + 1];
  LONG error = 0;
  for (DWORD i = 0;; ++i) {
    // chars and size go in as capacities and come back as actual lengths, so they are set anew for
    // each value; otherwise a short name would shrink the room for the next one.
    DWORD chars = kRegMaxNameChars + 1, type = 0, size = DWORD(data.size());
    error = RegEnumValue(key, i, name, &chars, nullptr, &type, data.data(), &size);
    if (error) break;
    if (!values.empty()) values += ", ";
    values += regtext::Quote(utf::ToUtf8(name)) + ": " +
              ValueJson(type, {data.begin(), data.begin() + size});
  }
  // Running out of items is the normal end of the loop; any other error means the list is
  // incomplete.
  if (error != ERROR_NO_MORE_ITEMS) return Failed(key_text, error);
  for (DWORD i = 0;; ++i) {
    DWORD chars = kRegMaxNameChars + 1;
    error = RegEnumKeyEx(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (error) break;
    if (!subkeys.empty()) subkeys += ", ";
    subkeys += regtext::Quote(utf::ToUtf8(name));
  }
  if (error != ERROR_NO_MORE_ITEMS) return Failed(key_text, error);
  std::printf("{\"values\": {%s}, \"subkeys\": [%s]}\n", values.c_str(), subkeys.c_str());
  return 0;
}

int Get(const Args& args) {
  if (args.size() != 1 && args.size() != 2) return Fail("reg get KEY [NAME]");
  HKEY key = nullptr;
  if (int rc = OpenKey(args[0], false, &key)) return rc;
  // The result is held in rc so that the key is closed on success and failure alike.
  int rc = args.size() == 2 ? GetValue(key, args[0], args[1]) : ListKey(key, args[0]);
  RegCloseKey(key);
  return rc;
}

int Set(Args args) {
  std::string text, why;
  if (!TakeData(args, &text, &why) || args.size() != 3)
    return Fail(why.empty() ? "reg set KEY NAME TYPE DATA | reg set KEY NAME TYPE --file F" : why);
  DWORD type = 0;
  // Type and data are checked before OpenKey, because opening with create would leave a new empty
  // key behind when the data turns out to be bad.
  if (!regtext::TypeFromName(args[2], &type)) return Fail("unknown type " + args[2]);
  std::vector<uint8_t> data;
  constexpr size_t kShownChars = 80;
  if (!regtext::ParseData(type, text, &data, &why))
    return Fail(why.size() > kShownChars ? why.substr(0, kShownChars) + "..." : why);
  HKEY key = nullptr;
  if (int rc = OpenKey(args[0], true, &key)) return rc;
  LONG error =
      RegSetValueEx(key, utf::ToUtf16(args[1]).c_str(), 0, type, data.data(), DWORD(data.size()));
  RegCloseKey(key);
  return error ? Failed(args[0] + " " + args[1], error) : 0;
}

int Del(const Args& args) {
  if (args.size() != 1 && args.size() != 2) return Fail("reg del KEY [NAME]");
  // With a NAME only that value goes and the key stays; without one the key itself is deleted
  // through its hive, so no handle to it is opened.
  if (args.size() == 2) {
    HKEY key = nullptr;
    if (int rc = OpenKey(args[0], false, &key)) return rc;
    LONG error = RegDeleteValue(key, utf::ToUtf16(args[1]).c_str());
    RegCloseKey(key);
    if (error == ERROR_FILE_NOT_FOUND) return Fail("no value " + args[1] + " in " + args[0]);
    return error ? Failed(args[0], error) : 0;
  }
  HKEY hive;
  std::u16string path;
  if (!SplitKey(args[0], &hive, &path)) return Fail("a key starts with HKCU or HKLM: " + args[0]);
  // "HKCU" and "HKCU\" both give an empty path, which is stopped here so that RegDeleteKey is
  // never called for the hive itself.
  if (path.empty()) return Fail("a hive cannot be deleted");
  LONG error = RegDeleteKey(hive, path.c_str());
  if (error == ERROR_FILE_NOT_FOUND) return Fail("no such key " + args[0]);
  return error ? Failed(args[0], error) : 0;
}

}  // namespace

int Reg(Args args) {
  if (args.empty()) return Fail("reg get|set|del KEY ...");
  std::string verb = args[0];
  args.erase(args.begin());
  // The verb is checked before connecting, so a misspelt one is reported even when no device runs.
  // The connection must stand before Get, Set or Del, since they go straight to the registry
  // calls.
  if (verb != "get" && verb != "set" && verb != "del") return Fail("reg: unknown " + verb);
  if (!ConnectAsTool()) return Fail("the device is not booted");
  if (verb == "get") return Get(args);
  if (verb == "set") return Set(args);
  return Del(args);
}

}  // namespace cli
