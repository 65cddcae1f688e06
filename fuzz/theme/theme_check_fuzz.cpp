// Any bytes as a theme package that the user picked: the whole load (the members checked,
// unpacked into the staging folder, the pictures decoded, the installed theme replaced) runs as on
// the phone, without a registry, so that every load ends by putting the installed theme back.
// Whatever the package holds, nothing is written outside the staging folder, the staging folders
// are gone afterwards and the installed theme is as it was.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "settings/companions.h"
#include "settings/program.h"
#include "settings/theme_package.h"

namespace {

namespace fs = std::filesystem;

struct Device {
  Device() {
    std::string folder = (fs::temp_directory_path() / "themefuzz-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    path = folder;
    setenv("VARNEL_DEVICE", path.c_str(), 1);
    setenv("VARNEL_EXE", "\\Program Files\\Varnel\\VarnelSettings.exe", 1);
    fs::create_directories(path + "/root/Program Files/Varnel/gfx/clockH");
    std::ofstream(path + "/root/Program Files/Varnel/gfx/stbox.png") << "installed";
    std::ofstream(path + "/root/Program Files/Varnel/gfx/clockH/0.png") << "installed";
    GetProgramFolder();
    Display.UsePixelFormat(SCREEN_FORMAT_RGB565);
    Display.screenWidth = 240;
    Display.screenHeight = 320;
    Display.mode = DISPLAY_GDI;
  }
  ~Device() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(path + "/root")) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      files[e.path().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
  }
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Device device;
  {
    std::ofstream out(device.path + "/root/Program Files/Varnel/picked.varnel",
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  std::map<std::string, std::string> before = device.Files();
  WCHAR message[2 * MAX_PATH];
  std::atomic<bool> stop{false};
  if (LoadThemeJob(u"\\Program Files\\Varnel\\picked.varnel", stop, message, std::size(message)))
    std::abort();  // without a registry no load can be complete
  if (device.Files() != before) std::abort();
  if (fs::exists(device.path + "/root/Program Files/Varnel/theme.new") ||
      fs::exists(device.path + "/root/Program Files/Varnel/theme.old"))
    std::abort();
  return 0;
}
