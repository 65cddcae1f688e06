// The theme package's two jobs against the standard tools in the same iterations:
// - loading a 5 MB package of 100 pictures (checked, unpacked into the staging folder, its
//   pictures decoded, the installed theme replaced, its settings written: all the load does before
//   the service's restart) against `unzip` extracting the same archive;
// - saving the installed theme against `zip -8` of the same files, in time and in bytes.
// The program runs in this process on a booted device.
#include <benchmark/benchmark.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/device_clock.h"
#include "settings/companions.h"
#include "settings/program.h"
#include "settings/theme_package.h"
#include "settings/theme_reg.h"
#include "settings/themes.h"
#include "tests/harness/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 100;
// A row is 146 * 4 + 1 = 585 bytes, so the raw picture is 146 * 585 = 85410 bytes, and noise
// hardly shrinks when deflated.
constexpr int kNoiseSide = 146;  // a 146 x 146 RGBA picture of noise: about 85 KB as a PNG

// Shared by both benchmarks and created by the first StartProgram. HostPath dereferences it, so no
// path may be asked for before that.
std::unique_ptr<harness::Device> g_device;

// Maps a device path to the file behind it on the host: "\\Program Files\\Varnel" becomes "<device
// folder>/root/Program Files/Varnel".
std::string HostPath(const std::string& devicePath) {
  std::string p = g_device->folder() + "/root" + devicePath;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

// The static is initialised once, so the benchmarks share one device and one started program. A
// failure is kept as well: every later call returns false without another boot.
bool StartProgram() {
  static const bool ready = [] {
    harness::BootOptions options;
    g_device = std::make_unique<harness::Device>(options);
    if (!g_device->booted()) return false;
    g_device->Phone({"install", "--profile", "qvga"});
    g_device->Phone(
        {"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DebugOn", "REG_BINARY", "00"});
    device_clock::Attach(g_device->folder() + "/clock");
    ::setenv("VARNEL_EXE", "\\Program Files\\Varnel\\VarnelSettings.exe", 1);
    GetProgramFolder();
    return InitInstance(nullptr);
  }();
  return ready;
}

// Builds one PNG chunk: length, type, data, CRC. The length counts the data alone, while the CRC
// covers the type and the data, which is why the two are joined first.
std::string Chunk(const char* type, const std::string& data) {
  std::string body = std::string(type, 4) + data;
  uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
  // PNG numbers are big-endian: the 13 bytes of an IHDR give 00 00 00 0D.
  auto be = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  return be(uint32_t(data.size())) + body + be(crc);
}

// The same seed gives the same bytes, so each run packs identical pictures.
std::string NoisePng(uint32_t seed) {
  std::string raw;
  for (int y = 0; y < kNoiseSide; ++y) {
    // Each PNG row starts with its filter type; 0 leaves the row unfiltered.
    raw += '\0';
    for (int x = 0; x < kNoiseSide * 4; ++x) {
      // The top byte is taken because the low bits of such a generator repeat after short periods.
      seed = seed * 1103515245u + 12345u;
      raw += char(seed >> 24);
    }
  }
  // The worst-case size, so that compress cannot run out of room; it then sets size to the real
  // length, to which the string is cut.
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  packed.resize(size);
  std::string header;
  for (uint32_t v : {uint32_t(kNoiseSide), uint32_t(kNoiseSide)})
    header += std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  // Bit depth 8, colour type 6 (RGBA), then the standard compression, filter method and no
  // interlacing.
  header += std::string{8, 6, 0, 0, 0};
  return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + Chunk("IDAT", packed) + Chunk("IEND", "");
}

// A file that cannot be opened gives an empty string.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes one whole entry, deflated at level 8. An entry has to be closed before the next one is
// opened.
void Add(zipFile zip, const std::string& name, const std::string& data) {
  zip_fileinfo info{};
  zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 8);
  zipWriteInFileInZip(zip, data.data(), unsigned(data.size()));
  zipCloseFileInZip(zip);
}

// The 43 pictures a theme needs, 57 more of noise, and theme.reg: about 5 MB.
std::string MakePackage() {
  // The archive lies in the program's folder because LoadThemeJob is given it by its device path
  // there.
  std::string package = HostPath("\\Program Files\\Varnel\\bench.varnel");
  zipFile zip = zipOpen(package.c_str(), APPEND_STATUS_CREATE);
  std::string gfx = HostPath("\\Program Files\\Varnel\\gfx\\");
  for (const WCHAR* image : ThemeImages) {
    std::string name(image, image + wcslen(image));
    Add(zip, "gfx/" + name, Slurp(gfx + name));
  }
  // Counting on from the theme's own images brings the total to kPictures. The index is also the
  // seed, so no two noise pictures share one.
  for (int i = kThemeImageCount; i < kPictures; ++i)
    Add(zip, "gfx/noise" + std::to_string(i) + ".png", NoisePng(uint32_t(i)));
  ThemeValues values;
  SnapshotThemeValues(&values);
  // The settings file has to be on disk before the next line reads it back into the archive.
  WriteThemeReg(u"theme.reg", values);
  Add(zip, "theme.reg", Slurp(HostPath("\\Program Files\\Varnel\\theme.reg")));
  // Closing writes the central directory, without which the archive cannot be read.
  zipClose(zip, nullptr);
  return package;
}

// Sorts its own copy. Nine samples give index 4, the true middle; an even count gives the upper of
// the two middle ones.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

template <typename F>
double Milliseconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  auto elapsed = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

void BM_LoadPackageAgainstUnzip(benchmark::State& state) {
  if (!StartProgram()) return state.SkipWithError("the program did not start");
  std::string package = MakePackage();
  std::string target = g_device->folder() + "/unzipped";
  // -o overwrites without asking, which would otherwise block the run.
  std::string command = "unzip -qo '" + package + "' -d '" + target + "'";
  std::vector<double> load, unzip;
  WCHAR message[2 * MAX_PATH];
  std::atomic<bool> stop{false};
  for (auto _ : state) {
    bool loaded = false;
    load.push_back(Milliseconds([&] {
      loaded =
          LoadThemeJob(u"\\Program Files\\Varnel\\bench.varnel", stop, message, std::size(message));
    }));
    if (!loaded) return state.SkipWithError("the package did not load");
    ClearThemeStaging();  // as the worker does once the service restarts
    // This time includes starting the shell and the unzip process.
    unzip.push_back(Milliseconds([&] { std::system(command.c_str()); }));
    // Removed outside the timing, so that each extraction creates its files anew.
    fs::remove_all(target);
  }
  state.counters["package_MB"] = double(fs::file_size(package)) / (1 << 20);
  state.counters["load_ms"] = Median(load);
  state.counters["unzip_ms"] = Median(unzip);
  // Above 1 the load takes longer than unzip.
  state.counters["ratio"] = Median(load) / Median(unzip);
}
// The framework's own time spans both jobs and the cleaning between them, so the counters carry
// the results.
BENCHMARK(BM_LoadPackageAgainstUnzip)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_SaveThemeAgainstZip8(benchmark::State& state) {
  if (!StartProgram()) return state.SkipWithError("the program did not start");
  ThemeValues values;
  SnapshotThemeValues(&values);
  std::string folder = HostPath("\\Program Files\\Varnel");
  std::string anchor = g_device->folder() + "/anchor.zip";
  // Changing into the folder first keeps the names in the archive relative, such as gfx/ and
  // theme.reg.
  std::string command = "cd '" + folder + "' && zip -8 -q -r '" + anchor + "' gfx theme.reg";
  std::vector<double> save, zip;
  WCHAR message[2 * MAX_PATH];
  std::atomic<bool> cancel{false};
  for (auto _ : state) {
    bool saved = false;
    save.push_back(
        Milliseconds([&] { saved = SaveThemeJob(values, cancel, message, std::size(message)); }));
    if (!saved) return state.SkipWithError("the theme was not saved");
    // zip takes theme.reg as an input, so it is written here, outside both timings.
    WriteThemeReg(u"theme.reg", values);
    // zip updates an archive that already exists; removing it makes each run build a new one. The
    // last one stays for the size comparison.
    fs::remove(anchor);
    zip.push_back(Milliseconds([&] { std::system(command.c_str()); }));
  }
  double ours = double(fs::file_size(folder + "/theme.varnel"));
  state.counters["save_ms"] = Median(save);
  state.counters["zip8_ms"] = Median(zip);
  state.counters["time_ratio"] = Median(save) / Median(zip);
  state.counters["size_ratio"] = ours / double(fs::file_size(anchor));
}
BENCHMARK(BM_SaveThemeAgainstZip8)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
