// A request's path (a registry value or the command line, outside text) resolved as the browser
// does it: whatever the text, the folders it ends on are rooted device folders within their
// buffers, no ".." survives, and the list's home is the list folder.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "browser/browsing.h"
#include "browser/request.h"
#include "platform/base/strings.h"

namespace {

// A temporary device with a few folders and files to resolve against.
struct Device {
  Device() {
    std::string templ = (std::filesystem::temp_directory_path() / "bfuzz-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    path = templ;
    setenv("VARNEL_DEVICE", path.c_str(), 1);
    setenv("VARNEL_EXE", "\\Program Files\\Varnel\\varnelc.exe", 1);
    for (const char* folder : {"/root/Program Files/Varnel/gfx",
                               "/root/My Documents/My Pictures/a b", "/root/Sounds/Sub"})
      std::filesystem::create_directories(path + folder);
    for (const char* file : {"/root/Sounds/x.wav", "/root/My Documents/My Pictures/a b/p.jpg"})
      std::filesystem::create_directories(path + file);
  }
  ~Device() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

bool Sound(LPCWSTR folder) {
  return folder[0] == u'\\' && wcslen(folder) < MAX_PATH && !wcsstr(folder, u"\\..\\");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Device device;
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += char16_t(data[i] | data[i + 1] << 8);
  text = text.substr(0, text.find(u'\0')).substr(0, MAX_PATH - 1);
  wcscpy_s(Request.RequestPath, MAX_PATH, text.c_str());
  if (!IsDevicePath(Request.RequestPath)) Request.RequestPath[0] = 0;
  ResetFolderParam();
  for (LPCWSTR folder : {Request.BrowseFolder, Request.ListFolder, Request.ListHome})
    if (!Sound(folder)) std::abort();
  if (wcscmp(Request.ListFolder, Request.ListHome) != 0) std::abort();
  if (wcslen(Request.SelectedFile) >= MAX_PATH) std::abort();
  if (Browser.Mode != BrowseMode::Grid && Browser.Mode != BrowseMode::FileList) std::abort();
  return 0;
}
