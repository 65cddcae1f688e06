// Any bytes as a zip archive for the settings program's zip layer: every member described, looked
// up by its name and, when small, extracted below a base folder. A cleaned name never begins with
// a separator or a drive and has no ".." component, and nothing is written outside the base
// folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/zip_archive.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMembersLooked = 64;
constexpr int64_t kLargestExtracted = 1 << 20;

struct Device {
  Device() {
    std::string folder = (fs::temp_directory_path() / "zipfuzz-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    path = folder;
    setenv("VARNEL_DEVICE", path.c_str(), 1);
    fs::create_directories(path + "/root/in");
  }
  ~Device() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string path;
};

bool Separator(WCHAR c) { return c == u'\\' || c == u'/'; }

void CheckName(const WCHAR* name) {
  if (Separator(name[0]) || (name[0] && name[1] == u':')) std::abort();
  for (const WCHAR* p = name; *p;) {
    const WCHAR* end = p;
    while (*end && !Separator(*end)) ++end;
    if (end - p == 2 && p[0] == u'.' && p[1] == u'.') std::abort();
    p = *end ? end + 1 : end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Device device;
  std::error_code ec;
  fs::remove_all(device.path + "/root/out", ec);
  {
    std::ofstream out(device.path + "/root/in/a.zip", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  ZipHandle zip = UnzipOpen(u"\\in\\a.zip");
  if (!zip) return 0;
  UnzipSetBaseDir(zip, u"\\out");
  ZipEntry count;
  if (UnzipGetItem(zip, -1, &count) != Zip_Ok) std::abort();
  for (int i = 0; i < count.index && i < kMembersLooked; ++i) {
    ZipEntry entry;
    if (UnzipGetItem(zip, i, &entry) != Zip_Ok) continue;
    CheckName(entry.name);
    int found = -1;
    UnzipFindItem(zip, entry.name, true, &found, nullptr);
    if (entry.uncompressedSize >= 0 && entry.uncompressedSize <= kLargestExtracted &&
        entry.compressedSize <= kLargestExtracted)
      UnzipExtractItem(zip, i, entry.name);
  }
  UnzipClose(zip);
  for (const auto& e : fs::recursive_directory_iterator(device.path + "/root"))
    if (e.is_regular_file() && e.path() != device.path + "/root/in/a.zip" &&
        e.path().string().rfind(device.path + "/root/out/", 0) != 0)
      std::abort();
  return 0;
}
