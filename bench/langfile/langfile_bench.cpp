// The lock screen's labels from lang.ini (the file read once, every label looked up in it) against
// two anchors: reading the same file's bytes, and reading the file again line by line for every
// label, as the reader did before. For a language pack of ordinary size and for the largest file
// that is read; the filler holds none of the keys, so that every label searches the whole file, as
// the worst file would make it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/langfile.h"
#include "platform/platform.h"

namespace {

constexpr int kLockScreenLabels = 53;

// A device folder of its own with "\Varnel\lang.ini" of `bytes` bytes.
class LangDevice {
 public:
  LangDevice() {
    std::string templ = (std::filesystem::temp_directory_path() / "langbench-XXXXXX").string();
    if (mkdtemp(templ.data())) path_ = templ;
    setenv("VARNEL_DEVICE", path_.c_str(), 1);
    setenv("VARNEL_EXE", "\\Varnel\\varnel.exe", 1);
    std::filesystem::create_directories(path_ + "/root/Varnel");
  }
  ~LangDevice() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  void Write(size_t bytes) const {
    std::u16string line = u"l_Filler=a line of a language pack that holds no wanted key\r\n";
    std::u16string text;
    while (text.size() * 2 + line.size() * 2 <= bytes) text += line;
    text.resize(bytes / 2, u'.');
    std::ofstream out(path_ + "/root/Varnel/lang.ini", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size() * 2));
  }

 private:
  std::string path_;
};

const LangDevice& Device() {
  static LangDevice device;
  return device;
}

void BM_ReadBytes(benchmark::State& state) {
  Device().Write(size_t(state.range(0)));
  std::vector<BYTE> bytes(size_t(state.range(0)));
  for (auto _ : state) {
    HANDLE file = CreateFile(u"\\Varnel\\lang.ini", GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    CloseHandle(file);
    benchmark::DoNotOptimize(got);
  }
}

// Every label read by going through the file again from its top, line by line.
void BM_ReadAgainForEachLabel(benchmark::State& state) {
  Device().Write(size_t(state.range(0)));
  for (auto _ : state) {
    FILE* file = _wfopen(u"\\Varnel\\lang.ini", u"rb");
    for (int label = 0; label < kLockScreenLabels; ++label) {
      std::fseek(file, 0, SEEK_SET);
      WCHAR line[kLangLineChars + 1];
      while (fgetws(line, kLangLineChars + 1, file))
        benchmark::DoNotOptimize(wcsstr(line, u"s_Owner="));
    }
    std::fclose(file);
  }
}

void BM_LockScreenLabels(benchmark::State& state) {
  Device().Write(size_t(state.range(0)));
  for (auto _ : state) {
    const LangFile lang = ReadLangFile();
    ReadFirstLabels(lang);
    ReadOtherLabels(lang, {false, true, true, true, true});
    benchmark::DoNotOptimize(s_Owner[0]);
  }
}

}  // namespace

BENCHMARK(BM_ReadBytes)->Arg(16 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAgainForEachLabel)->Arg(16 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LockScreenLabels)->Arg(16 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
