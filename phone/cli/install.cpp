// phone install: provisions \Program Files\Varnel\ from the build (the programs as stubs naming
// their binaries, the default theme of the profile's resolution with its packages, kept pristine
// in DefaultTheme\gfx as well, lang.ini when the build has one, the language pack), the service's
// start-up entry, and the phone's documents under \My Documents. phone run: starts a device
// program as the shell would.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "phone/cli/cli.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

struct ProgramFile {
  const char* device_name;  // in \Program Files\Varnel
  const char* binary;       // in the build
};

constexpr ProgramFile kPrograms[] = {
    {"Kestrin.exe", "service/Kestrin"},
    {"varnel.exe", "lockscreen/varnel"},
    {"VarnelSettings.exe", "settings/VarnelSettings"},
    {"varnelc.exe", "browser/varnelc"},
};

constexpr const char kProgramFolder[] = "\\Program Files\\Varnel";
constexpr const char kServiceEntry[] = "\"\\Program Files\\Varnel\\Kestrin.exe\"";

// The host path of a device file about to be written: its folders are made as the device would.
fs::path HostPathForWrite(const std::string& device_path) {
  std::error_code ec;
  fs::create_directories(fs::path(DeviceFolder()) / "root", ec);
  ::setenv("VARNEL_DEVICE", DeviceFolder().c_str(), 1);
  std::u16string path = utf::ToUtf16(device_path);
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == u'\\' || path[i] == u'/') CreateDirectory(path.substr(0, i).c_str(), nullptr);
  std::string host;
  if (!device_fs::ToHostPath(path.c_str(), &host, true)) return {};
  return host;
}

bool WriteStub(const fs::path& file, const fs::path& binary) {
  if (file.empty()) return false;
  std::ofstream out(file, std::ios::trunc);
  out << "varnel-exe:" << fs::absolute(binary).string() << "\n";
  out.close();  // a full disk shows when the buffer is written
  return !out.fail();
}

// The resolution shift of a device profile: 1 at 192 dpi or more (the default profile), else 0.
int ProfileShift(const std::string& profile) {
  std::ifstream in(fs::path(BuildDir()) / "phone" / "profiles" / (profile + ".json"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch m;
  if (std::regex_search(text, m, std::regex("\"dpi\"\\s*:\\s*([0-9]+)")))
    return std::stoi(m[1]) >= 192 ? 1 : 0;
  return 1;
}

void CopyTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::is_directory(from, ec)) return;
  fs::create_directories(to, ec);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
}

}  // namespace

int Install(Args args) {
  ::umask(077);  // the device folder is its owner's alone (it holds the PIN's digest)
  std::string program, binary;
  if (!args.empty() && args[0] == "--program") {  // phone install --program DEVICEPATH BINARY
    if (args.size() != 3) return Fail("install --program DEVICEPATH BINARY");
    if (!fs::exists(args[2])) return Fail("install: no such binary " + args[2]);
    return WriteStub(HostPathForWrite(args[1]), args[2]) ? 0
                                                         : Fail("install: cannot write " + args[1]);
  }
  std::string profile = "default";
  TakeOption(args, "--profile", &profile);
  if (!args.empty()) return Fail("install: unknown option " + args[0]);

  fs::path build = BuildDir();
  fs::path folder = HostPathForWrite(kProgramFolder);
  std::error_code ec;
  fs::create_directories(folder, ec);
  int installed = 0;
  for (const ProgramFile& p : kPrograms) {
    fs::path bin = build / p.binary;
    if (!fs::exists(bin)) continue;
    if (!WriteStub(folder / p.device_name, bin))
      return Fail(std::string("install: cannot write ") + p.device_name);
    ++installed;
  }
  const std::string shift = "shift" + std::to_string(ProfileShift(profile));
  CopyTree(build / "theme" / shift, folder);
  // The pristine copy of the default theme, which stands in for a picture a theme cannot give.
  CopyTree(build / "theme" / shift / "gfx", folder / "DefaultTheme" / "gfx");
  // The phone's documents: pictures, sounds and a theme package of the profile's resolution.
  fs::path documents = HostPathForWrite("\\My Documents\\Themes\\x");
  if (!documents.empty()) {
    documents = documents.parent_path().parent_path();
    CopyTree(build / "content" / "My Documents", documents);
    CopyTree(build / "content" / shift, documents / "Themes");
  }
  for (const char* file : {"lang.ini", "VarnelLanguagePack.zip"})
    if (fs::exists(build / file))
      fs::copy_file(build / file, folder / file, fs::copy_options::overwrite_existing, ec);
  if (fs::exists(build / "service/Kestrin")) {
    fs::path startup = HostPathForWrite("\\Windows\\StartUp");
    fs::create_directories(startup, ec);
    std::ofstream lnk(startup / "Kestrin.lnk", std::ios::trunc);
    lnk << std::strlen(kServiceEntry) << "#" << kServiceEntry;
  }
  std::printf("{\"installed\": %d, \"folder\": \"\\\\Program Files\\\\Varnel\"}\n", installed);
  return 0;
}

int Run(Args args) {
  if (args.empty()) return Fail("run DEVICEPATH [ARGS...]");
  if (!ConnectAsTool()) return Fail("the device is not booted");
  std::string line;
  for (size_t i = 1; i < args.size(); ++i) line += (i > 1 ? " " : "") + args[i];
  auto started = ipc::Call<ipc::CreateProcess>({utf::ToUtf16(args[0]), utf::ToUtf16(line), 1});
  if (started.error == ERROR_DEVICE_NOT_CONNECTED) return Fail("run: the device did not answer");
  if (started.error)
    return Fail("run: cannot start " + args[0] + " (error " + std::to_string(started.error) + ")");
  std::printf("{\"pid\": %u}\n", started.process_id);
  return 0;
}

}  // namespace cli
