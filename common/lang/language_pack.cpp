// language_pack OUT.zip SOURCE.txt...: the language pack that the settings program installs
// languages from. Each source (UTF-8 "key=text" lines; lines starting with ';' are notes) becomes
// the member "lang.<source name>.ini" as the programs read lang.ini: UTF-16LE with its byte-order
// mark, lines ended by CR LF. Members are stored in name order with a fixed time, so the pack is
// the same at every build.
#include <minizip/zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// UTF-8 to UTF-16LE bytes; false for a malformed sequence.
bool AppendUtf16(const std::string& line, std::string* out) {
  for (size_t i = 0; i < line.size();) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    int extra = c < 0x80             ? 0
                : (c & 0xE0) == 0xC0 ? 1
                : (c & 0xF0) == 0xE0 ? 2
                : (c & 0xF8) == 0xF0 ? 3
                                     : -1;
    if (extra < 0 || i + extra >= line.size() + (extra == 0)) return false;
    uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
      code = code << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
    i += extra + 1;
    auto unit = [out](uint32_t u) {
      out->push_back(static_cast<char>(u & 0xFF));
      out->push_back(static_cast<char>(u >> 8));
    };
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 | (code >> 10));
      unit(0xDC00 | (code & 0x3FF));
    } else {
      unit(code);
    }
  }
  return true;
}

bool LangFile(const std::filesystem::path& source, std::string* bytes) {
  std::ifstream in(source);
  if (!in) return false;
  *bytes = "\xFF\xFE";
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    if (!AppendUtf16(line + "\r\n", bytes)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: language_pack OUT.zip SOURCE.txt...\n");
    return 2;
  }
  std::vector<std::filesystem::path> sources(argv + 2, argv + argc);
  std::sort(sources.begin(), sources.end(),
            [](const auto& a, const auto& b) { return a.stem() < b.stem(); });
  zipFile zip = zipOpen64(argv[1], APPEND_STATUS_CREATE);
  if (!zip) {
    std::fprintf(stderr, "language_pack: cannot create %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  for (const auto& source : sources) {
    std::string bytes;
    if (!LangFile(source, &bytes)) {
      std::fprintf(stderr, "language_pack: cannot read %s\n", source.c_str());
      ok = false;
      break;
    }
    std::string member = "lang." + source.stem().string() + ".ini";
    zip_fileinfo info{};
    info.tmz_date = {0, 0, 12, 1, 0, 2024};
    ok = zipOpenNewFileInZip(zip, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                             Z_DEFLATED, 8) == ZIP_OK &&
         zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
         zipCloseFileInZip(zip) == ZIP_OK;
    if (!ok) break;
  }
  if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
  if (!ok) std::remove(argv[1]);
  return ok ? 0 : 1;
}
