// The settings program's zip layer over the device's files (a device folder of its own, no
// device booted): archives it writes read back by itself and by `unzip`, archives made by `zip`
// and by hand (hostile names, damaged data), the result codes, and a full store.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "settings/zip_archive.h"

namespace fs = std::filesystem;

namespace {

// Runs the zip layer against a temporary directory whose device/root folder stands for the
// device's file system, found through VARNEL_DEVICE. The layer gets backslashed device paths,
// while Host turns the same paths into real ones, so the tests can plant input and inspect output
// without going through the layer. Reading goes UnzipOpen, UnzipSetBaseDir, UnzipExtractItem,
// UnzipClose; writing goes ZipCreate, ZipAddFile, ZipClose. The plain TEST suites need no files
// and check name cleaning, attribute mapping and DOS times directly.
class ZipFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnel-zip-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string's own buffer, so pattern holds the real
    // directory name only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    root_ = base_ / "device" / "root";
    fs::create_directories(root_);
    setenv("VARNEL_DEVICE", (base_ / "device").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VARNEL_DEVICE");
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, so cleanup cannot end the
    // test run.
    fs::remove_all(base_, ignored);
  }
  fs::path Host(const std::string& devicePath) {
    std::string p = devicePath;
    for (char& c : p)
      if (c == '\\') c = '/';
    // Drops the leading separator, because joining root_ with an absolute path would discard
    // root_. "\src\a.txt" becomes root_/src/a.txt. The path must start with a separator; ".." is
    // not resolved here.
    return root_ / p.substr(1);
  }
  void Write(const std::string& devicePath, const std::string& bytes) {
    fs::create_directories(Host(devicePath).parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // layer opens the file. An existing file is replaced whole, which the tests that patch
    // archives rely on.
    std::ofstream(Host(devicePath), std::ios::binary) << bytes;
  }
  std::string Read(const fs::path& host) {
    // A missing file reads as an empty string, so comparing with non-empty content also proves
    // that the file exists.
    std::ifstream in(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every file below root/, by its path there.
  std::set<std::string> Tree() {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root_))
      if (e.is_regular_file()) files.insert(fs::relative(e.path(), root_).string());
    return files;
  }
  // An archive written with minizip itself, names and bytes as given.
  void HandMade(const std::string& devicePath,
                const std::vector<std::pair<std::string, std::string>>& members) {
    fs::create_directories(Host(devicePath).parent_path());
    zipFile zip = zipOpen(Host(devicePath).c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, data] : members) {
      zip_fileinfo info{};
      // The order is second, minute, hour, day, month, year, with months from zero: noon on 1
      // January 2024. dosDate stays zero, which makes minizip use these fields.
      info.tmz_date = {0, 0, 12, 1, 0, 2024};
      // Negative window bits select raw deflate without a zlib header, as zip members require.
      // minizip stores the name unchecked, so hostile paths reach the archive as written.
      ASSERT_EQ(
          zipOpenNewFileInZip4(zip, name.data(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                               6, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0),
          ZIP_OK);
      ASSERT_EQ(zipWriteInFileInZip(zip, data.data(), unsigned(data.size())), ZIP_OK);
      ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
  }

  fs::path base_, root_;
};

std::u16string U(const std::string& text) { return utf::ToUtf16(text); }

std::string Compressible() {
  std::string text;
  // Seven lines of nine bytes repeat up to 18000 bytes, so deflate has plenty to shrink.
  for (int i = 0; i < 2000; ++i) text += "stripe " + std::to_string(i % 7) + "\n";
  return text;
}

TEST_F(ZipFiles, WhatItWritesReadsBackWithTimesNamesAndMethods) {
  Write("\\src\\topbar.png", Compressible());
  Write("\\src\\theme.ZIP", Compressible());
  Write("\\src\\theme.reg", "x");
  // A write time on an odd second: the DOS time keeps only even ones.
  HANDLE file =
      CreateFile(u"\\src\\topbar.png", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The third field is the day of the week, which the conversion ignores: this is 17 May 2023,
  // 10:20:31. DOS time alone would give back second 30.
  SYSTEMTIME written{2023, 5, 0, 17, 10, 20, 31, 0};
  FILETIME when{};
  SystemTimeToFileTime(&written, &when);
  ASSERT_TRUE(SetFileTime(file, &when, &when, &when));
  // The file was opened with share mode 0, so it has to be closed before ZipAddFile can read it.
  CloseHandle(file);

  // No \out folder exists at this point; the path must still resolve to \pack.zip, where unzip and
  // UnzipOpen look for it below.
  ZipHandle zip = ZipCreate(u"\\out\\..\\pack.zip");
  ASSERT_NE(zip, nullptr);
  EXPECT_EQ(ZipAddFile(zip, u"gfx\\topbar.png", u"\\src\\topbar.png"), Zip_Ok);
  EXPECT_EQ(ZipAddFile(zip, u"gfx\\theme.ZIP", u"\\src\\theme.ZIP"), Zip_Ok);
  // These 43 members and the two before them make the 45 expected below. Indexes follow the order
  // of adding, so topbar.png is 0.
  for (int i = 0; i < 43; ++i)
    EXPECT_EQ(ZipAddFile(zip, (u"gfx\\n" + U(std::to_string(i))).c_str(), u"\\src\\theme.reg"),
              Zip_Ok);
  EXPECT_EQ(ZipClose(zip), Zip_Ok);
  EXPECT_EQ(std::system(("unzip -tqq '" + Host("\\pack.zip").string() + "'").c_str()), 0);

  zip = UnzipOpen(u"\\pack.zip");
  ASSERT_NE(zip, nullptr);
  ZipEntry entry;
  // Index -1 asks about the archive as a whole, and entry.index then receives the number of
  // members.
  ASSERT_EQ(UnzipGetItem(zip, -1, &entry), Zip_Ok);
  EXPECT_EQ(entry.index, 45);
  int index = -1;
  // The name was added with a backslash but is found and reported with a forward slash. The true
  // argument ignores case; the same search with false finds nothing.
  ASSERT_EQ(UnzipFindItem(zip, u"GFX/TOPBAR.PNG", true, &index, &entry), Zip_Ok);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(std::u16string(entry.name), u"gfx/topbar.png");
  EXPECT_FALSE(entry.nameCleaned);
  EXPECT_EQ(CompareFileTime(&entry.writeTime, &when), 0) << "to the second, from the UT field";
  EXPECT_LT(entry.compressedSize, entry.uncompressedSize) << "deflated";
  EXPECT_EQ(UnzipFindItem(zip, u"GFX/TOPBAR.PNG", false, &index, nullptr), Zip_NotFound);
  // This member has the same bytes as topbar.png, which was deflated, so its equal sizes come from
  // the .ZIP name and not from the content.
  ASSERT_EQ(UnzipFindItem(zip, u"gfx/theme.zip", true, &index, &entry), Zip_Ok);
  EXPECT_EQ(entry.compressedSize, entry.uncompressedSize) << "stored";
  ASSERT_EQ(UnzipSetBaseDir(zip, u"\\unpacked"), Zip_Ok);
  ASSERT_EQ(UnzipExtractItem(zip, 0, u"gfx\\topbar.png"), Zip_Ok);
  EXPECT_EQ(Read(Host("\\unpacked\\gfx\\topbar.png")), Compressible());
  EXPECT_EQ(UnzipClose(zip), Zip_Ok);
}

TEST_F(ZipFiles, AnArchiveMadeByZipLoads) {
  Write("\\made\\gfx\\clockH\\0.png", "zero");
  Write("\\made\\gfx\\stbox.png", Compressible());
  // Changing into \made first makes the stored names start at gfx/. The recursive option also adds
  // an entry for each folder.
  std::string command = "cd '" + Host("\\made").string() + "' && zip -qr8 ../made.zip gfx";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ZipHandle zip = UnzipOpen(u"\\made.zip");
  ASSERT_NE(zip, nullptr);
  UnzipSetBaseDir(zip, u"\\out\\");
  ZipEntry count;
  UnzipGetItem(zip, -1, &count);
  int folders = 0;
  for (int i = 0; i < count.index; ++i) {
    ZipEntry entry;
    ASSERT_EQ(UnzipGetItem(zip, i, &entry), Zip_Ok);
    // Folder entries are counted here and then extracted like files, which must succeed too.
    folders += (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    EXPECT_FALSE(entry.nameCleaned) << utf::ToUtf8(entry.name);
    EXPECT_EQ(UnzipExtractItem(zip, i, entry.name), Zip_Ok) << utf::ToUtf8(entry.name);
  }
  EXPECT_EQ(folders, 2) << "gfx/ and gfx/clockH/";
  EXPECT_EQ(Read(Host("\\out\\gfx\\clockH\\0.png")), "zero");
  EXPECT_EQ(Read(Host("\\out\\gfx\\stbox.png")), Compressible());
  UnzipClose(zip);
}

TEST(ZipNames, StoredNamesAreCleanedComponentByComponent) {
  // In "a\..\..\x.dll" the first ".." removes "a" and the second has nothing left to remove,
  // giving "x.dll". Remaining separators keep their stored form. The colon case comes out with
  // identical text but still counts as changed, so the flag says more than a comparison of the two
  // strings would.
  const struct {
    std::u16string stored, cleaned;
    bool changed;
  } cases[] = {
      {u"gfx/topbar.png", u"gfx/topbar.png", false},
      {u"gfx/clockH/", u"gfx/clockH/", false},
      {u"..\\..\\windows\\x.dll", u"windows\\x.dll", true},
      {u"\\temp\\a.txt", u"temp\\a.txt", true},
      {u"a\\..\\..\\x.dll", u"x.dll", true},
      {u"C:..\\x", u"x", true},
      {u"C:\\Windows\\x.dll", u"Windows\\x.dll", true},
      {u"gfx//./a.png", u"gfx/a.png", true},
      {u"gfx/a.png/..", u"", true},
      {u"gfx/a.png:stream", u"gfx/a.png:stream", true},
  };
  for (const auto& c : cases) {
    WCHAR cleaned[MAX_PATH];
    bool changed = false;
    CleanMemberName(c.stored.c_str(), cleaned, MAX_PATH, &changed);
    EXPECT_EQ(std::u16string(cleaned), c.cleaned) << utf::ToUtf8(c.stored);
    EXPECT_EQ(changed, c.changed) << utf::ToUtf8(c.stored);
  }
}

TEST_F(ZipFiles, HostileNamesNeverLeaveTheBaseFolder) {
  fs::create_directories(root_ / "base");
  // The first five names each need cleaning and the last does not. The # holds the place of a zero
  // byte, which could not pass through the C string that minizip takes.
  HandMade("\\hostile.zip", {{"../../escaped.txt", "1"},
                             {"/abs.txt", "2"},
                             {"C:../drive.txt", "3"},
                             {"a/../../up.txt", "4"},
                             {"gfx/in.png#../../nul.txt", "5"},
                             {"gfx/ok.png", "6"}});
  // A name with a zero inside: what is shown before it is not all there is.
  std::string bytes = Read(Host("\\hostile.zip"));
  // The name occurs in the local header and again in the central directory, and both copies must
  // change. "in.png" is six characters, so at + 6 is the #. Each replacement removes its own
  // match, which ends the loop, and the unchanged length keeps the archive's offsets valid.
  for (size_t at = bytes.find("in.png#"); at != std::string::npos; at = bytes.find("in.png#"))
    bytes[at + 6] = 0;
  Write("\\hostile.zip", bytes);
  // Taken after the archive is in place, so that only files created by extraction are examined
  // later.
  std::set<std::string> before = Tree();
  ZipHandle zip = UnzipOpen(u"\\hostile.zip");
  ASSERT_NE(zip, nullptr);
  UnzipSetBaseDir(zip, u"\\base");
  int cleaned = 0;
  for (int i = 0; i < 6; ++i) {
    ZipEntry entry;
    ASSERT_EQ(UnzipGetItem(zip, i, &entry), Zip_Ok);
    cleaned += entry.nameCleaned;
    // The result is left unchecked because a refusal would be acceptable too; what counts is where
    // files appear.
    UnzipExtractItem(zip, i, entry.name);
  }
  UnzipClose(zip);
  EXPECT_EQ(cleaned, 5);
  for (const std::string& file : Tree()) {
    if (before.count(file)) continue;
    EXPECT_EQ(file.rfind("base/", 0), 0u) << file;
  }
  EXPECT_EQ(Read(root_ / "base/escaped.txt"), "1");
  // The name ends at the zero byte, so the "../.." behind it has no effect on the destination.
  EXPECT_EQ(Read(root_ / "base/gfx/in.png"), "5");
}

TEST_F(ZipFiles, ResultCodesOfBadHandlesIndexesAndFiles) {
  Write("\\src\\a.txt", "a");
  ZipHandle writing = ZipCreate(u"\\w.zip");
  ASSERT_NE(writing, nullptr);
  // Two refused adds come first to show that they leave the handle usable. The archive ends up
  // with a.txt alone, at index 0.
  EXPECT_EQ(ZipAddFile(writing, u"", u"\\src\\a.txt"), Zip_BadArgument);
  EXPECT_EQ(ZipAddFile(writing, u"missing.txt", u"\\src\\missing.txt"), Zip_NoFile);
  EXPECT_EQ(ZipAddFile(writing, u"a.txt", u"\\src\\a.txt"), Zip_Ok) << "still usable";
  ZipEntry entry;
  EXPECT_EQ(UnzipGetItem(writing, 0, &entry), Zip_WrongKind);
  EXPECT_EQ(ZipClose(writing), Zip_Ok);
  EXPECT_EQ(ZipLayer.lastZipResult, Zip_Ok);

  ZipHandle reading = UnzipOpen(u"\\w.zip");
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(ZipClose(reading), Zip_WrongKind);
  EXPECT_TRUE(IsUnzipHandle(reading)) << "left open";
  // -1 is the valid request for the count, so -2 is the first bad index below it, and 1 is just
  // past the only member.
  EXPECT_EQ(UnzipGetItem(reading, -2, &entry), Zip_BadArgument);
  EXPECT_EQ(UnzipGetItem(reading, 1, &entry), Zip_BadArgument);
  EXPECT_EQ(UnzipExtractItem(reading, 1, u"x"), Zip_BadArgument);
  // Starts at 7 so that the -1 expected afterwards proves that a failed search overwrites it.
  int index = 7;
  EXPECT_EQ(UnzipFindItem(reading, u"b.txt", true, &index, &entry), Zip_NotFound);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(entry.index, -1);
  EXPECT_EQ(ZipLayer.lastUnzipResult, Zip_NotFound);
  EXPECT_EQ(UnzipClose(reading), Zip_Ok);

  EXPECT_EQ(UnzipGetItem(nullptr, 0, &entry), Zip_BadArgument);
  EXPECT_EQ(ZipAddFile(nullptr, u"a", u"\\src\\a.txt"), Zip_BadArgument);
  EXPECT_FALSE(IsUnzipHandle(nullptr));
  EXPECT_EQ(UnzipOpen(u"\\none.zip"), nullptr);
  EXPECT_EQ(ZipLayer.lastUnzipResult, Zip_NoFile);
  Write("\\garbage.zip", std::string(4096, 'g'));
  EXPECT_EQ(UnzipOpen(u"\\garbage.zip"), nullptr);
  EXPECT_EQ(ZipLayer.lastUnzipResult, Zip_ReadFailed);
  std::string whole = Read(Host("\\w.zip"));
  // The end record takes 22 bytes when there is no archive comment, so cutting 30 removes it along
  // with part of the central directory.
  Write("\\truncated.zip", whole.substr(0, whole.size() - 30));
  EXPECT_EQ(UnzipOpen(u"\\truncated.zip"), nullptr);
}

TEST_F(ZipFiles, DamagedDataFailsAndLeavesNoFile) {
  std::string data(5000, 'q');
  HandMade("\\damaged.zip", {{"a.txt", data}});
  std::string bytes = Read(Host("\\damaged.zip"));
  // The first match is the local header's name. HandMade writes no extra field, so the data starts
  // right after those 5 characters. The directory stays intact, which is why opening succeeds and
  // only extraction fails.
  size_t at = bytes.find("a.txt") + 5 + 8;  // inside the deflated data of the member
  bytes[at] = char(bytes[at] ^ 0x55);
  Write("\\damaged.zip", bytes);
  ZipHandle zip = UnzipOpen(u"\\damaged.zip");
  ASSERT_NE(zip, nullptr);
  UnzipSetBaseDir(zip, u"\\out");
  EXPECT_EQ(UnzipExtractItem(zip, 0, u"a.txt"), Zip_FlateFailed);
  EXPECT_FALSE(fs::exists(Host("\\out\\a.txt")));
  UnzipClose(zip);
}

// Bytes that deflate cannot make smaller.
std::string Noise(size_t size) {
  std::string bytes(size, 0);
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    // Takes the top byte because the low bits of this generator repeat after short cycles, which
    // deflate could exploit. The fixed seed gives the same bytes on every run.
    c = char(state >> 24);
  }
  return bytes;
}

TEST_F(ZipFiles, AFullStoreFailsCleanly) {
  Write("\\src\\big.bin", Noise(200000));
  HandMade("\\pack.zip", {{"big.bin", std::string(200000, 'b')}});
  uint64_t used = 0;
  for (const auto& e : fs::recursive_directory_iterator(root_))
    if (e.is_regular_file()) used += e.file_size();
  // Leaves 1000 bytes beyond what the files under root/ occupy. The storage file lies next to
  // root/, so it is not part of the sum.
  std::ofstream(base_ / "device" / "storage") << used + 1000;

  ZipHandle zip = UnzipOpen(u"\\pack.zip");
  ASSERT_NE(zip, nullptr);
  UnzipSetBaseDir(zip, u"\\out");
  EXPECT_EQ(UnzipExtractItem(zip, 0, u"big.bin"), Zip_WriteFailed);
  EXPECT_FALSE(fs::exists(Host("\\out\\big.bin"))) << "nothing half written";
  UnzipClose(zip);

  ZipHandle writing = ZipCreate(u"\\w.zip");
  ASSERT_NE(writing, nullptr);
  // Noise stays near 200000 bytes after deflating and cannot fit. The repeated letter used for
  // pack.zip would shrink to a few hundred bytes and might.
  DWORD added = ZipAddFile(writing, u"big.bin", u"\\src\\big.bin");
  EXPECT_TRUE(added == Zip_WriteFailed || added == Zip_SeekFailed) << std::hex << added;
  // Once a write has failed, the handle refuses further members with a code of its own, and
  // closing it reports failure as well.
  EXPECT_EQ(ZipAddFile(writing, u"again.bin", u"\\src\\big.bin"), Zip_EarlierWriteFailed);
  EXPECT_NE(ZipClose(writing), Zip_Ok);
}

TEST_F(ZipFiles, ExtractedFilesAreNeverReadOnly) {
  fs::create_directories(Host("\\pack.zip").parent_path());
  zipFile hand = zipOpen(Host("\\pack.zip").c_str(), APPEND_STATUS_CREATE);
  zip_fileinfo info{};
  info.external_fa = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  // Method 0 stores the two bytes as they are. The high byte of 0x0B17 names NTFS as the host, so
  // the low byte of external_fa is read as Windows attributes.
  ASSERT_EQ(zipOpenNewFileInZip4(hand, "ro.png", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                                 -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0x0B17, 0),
            ZIP_OK);
  zipWriteInFileInZip(hand, "ro", 2);
  zipCloseFileInZip(hand);
  zipClose(hand, nullptr);
  ZipHandle zip = UnzipOpen(u"\\pack.zip");
  ASSERT_NE(zip, nullptr);
  ZipEntry entry;
  ASSERT_EQ(UnzipGetItem(zip, 0, &entry), Zip_Ok);
  EXPECT_EQ(entry.attributes,
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  UnzipSetBaseDir(zip, u"\\out");
  ASSERT_EQ(UnzipExtractItem(zip, 0, u"ro.png"), Zip_Ok);
  UnzipClose(zip);
  DWORD attributes = GetFileAttributes(u"\\out\\ro.png");
  // The entry reports the stored attributes in full, but the extracted file must not carry
  // read-only or hidden. DeleteFile would fail on a read-only file.
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
  EXPECT_TRUE(DeleteFile(u"\\out\\ro.png")) << "the next theme can replace it";
}

TEST(ZipRules, AttributesByHostAndDosTimes) {
  EXPECT_EQ(MemberAttributes(0x0B17, 0x21), DWORD(0x21)) << "Windows NTFS: the low byte";
  EXPECT_EQ(MemberAttributes(0x0014, 0x10), DWORD(FILE_ATTRIBUTE_DIRECTORY)) << "MS-DOS";
  // Host 3 is Unix, whose mode sits in the upper 16 bits: 0x41ED is octal 040755, a folder its
  // owner can write to.
  EXPECT_EQ(MemberAttributes(0x031E, 0x41ED0000u),
            DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE))
      << "Unix drwxr-xr-x";
  // 0x8124 is octal 100444, a regular file without write permission, which maps to read-only.
  EXPECT_EQ(MemberAttributes(0x031E, 0x81240000u),
            DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY))
      << "Unix r--r--r--";
  SYSTEMTIME t{2024, 2, 0, 29, 23, 59, 59, 0};
  DWORD dos = DosDateTime(t);
  // The date fills the high word: years since 1980 from bit 9, month from bit 5, then the day. The
  // low word holds the time with seconds halved, so 59 is kept as 29 and returns as 58.
  EXPECT_EQ(dos >> 16, DWORD((2024 - 1980) << 9 | 2 << 5 | 29));
  EXPECT_EQ(dos & 0xFFFF, DWORD(23 << 11 | 59 << 5 | 29));
  FILETIME back = DosToFileTime(dos);
  SYSTEMTIME read{};
  FileTimeToSystemTime(&back, &read);
  EXPECT_EQ(read.wSecond, 58) << "two-second steps";
}

}  // namespace
