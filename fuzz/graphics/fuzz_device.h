// A temporary device folder for the graphics fuzz targets: the input bytes are laid down as one
// device file that the reader under test then opens, as it would on the phone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz_device {

class Folder {
 public:
  Folder() {
    std::string templ = (std::filesystem::temp_directory_path() / "gfuzz-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    path_ = templ;
    setenv("VARNEL_DEVICE", path_.c_str(), 1);
    setenv("VARNEL_EXE", "\\Varnel\\varnel.exe", 1);
    std::filesystem::create_directories(path_ + "/root/Varnel");
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Writes the bytes as the device file "\Varnel\<name>".
  void Write(const char* name, const uint8_t* data, size_t size) const {
    std::ofstream out(path_ + "/root/Varnel/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }

 private:
  std::string path_;
};

// Made at the first input, before the reader's first platform call.
inline const Folder& Get() {
  static Folder folder;
  return folder;
}

}  // namespace fuzz_device
