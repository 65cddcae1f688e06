// Themes on the booted device with its installed theme: theme.reg written and read line by line,
// the save's package, loading packages (the saved one, hostile ones, one over a full store), the
// theme screen's jobs on the real workers with their box, and the language pack.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "platform/base/utf.h"
#include "settings/companions.h"
#include "settings/frame.h"
#include "settings/language_list.h"
#include "settings/layout.h"
#include "settings/list_box.h"
#include "settings/program.h"
#include "settings/settings_store.h"
#include "settings/theme_package.h"
#include "settings/theme_reg.h"
#include "settings/theme_screen.h"
#include "settings/themes.h"
#include "tests/settings/program_fixture.h"

namespace settings_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgramFolder = "\\Program Files\\Varnel";

// A file that cannot be opened gives an empty string, so callers that need its content have to
// check for that.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files below a device folder, by their path there, with their bytes.
std::map<std::string, std::string> FilesBelow(const std::string& devicePath) {
  std::map<std::string, std::string> files;
  fs::path root = HostPath(devicePath);
  // With the error code, a folder that does not exist gives an empty map instead of an exception.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) files[fs::relative(it->path(), root).string()] = Slurp(it->path());
  return files;
}

// What the device's files take.
uint64_t UsedBytes() {
  // Adds up the file sizes, so that a test can limit the device's storage to what is in use plus a
  // chosen remainder.
  uint64_t used = 0;
  for (const auto& e : fs::recursive_directory_iterator(HostPath("\\")))
    if (e.is_regular_file()) used += e.file_size();
  return used;
}

// Every file of the device but the logs, by path.
std::set<std::string> DeviceTree() {
  // Logs are left out because the program may write to them while a test runs, which is no trace
  // of a theme being loaded.
  std::set<std::string> files;
  for (const auto& [path, bytes] : FilesBelow("\\"))
    if (path.size() < 4 || path.substr(path.size() - 4) != ".log") files.insert(path);
  return files;
}

std::string Utf16(const std::string& utf8) {
  std::u16string text = utf::ToUtf16(utf8);
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Builds the form a registry file has on the device: byte order mark, UTF-16 text and CR LF after
// each line.
std::string ThemeRegFile(const std::vector<std::string>& lines) {
  std::string text = "\xFF\xFE";
  for (const std::string& line : lines) text += Utf16(line + "\r\n");
  return text;
}

// The bytes are hexadecimal, so the curtain's 16 is 22 in decimal. A test below expects exactly
// 0x16 after loading.
const std::vector<std::string> kGoodThemeReg = {
    "Windows Registry Editor Version 5.00",
    "",
    "[HKEY_CURRENT_USER\\Software\\Tolvane\\Varnel]",
    "\"TimeFormat\"=\"HH':'mm\"",
    "\"ClockPath\"=\"clockH\\\"",
    "\"Clock2Path\"=\"clock\\\"",
    "\"CurtainAlpha\"=hex:16",
    "\"TextSize\"=hex:03",
};

struct Member {
  std::string name;
  std::string data;
  // 0 means an ordinary compressed entry whose size is taken from the data. Anything else is
  // written into the archive as the entry's size, whatever the data's length.
  uint64_t declaredSize = 0;  // a size to claim instead of the data's
};

// A package of the installed theme's gfx and clock folders with `theme.reg`, changed by `edit`.
std::vector<Member> InstalledTheme(const std::vector<std::string>& themeReg = kGoodThemeReg) {
  std::vector<Member> members;
  // Takes in subfolders as well, so the clock folders come along. Paths get forward slashes, as
  // archive entries have them.
  for (const auto& [path, bytes] : FilesBelow(std::string(kProgramFolder) + "\\gfx"))
    members.push_back({"gfx/" + path, bytes});
  // Must stay the last entry: the case without theme.reg simply removes the final member.
  members.push_back({"theme.reg", ThemeRegFile(themeReg)});
  return members;
}

void WritePackage(const std::string& devicePath, const std::vector<Member>& members) {
  zipFile zip = zipOpen64(HostPath(devicePath).c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const Member& m : members) {
    zip_fileinfo info{};
    // In raw mode the library stores the bytes untouched and leaves the size and checksum to the
    // caller. Only this way can an entry claim 2 GB and hold a single byte.
    bool raw = m.declaredSize != 0;
    ASSERT_EQ(zipOpenNewFileInZip2(zip, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   raw ? 0 : Z_DEFLATED, raw ? 0 : 6, raw),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, m.data.data(), unsigned(m.data.size())), ZIP_OK);
    // An entry opened as raw must also be closed as raw, which is where the claimed size is passed
    // on.
    if (raw)
      ASSERT_EQ(zipCloseFileInZipRaw64(zip, m.declaredSize, 0), ZIP_OK);
    else
      ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

std::u16string Device(const std::string& path) { return utf::ToUtf16(path); }

// A 1 x 1 picture: too small to lay rows out with.
std::string TinyPng() {
  static const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
      0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9C, 0x63, 0x60, 0x60, 0x60, 0xF8, 0x0F, 0x00, 0x01, 0x04, 0x01, 0x00, 0x5F, 0xE5,
      0xC3, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(png), sizeof(png));
}

// The jobs keep their state in globals that outlive a test: the box, the running job, the pending
// load and the workers' cancel flags. The fixture resets them before each test and repairs the
// installed theme afterwards where needed.
class ThemesTest : public SettingsProgramTest {
 protected:
  void SetUp() override {
    SettingsProgramTest::SetUp();
    ThemeJob.boxKind = Box_None;
    ThemeJob.job = Job_None;
    ThemeJob.loadPending = false;
    Workers.save.cancel = Workers.load.cancel = false;
    std::error_code ec;
    // Removes a package saved by an earlier test, so that finding one later proves that this test
    // wrote it.
    fs::remove(HostPath("\\Program Files\\Varnel\\theme.varnel"), ec);
  }
  void TearDown() override {
    std::error_code ec;
    // Runs even when a test stopped at a fatal check, before reaching its own command that lifts
    // the storage limit.
    fs::remove(fs::path(TheDevice().folder()) / "storage", ec);
    // The installed theme as the other tests expect it.
    if (changedTheme_) TheDevice().Phone({"install", "--profile", "qvga"});
  }
  // Values missing from the registry are missing from the map as well. A comparison of two maps
  // therefore also notices a value that was added or removed.
  std::map<std::string, std::vector<BYTE>> ThemeSettings() {
    std::map<std::string, std::vector<BYTE>> values;
    for (const WCHAR* name : ThemeValueNames) {
      DWORD type = 0;
      std::vector<BYTE> data;
      if (ReadValue(name, &type, &data)) values[utf::ToUtf8(name)] = data;
    }
    return values;
  }
  // The load fails with `message` and leaves the device as it was.
  void ExpectRefused(const std::string& package, const std::string& message) {
    SCOPED_TRACE(package);
    // Everything is recorded before the load. Bytes are compared for the theme's pictures, the
    // stored data for its settings, and the names alone for the rest of the device.
    auto gfx = FilesBelow(std::string(kProgramFolder) + "\\gfx");
    auto settings = ThemeSettings();
    auto tree = DeviceTree();
    WCHAR text[2 * MAX_PATH];
    std::atomic<bool> stop{false};
    // The job is called directly on the test's thread, so its result and message are there when it
    // returns, without workers or message handling.
    EXPECT_FALSE(LoadThemeJob(Device(package).c_str(), stop, text, std::size(text)));
    EXPECT_EQ(utf::ToUtf8(text), message);
    EXPECT_TRUE(gfx == FilesBelow(std::string(kProgramFolder) + "\\gfx")) << "the installed theme";
    EXPECT_EQ(settings, ThemeSettings());
    EXPECT_EQ(tree, DeviceTree()) << "nothing written anywhere, the staging folder gone";
  }

  // Set at the start of a test, before the load, so that the theme is also restored when a check
  // fails halfway.
  bool changedTheme_ = false;
};

// Writes the values, compares the file's first lines and a few others literally, and then reads
// the file back to compare the complete set.
TEST_F(ThemesTest, ThemeRegIsWrittenAsTheRegistryEditorReadsItAndReadBackWhole) {
  ThemeValues values;
  SnapshotThemeValues(&values);
  // 14 characters of folder, 240 letters and 4 of extension make 258, which with the zero just
  // fits into MAX_PATH, 260.
  std::u16string longPath = u"\\Storage Card\\" + std::u16string(240, u'w') + u".jpg";
  wcscpy_s(values.text[5], MAX_PATH, longPath.c_str());  // Wallpaper
  // Chosen because its two notations differ: decimal 32 must appear in the file as hex:20.
  values.byte[13] = 32;                                  // CurtainAlpha
  ASSERT_TRUE(WriteThemeReg(u"theme.reg", values));
  std::string file = ReadHostFile("\\Program Files\\Varnel\\theme.reg");
  std::string expected = ThemeRegFile(
      {"Windows Registry Editor Version 5.00", "", "[HKEY_CURRENT_USER\\Software\\Tolvane\\Varnel]",
       "\"TimeFormat\"=\"" + utf::ToUtf8(values.text[0]) + "\"", "\"ClockPath\"=\"clock\\\"",
       "\"Time2Format\"=\"" + utf::ToUtf8(values.text[2]) + "\"", "\"Clock2Path\"=\"clockH\\\"",
       "\"AlignClock\"=hex:01"});
  // Only the start is compared literally, which fixes the header and the order of the first five
  // values.
  EXPECT_EQ(file.substr(0, expected.size()), expected);
  EXPECT_NE(file.find(Utf16("\"CurtainAlpha\"=hex:20\r\n")), std::string::npos);
  EXPECT_NE(file.find(Utf16("\"UnlockSound\"=\"\"\r\n")), std::string::npos);
  ThemeValues read;
  ASSERT_TRUE(LoadThemeReg(u"\\Program Files\\Varnel\\theme.reg", &read));
  for (int v = 0; v < kThemeValueCount; ++v) {
    SCOPED_TRACE(utf::ToUtf8(ThemeValueNames[v]));
    // An empty text is written as a pair of quotes but counts as not present when read back, so
    // loading such a theme does not erase the user's own setting.
    bool empty = IsThemeText(v) && !values.text[v][0];
    EXPECT_EQ(read.present[v], !empty) << "an empty text leaves the setting as it is";
    if (IsThemeText(v))
      EXPECT_EQ(std::u16string(read.text[v]), empty ? u"" : std::u16string(values.text[v]));
    else
      EXPECT_EQ(read.byte[v], values.byte[v]);
  }
}

// Mixes lines in the proper form with lines that are wrong in one way each. A bad line costs only
// its own value; the file as a whole still loads.
TEST_F(ThemesTest, ThemeRegLinesThatAreNotTheirValuesFormAreLeftOut) {
  // 400 letters are more than a path of MAX_PATH characters can hold.
  std::string tooLong = "\"WallpaperL\"=\"\\" + std::string(400, 'x') + "\"";
  fs::path file = HostPath("\\Program Files\\Varnel\\bad.reg");
  std::ofstream(file, std::ios::binary) << ThemeRegFile({
      "\"TimeFormat\"=\"HH':'mm\"",
      "\"ClockPath\"=\"..\\..\\Windows\\\"",  // not a plain folder name
      "\"Clock2Path\"=\"clock_2-b\\\"",
      "\"AlignClock\"=hex:07",    // out of range
      "\"CurtainAlpha\"=\"20\"",  // a text where a byte belongs
      "\"TextSize\"=hex:0g",
      "\"TextShadow\"=hex:01,02",
      "\"SliderPosition\"=hex:01",
      tooLong,
      "\"LockSound\"=\"a.wav\"UnlockSound\"=\"evil.wav\"",  // one value; no second inside it
      "x\"UnlockSound\"=\"b.wav\"",                         // not at the line's start
      "\"Time2Format\"=\"" + std::string(20, 'h') + "\"",   // longer than the value holds
      "\"Evil\"=\"x\"",
  });
  ThemeValues read;
  // True although most lines are rejected. False is left for a file that cannot be read, as the
  // last check shows.
  ASSERT_TRUE(LoadThemeReg(u"\\Program Files\\Varnel\\bad.reg", &read));
  std::set<std::string> present;
  for (int v = 0; v < kThemeValueCount; ++v)
    if (read.present[v]) present.insert(utf::ToUtf8(ThemeValueNames[v]));
  EXPECT_EQ(present,
            (std::set<std::string>{"TimeFormat", "Clock2Path", "SliderPosition", "LockSound"}));
  // The text runs up to the last quote of its line, so what looks like a second assignment is just
  // part of this one value and UnlockSound stays unset.
  EXPECT_EQ(std::u16string(read.text[18]), u"a.wav\"UnlockSound\"=\"evil.wav");
  fs::remove(file);
  EXPECT_FALSE(LoadThemeReg(u"\\Program Files\\Varnel\\bad.reg", &read)) << "no file";
}

// Saves once with clock folders and once without, then compares the number and order of the
// package's entries with the files on the device.
TEST_F(ThemesTest, TheSavedPackageHoldsGfxTheClockFoldersAndThemeRegInOrder) {
  for (bool clocks : {true, false}) {
    SCOPED_TRACE(clocks);
    ThemeValues values;
    SnapshotThemeValues(&values);
    // Emptying both folder names is how a theme without clock pictures is expressed; the package
    // must then go straight from the gfx files to theme.reg.
    if (!clocks) values.text[kThemeClockPath][0] = values.text[kThemeClock2Path][0] = 0;
    WCHAR message[2 * MAX_PATH];
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(SaveThemeJob(values, cancel, message, std::size(message))) << utf::ToUtf8(message);
    // The job itself ends at 98. The last step to 100 is only seen when the save runs through the
    // theme screen, as the test of the save button shows.
    EXPECT_EQ(ThemeJob.progress.load(), 98);
    ZipHandle zip = UnzipOpen(u"\\Program Files\\Varnel\\theme.varnel");
    ASSERT_NE(zip, nullptr);
    ZipEntry count;
    // Index -1 asks for the archive as a whole, and the number of entries comes back in the index
    // field.
    UnzipGetItem(zip, -1, &count);
    std::vector<std::string> names;
    for (int i = 0; i < count.index; ++i) {
      ZipEntry entry;
      UnzipGetItem(zip, i, &entry);
      names.push_back(utf::ToUtf8(entry.name));
    }
    UnzipClose(zip);
    size_t gfxFiles = 0, clockFiles = 0;
    for (const auto& [path, bytes] : FilesBelow("\\Program Files\\Varnel\\gfx")) {
      // A path without a slash lies directly in gfx. Files in other subfolders belong to neither
      // count, and the package must not contain them.
      if (path.find('/') == std::string::npos) ++gfxFiles;
      if (path.rfind("clock/", 0) == 0 || path.rfind("clockH/", 0) == 0) ++clockFiles;
    }
    ASSERT_EQ(names.size(), gfxFiles + (clocks ? clockFiles : 0) + 1);
    EXPECT_EQ(names.back(), "theme.reg");
    EXPECT_EQ(names[0].rfind("gfx/", 0), 0u);
    // The entry after the last gfx file shows what follows: a clock picture, or theme.reg when no
    // clock folders are set.
    EXPECT_EQ(names[gfxFiles].rfind(clocks ? "gfx/clock/" : "theme.reg", 0), 0u);
    EXPECT_FALSE(fs::exists(HostPath("\\Program Files\\Varnel\\theme.reg"))) << "removed";
    EXPECT_FALSE(fs::exists(HostPath("\\Program Files\\Varnel\\theme.varnel.part")));
  }
}

TEST_F(ThemesTest, ALoadedPackageBringsBackItsPicturesAndSettings) {
  changedTheme_ = true;
  WCHAR message[2 * MAX_PATH];
  std::atomic<bool> flag{false};
  ThemeValues values;
  SnapshotThemeValues(&values);
  ASSERT_TRUE(SaveThemeJob(values, flag, message, std::size(message)));
  // Recorded after the save and before the changes below, so it is the state that loading the
  // package has to restore.
  auto gfx = FilesBelow("\\Program Files\\Varnel\\gfx");
  // Replaces one picture with another valid one. The file stays in place, so only a load that
  // really writes it back can pass the comparison.
  std::ofstream(HostPath("\\Program Files\\Varnel\\gfx\\stbg.png"), std::ios::binary)
      << gfx["pwkey.png"];
  SetByte(u"CurtainAlpha", 3);
  SetText(u"ClockPath", u"clockA\\");
  ASSERT_TRUE(
      LoadThemeJob(u"\\Program Files\\Varnel\\theme.varnel", flag, message, std::size(message)))
      << utf::ToUtf8(message);
  EXPECT_TRUE(gfx == FilesBelow("\\Program Files\\Varnel\\gfx"));
  EXPECT_EQ(ReadNumber(u"CurtainAlpha"), values.byte[13]);
  DWORD type = 0;
  std::vector<BYTE> clock;
  ASSERT_TRUE(ReadValue(u"ClockPath", &type, &clock));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(clock.data()), clock.size() / 2),
            u"clock\\")
      << "written without its terminator";
  // The replaced files are moved aside and not deleted at once; ClearThemeStaging removes them
  // later together with the staging folder.
  EXPECT_TRUE(fs::exists(HostPath("\\Program Files\\Varnel\\theme.old\\gfx\\stbg.png")))
      << "the replaced files, until the service has restarted";
  ClearThemeStaging();
  EXPECT_FALSE(fs::exists(HostPath("\\Program Files\\Varnel\\theme.new")));
  EXPECT_FALSE(fs::exists(HostPath("\\Program Files\\Varnel\\theme.old")));
}

// Entries that do not belong to a theme are passed over and the rest is loaded, unlike the harmful
// names in the next test, which make the whole package fail.
TEST_F(ThemesTest, APackageBringsOnlyItsOwnFilesAndNeverProgramCode) {
  changedTheme_ = true;
  std::vector<Member> members = InstalledTheme();
  // This picture is optional in a package. Leaving out gfx/pwkey.png, by contrast, makes the load
  // fail, as one of the cases below shows.
  members.erase(std::remove_if(members.begin(), members.end(),
                               [](const Member& m) { return m.name == "gfx/pbutton.png"; }),
                members.end());
  members.push_back({"Kestrin.exe", "not a program"});
  members.push_back({"gfx/readme.txt", "text"});
  members.push_back({"gfx/clockZ/0.png", "not one of the theme's clock folders"});
  WritePackage("\\Program Files\\Varnel\\parts.varnel", members);
  std::string service = ReadHostFile("\\Program Files\\Varnel\\Kestrin.exe");
  WCHAR message[2 * MAX_PATH];
  std::atomic<bool> stop{false};
  ASSERT_TRUE(
      LoadThemeJob(u"\\Program Files\\Varnel\\parts.varnel", stop, message, std::size(message)))
      << utf::ToUtf8(message);
  EXPECT_EQ(ReadHostFile("\\Program Files\\Varnel\\Kestrin.exe"), service);
  EXPECT_FALSE(fs::exists(HostPath("\\Program Files\\Varnel\\gfx\\readme.txt")));
  EXPECT_FALSE(fs::exists(HostPath("\\Program Files\\Varnel\\gfx\\clockZ")));
  EXPECT_TRUE(fs::exists(HostPath("\\Program Files\\Varnel\\gfx\\pbutton.png")))
      << "a picture the package does not bring stays";
  EXPECT_EQ(ReadNumber(u"CurtainAlpha"), 0x16u);
  EXPECT_EQ(ReadNumber(u"TextSize"), 3u);
  ClearThemeStaging();
}

// Each case changes a complete theme in one respect, so a refusal can only come from that change.
// The expected message names the entry that stopped the load.
TEST_F(ThemesTest, HostileAndBrokenPackagesChangeNothingAndSaySo) {
  const std::string bad = "\\Program Files\\Varnel\\bad.varnel";
  // Starts from a fresh copy of the installed theme each time, so the cases do not influence one
  // another.
  auto with = [](std::function<void(std::vector<Member>&)> edit) {
    std::vector<Member> members = InstalledTheme();
    edit(members);
    return members;
  };
  auto replace = [](std::vector<Member>& members, const std::string& name,
                    const std::string& data) {
    for (Member& m : members)
      if (m.name == name) m.data = data;
  };
  const struct {
    const char* what;
    std::vector<Member> members;
    std::string message;
  } cases[] = {
      {"climbs", with([](auto& m) {
         // The message shows the name after its climbing parts have been removed, so Windows/x.png
         // is what the user gets to see.
         m.push_back({"gfx/../../../Windows/x.png", "x"});
       }),
       "Theme not loaded: Windows/x.png"},
      {"absolute", with([](auto& m) {
         m.push_back({"/Windows/x.png", "x"});
       }),
       "Theme not loaded: Windows/x.png"},
      {"drive", with([](auto& m) {
         m.push_back({"C:gfx/x.png", "x"});
       }),
       "Theme not loaded: gfx/x.png"},
      {"stream", with([](auto& m) {
         m.push_back({"gfx/topbar.png:x.dll", "x"});
       }),
       "Theme not loaded: gfx/topbar.png:x.dll"},
      {"bomb", with([](auto& m) {
         // One byte of data that claims to unpack to 2 GB. The claimed size alone must be enough
         // for a refusal.
         m.push_back({"gfx/bomb.png", "x", 2ull << 30});
       }),
       "Theme not loaded: gfx/bomb.png"},
      {"missing", with([](auto& m) {
         m.erase(std::remove_if(m.begin(), m.end(),
                                [](const Member& x) { return x.name == "gfx/pwkey.png"; }),
                 m.end());
       }),
       "Invalid theme, missed file gfx/pwkey.png"},
      {"no theme.reg", with([](auto& m) { m.pop_back(); }), "Invalid theme, missed file theme.reg"},
      {"undecodable", with([&](auto& m) { replace(m, "gfx/pwkey.png", "not a picture"); }),
       "Theme not loaded: gfx/pwkey.png"},
      {"too small", with([&](auto& m) { replace(m, "gfx/stbox.png", TinyPng()); }),
       "Theme not loaded: gfx/stbox.png"},
      {"resolution", with([&](auto& m) {
         // A proper picture of the same name, taken from a theme built for another screen size: it
         // can be decoded but does not fit this device.
         fs::path wide = fs::path(harness::BuildDir()) / "theme/shift1/gfx/stsystem.png";
         replace(m, "gfx/stsystem.png", Slurp(wide));
       }),
       "Theme not loaded: gfx/stsystem.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WritePackage(bad, c.members);
    ExpectRefused(bad, c.message);
  }
  std::vector<Member> many;
  // 100000 empty entries: none of them is large, so it is their number that is refused, and the
  // message names the package instead of an entry.
  for (int i = 0; i < 100000; ++i) many.push_back({"m" + std::to_string(i), ""});
  WritePackage(bad, many);
  ExpectRefused(bad, "Theme not loaded: bad.varnel");
  WritePackage(bad, InstalledTheme());
  std::string whole = ReadHostFile(bad);
  // A zip archive keeps its directory at the end, so half a file has lost it. No entry can be
  // found, and the first one missed is theme.reg.
  std::ofstream(HostPath(bad), std::ios::binary) << whole.substr(0, whole.size() / 2);
  ExpectRefused(bad, "Invalid theme, missed file theme.reg");
  fs::remove(HostPath(bad));
}

TEST_F(ThemesTest, AFullStoreDuringTheLoadKeepsTheInstalledTheme) {
  WritePackage("\\Program Files\\Varnel\\full.varnel", InstalledTheme());
  // Leaves 60000 bytes free, measured after the package was written, so the space runs out while
  // its pictures are being unpacked.
  ASSERT_EQ(TheDevice().Phone({"storage", std::to_string(UsedBytes() + 60000)}), 0);
  WCHAR message[2 * MAX_PATH];
  std::atomic<bool> stop{false};
  auto gfx = FilesBelow("\\Program Files\\Varnel\\gfx");
  EXPECT_FALSE(
      LoadThemeJob(u"\\Program Files\\Varnel\\full.varnel", stop, message, std::size(message)));
  // Only the beginning is compared, since which picture hits the limit depends on the sizes of the
  // files.
  EXPECT_EQ(utf::ToUtf8(message).rfind("Theme not loaded: gfx/", 0), 0u) << utf::ToUtf8(message);
  EXPECT_TRUE(gfx == FilesBelow("\\Program Files\\Varnel\\gfx"));
  EXPECT_FALSE(fs::exists(HostPath("\\Program Files\\Varnel\\theme.new")));
  ASSERT_EQ(TheDevice().Phone({"storage", "host"}), 0);
  fs::remove(HostPath("\\Program Files\\Varnel\\full.varnel"));
}

// The two workers of the program, as it starts them.
void StartWorkers() {
  // A static local is initialised once per process, so the threads are started by the first test
  // that needs them and shared by later ones.
  static bool started = [] {
    using Procedure = DWORD (*)(LPVOID);
    using Start = std::pair<ThemeWorker*, Procedure>;
    for (auto [worker, procedure] :
         {Start{&Workers.save, SaveThemeEvent}, Start{&Workers.load, LoadThemeEvent}}) {
      // The TRUE makes this a manual-reset event: it stays signalled until someone resets it. It
      // starts out not signalled, so the worker waits at first.
      worker->events[0] = CreateEvent(nullptr, TRUE, FALSE, nullptr);
      worker->events[1] = CreateEvent(nullptr, TRUE, FALSE, nullptr);
      // The thread keeps a pointer to the events. They belong to the global Workers and therefore
      // outlast the test that starts it.
      worker->thread = CreateThread(nullptr, 0, procedure, worker->events, 0, nullptr);
    }
    return true;
  }();
  (void)started;
}

// Runs three saves in a row: one that completes, one that is cancelled and one that runs out of
// space. After the last two, the package of the first must be unchanged.
TEST_F(ThemesTest, TheSaveButtonRunsTheJobWithItsBoxAndACancelKeepsTheEarlierPackage) {
  StartWorkers();
  LoadThemePageGfx();
  StartThemeSave();
  EXPECT_EQ(ThemeJob.boxKind, Box_Save);
  EXPECT_EQ(std::u16string(ThemeJob.name), u"THEME.VARNEL");
  StartThemeSave();  // a second press during the job does nothing
  // The job runs on a worker, but its end is handled through messages on this thread, so they have
  // to be pumped until the job is over.
  ASSERT_TRUE(Pump([] { return ThemeJob.job == Job_None; }));
  EXPECT_EQ(ThemeJob.boxKind, Box_None);
  EXPECT_EQ(ThemeJob.progress.load(), 100);
  std::string saved = ReadHostFile("\\Program Files\\Varnel\\theme.varnel");
  // Fatal, because comparing against an empty package later would prove nothing.
  ASSERT_FALSE(saved.empty());

  StartThemeSave();
  // The same button has two meanings: with the save box it cancels the job, and with a message
  // box, as at the end of this test, it closes the box.
  ThemeBoxButtonReleased();  // Cancel
  ASSERT_TRUE(Pump([] { return ThemeJob.job == Job_None; }));
  EXPECT_EQ(ThemeJob.progress.load(), 0);
  EXPECT_EQ(ReadHostFile("\\Program Files\\Varnel\\theme.varnel"), saved);
  EXPECT_FALSE(fs::exists(HostPath("\\Program Files\\Varnel\\theme.varnel.part")));

  ASSERT_EQ(TheDevice().Phone({"storage", std::to_string(UsedBytes() + 20000)}), 0);
  StartThemeSave();
  ASSERT_TRUE(Pump([] { return ThemeJob.job == Job_None; }));
  // Lifted before the results are looked at, so that a failing check does not leave the device
  // short of space.
  ASSERT_EQ(TheDevice().Phone({"storage", "host"}), 0);
  EXPECT_EQ(ThemeJob.boxKind, Box_Message) << "a failed save says so";
  EXPECT_EQ(utf::ToUtf8(ThemeJob.message).rfind("Theme not saved: ", 0), 0u);
  EXPECT_EQ(ReadHostFile("\\Program Files\\Varnel\\theme.varnel"), saved);
  ThemeBoxButtonReleased();
  EXPECT_EQ(ThemeJob.boxKind, Box_None);
  UnloadThemePageGfx();
}

// The theme screen between the top bar and the bottom bar, as the last frame left it.
std::vector<WORD> ThemeScreenPixels() {
  std::vector<WORD> pixels;
  // Copies whole screen lines of Layout.W pixels each. The line at topBarHeight is included and
  // the one at barTop is not.
  for (int y = Layout.topBarHeight; y < Layout.barTop; ++y)
    pixels.insert(pixels.end(), Display.backBuffer + y * Layout.W,
                  Display.backBuffer + (y + 1) * Layout.W);
  return pixels;
}

TEST_F(ThemesTest, TheScreenIsNoLongerDimmedOnceTheBoxHasFadedOut) {
  StartWorkers();
  LoadThemePageGfx();
  Program.SettingsScreen = State_Theme;
  RenderFrame();
  // The undimmed screen, recorded before the box appears, is what the last frame has to match
  // pixel for pixel.
  std::vector<WORD> before = ThemeScreenPixels();
  StartThemeSave();
  RenderFrame();
  EXPECT_NE(ThemeScreenPixels(), before) << "the box over the dimmed screen";
  ASSERT_TRUE(Pump([] { return ThemeJob.job == Job_None; }));
  // Draws at least one frame and goes on while the program asks for more. The limit of 50 ends the
  // loop if the fade never does.
  for (int frame = 0; frame < 50 && (frame == 0 || Program.redraw); ++frame) {
    // Cleared before drawing, so that a set flag afterwards means this very frame asked for
    // another one.
    Program.redraw = false;
    RenderFrame();
  }
  EXPECT_EQ(ThemeJob.boxOpacity, 0);
  // Tells a finished fade from one that was merely cut off by the limit of 50 frames.
  EXPECT_FALSE(Program.redraw);
  EXPECT_TRUE(ThemeScreenPixels() == before) << "the last frame still dimmed";
  UnloadThemePageGfx();
}

// Plays the browser's part: it records the requests it receives and does nothing else with them,
// so the test decides when and what to answer.
LRESULT RecordingBrowser(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_BrowseRequest) ServiceLog().push_back({message, wParam, lParam});
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(ThemesTest, OnlyTheAnswerToLoadThemeStartsALoad) {
  StartWorkers();
  // A path appears in the registry although the program did not ask for one, so it must be ignored
  // whatever it names.
  SetText(u"LoadTheme", u"\\Program Files\\Varnel\\gfx\\topbar.png", true);
  CheckLoadTheme();
  EXPECT_EQ(ThemeJob.job, Job_None) << "nobody asked for a theme";

  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingBrowser;
  wc.lpszClassName = BrowserWindowName;
  RegisterClass(&wc);
  // The window must exist before the request is made. The program then finds a running browser and
  // sends it the request instead of starting another.
  HWND browser = CreateWindowEx(0, BrowserWindowName, BrowserWindowName, 0, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(browser, nullptr);
  RequestThemeLoad();
  ASSERT_TRUE(Pump([] { return !ServiceLog().empty(); }));
  EXPECT_EQ(ServiceLog()[0].wParam, WPARAM(Browse_Theme)) << "asked, not started again";
  DWORD type = 0;
  std::vector<BYTE> cleared;
  ASSERT_TRUE(ReadValue(u"LoadTheme", &type, &cleared));
  // The two zero bytes are an empty text with its terminator. Clearing it first keeps an old
  // answer from being taken for the new one.
  EXPECT_EQ(cleared, (std::vector<BYTE>{0, 0})) << "cleared before the browser answers";
  SetText(u"LoadTheme", u"\\Program Files\\Varnel\\none.varnel", true);
  CheckLoadTheme();
  // The request stays open after this answer: the next path set below starts a load without a
  // second call to RequestThemeLoad.
  EXPECT_EQ(ThemeJob.job, Job_None) << "no such file";
  // A readable archive whose single entry is not part of a theme, so the job starts and then fails
  // with a message.
  WritePackage("\\Program Files\\Varnel\\broken.varnel", {{"a", "b"}});
  SetText(u"LoadTheme", u"\\Program Files\\Varnel\\broken.varnel", true);
  CheckLoadTheme();
  EXPECT_EQ(std::u16string(ThemeJob.name), u"broken.varnel");
  ASSERT_TRUE(Pump([] { return ThemeJob.job == Job_None; }));
  EXPECT_EQ(ThemeJob.boxKind, Box_Message);
  EXPECT_EQ(utf::ToUtf8(ThemeJob.message), "Invalid theme, missed file theme.reg");
  ThemeBoxButtonReleased();
  // The request has been used up by the load, so looking again must not start another one.
  CheckLoadTheme();
  EXPECT_EQ(ThemeJob.job, Job_None) << "one answer, one load";
  DestroyWindow(browser);
  fs::remove(HostPath("\\Program Files\\Varnel\\broken.varnel"));
}

TEST_F(ThemesTest, AChosenLanguageReplacesLangIniAndAMissingOneChangesNothing) {
  // Kept so that the device's own language file, or its absence, can be restored at the end.
  std::string before = ReadHostFile("\\Program Files\\Varnel\\lang.ini");
  ShowLanguageList();
  ASSERT_EQ(List.itemCount(), 40);
  // The order matters: the language that is not in the pack comes last, because its check compares
  // the file with what the case before it left behind.
  const struct {
    int row;
    std::string start;                                                // lang.ini afterwards
  } cases[] = {{14, "\xFF\xFE" + Utf16("s_In=in\r\ns_Day=Tag\r\n")},  // German
               {4, "\xFF\xFE" + Utf16("s_In=后\r\n")},                // ChineseSimplified
               {0, ""}};                                              // Afrikaans: not in the pack
  std::string last;
  for (const auto& c : cases) {
    List.touchedRow = c.row;
    ChangeLanguage();
    std::string now = ReadHostFile("\\Program Files\\Varnel\\lang.ini");
    if (c.start.empty())
      EXPECT_EQ(now, last);
    else
      EXPECT_EQ(now.substr(0, c.start.size()), c.start);
    last = now;
    // The choice is reset whether or not the language was found, so each pass has to set the
    // touched row again.
    EXPECT_EQ(List.touchedRow, -1);
  }
  ShowLanguageList();
  WCHAR name[64] = {};
  List.touchedRow = 14;
  List.GetSelectedKey(name, 64);
  EXPECT_EQ(std::u16string(name), u"German");
  // The new file is prepared under this name, and nothing of it may remain after the changes.
  EXPECT_FALSE(fs::exists(HostPath("\\Program Files\\Varnel\\lang.ini.new")));
  if (before.empty())
    fs::remove(HostPath("\\Program Files\\Varnel\\lang.ini"));
  else
    std::ofstream(HostPath("\\Program Files\\Varnel\\lang.ini"), std::ios::binary) << before;
}

}  // namespace
}  // namespace settings_test
