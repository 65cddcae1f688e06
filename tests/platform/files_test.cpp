/*
 * Runs the device's Win32-style file calls against a throwaway host folder and checks their
 * result, their last error and what is left on the host's disk. The calls find the device through
 * the VARNEL_DEVICE variable, so the fixture sets it before each test body and clears it
 * afterwards; as it belongs to the whole process, these tests cannot share a process in parallel.
 * The host helpers use the standard library and the device helpers use the calls under test, so
 * what one side writes can be checked from the other. GetLastError keeps just the latest error, so
 * it is read before another device call can change it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/objects.h"

namespace fs = std::filesystem;

namespace {

// A device folder of its own for each test, with root/ under it and a sibling folder outside.
class DeviceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, which is why it gets the string's own writable buffer
    // and why pattern holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "varnel-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    root_ = base_ / "device" / "root";
    fs::create_directories(root_);
    // A sibling of the device folder, where a path or link that escapes the root would land.
    fs::create_directories(base_ / "outside");
    setenv("VARNEL_DEVICE", (base_ / "device").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VARNEL_DEVICE");
    // Errors go into this code instead of being thrown, so a failed cleanup does not fail the
    // test.
    std::error_code ignored;
    // Gives the owner full rights on the base folder first, as its entries could not be removed
    // without them.
    fs::permissions(base_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(base_, ignored);
  }

  // Makes missing parent folders and replaces old content. The stream is a temporary that closes
  // at the end of its statement, so the bytes are in the file before the next call looks.
  void HostWrite(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A missing file reads as "", the same as an empty one; a test that must tell them apart asks
  // fs::exists.
  std::string HostRead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Reads at most 256 bytes, enough for the short contents used here. A failed open comes back as
  // text, such as "<error 2>", so a comparison shows the cause.
  std::string DeviceRead(const WCHAR* path) {
    HANDLE h = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<error " + std::to_string(GetLastError()) + ">";
    char buffer[256];
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
    CloseHandle(h);
    return std::string(buffer, got);
  }

  // True only if the file opened and took every byte. When the open fails nothing else is called,
  // so the caller can still read its last error.
  bool DeviceWrite(const WCHAR* path, const std::string& text, DWORD disposition = CREATE_ALWAYS) {
    HANDLE h =
        CreateFile(path, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok =
        WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(h);
    return ok;
  }

  // Gathers names in a set because the order of a search is not part of the check. A search that
  // cannot start gives one entry, such as "<error 3>", which the pattern table compares like a
  // name.
  std::set<std::string> Find(const WCHAR* pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return {"<error " + std::to_string(GetLastError()) + ">"};
    // FindFirstFile has already filled in the first entry, so it is stored before asking for the
    // next.
    do names.insert(utf::ToUtf8(data.cFileName));
    while (FindNextFile(h, &data));
    // Read before FindClose, which could change it: the loop must end because the entries ran out,
    // not through another failure.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  }

  fs::path base_;
  fs::path root_;
};

TEST_F(DeviceFiles, WriteReadSeekAndTruncate) {
  HANDLE h = CreateFile(u"\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  // Starts as 7 so that the 0 below must have been written by the call.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);
  // Four back from the end of 10 bytes is position 6, so the read of up to 8 bytes gets just
  // "6789".
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  char buffer[8] = {};
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "6789");
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));  // end of file: success, 0 bytes
  EXPECT_EQ(n, 0u);
  // From position 10, 11 back would be -1, before the start of the file.
  EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  // Moving by 0 from the current place is how the position is asked for.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);  // a failed seek does not move
  LONG high_part = 0;
  // With a pointer for the high half the distance is 64 bits wide; the new high half comes back
  // through the same variable.
  EXPECT_EQ(SetFilePointer(h, 3, &high_part, FILE_BEGIN), 3u);
  EXPECT_EQ(high_part, 0);
  // Cuts the file at the current position, 3, which leaves "012".
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 3u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(HostRead(root_ / "data.bin"), "012");

  EXPECT_FALSE(ReadFile(h, buffer, 1, &n, nullptr));  // closed
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// The threads share one handle and so one file position: writing and moving on must be a single
// step, or lines would overwrite or split each other.
TEST_F(DeviceFiles, LinesFromSeveralThreadsStayWhole) {
  HANDLE log = CreateFile(u"\\Kestrin.log", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([log, t] {
      // 100 equal letters and a newline, a different letter for each thread, so any mixing shows
      // inside a line.
      std::string line = std::string(100, char('a' + t)) + "\n";
      for (int i = 0; i < kLines; ++i)
        WriteFile(log, line.data(), DWORD(line.size()), nullptr, nullptr);
    });
  }
  // Every writer must be done before the handle they share is closed.
  for (std::thread& thread : threads) thread.join();
  CloseHandle(log);
  std::istringstream text(HostRead(root_ / "Kestrin.log"));
  int count = 0;
  // Each line must be its own first letter 100 times. An empty line fails too, as line[0] is then
  // the terminator and the expected text is still 100 long.
  for (std::string line; std::getline(text, line); ++count)
    ASSERT_EQ(line, std::string(100, line[0]));
  // Whole lines alone would not show that some were overwritten, so all 4 * 200 = 800 must be
  // there.
  EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(DeviceFiles, AccessIsChecked) {
  HostWrite(root_ / "a.txt", "abc");
  HANDLE reader = CreateFile(u"\\a.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // The refusal must also leave the handle open, as the CloseHandle after it has to succeed.
  EXPECT_FALSE(FindClose(reader));  // not a search
  EXPECT_TRUE(CloseHandle(reader));
  // The root exists but is a folder, and CreateFile opens only files here, so the error is access
  // denied and not "not found".
  EXPECT_EQ(CreateFile(u"\\", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // 9 is none of the five dispositions; that is reported even though the file exists.
  EXPECT_EQ(CreateFile(u"\\a.txt", GENERIC_READ, 0, nullptr, 9, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(DeviceFiles, Dispositions) {
  struct Case {
    DWORD disposition;
    bool exists_before;
    bool opens;
    // Checked on success too: CREATE_ALWAYS and OPEN_ALWAYS open an existing file and still report
    // ERROR_ALREADY_EXISTS, which is how a caller learns that it was there.
    DWORD error;
    std::string content_after;  // of a file that held "old", after writing nothing
  };
  const Case cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<none>"},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<none>"},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "disposition " << c.disposition << " exists " << c.exists_before);
    fs::remove(root_ / "f.txt");
    if (c.exists_before) HostWrite(root_ / "f.txt", "old");
    // A value no case expects, so a successful open has to set the error to ERROR_SUCCESS itself
    // rather than leave the old one.
    SetLastError(12345);
    // Nothing is written through the handle, so any change in the content comes from the open
    // alone.
    HANDLE h = CreateFile(u"\\f.txt", GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(fs::exists(root_ / "f.txt") ? HostRead(root_ / "f.txt") : "<none>", c.content_after);
  }
}

TEST_F(DeviceFiles, LookupIgnoresCaseAndNewNamesKeepTheirCase) {
  HostWrite(root_ / "Program Files" / "Varnel" / "gfx" / "TopBar.png", "png");
  EXPECT_EQ(DeviceRead(u"\\PROGRAM FILES\\varnel\\GFX\\topbar.PNG"), "png");
  EXPECT_EQ(DeviceRead(u"/Program Files/Varnel/gfx/TopBar.png"), "png");
  EXPECT_EQ(DeviceRead(u"Program Files\\Varnel\\gfx\\\\TopBar.png"), "png");  // no current folder

  // The folders exist under other spellings and are reused, while the new file's name is stored
  // exactly as given.
  ASSERT_TRUE(DeviceWrite(u"\\program files\\VARNEL\\Gfx\\New.TXT", "new"));
  EXPECT_EQ(HostRead(root_ / "Program Files" / "Varnel" / "gfx" / "New.TXT"), "new");
  // Writing under another spelling replaces the content but not the name: the host still has
  // New.TXT.
  ASSERT_TRUE(DeviceWrite(u"\\program files\\varnel\\gfx\\new.txt", "again"));  // same file
  EXPECT_EQ(HostRead(root_ / "Program Files" / "Varnel" / "gfx" / "New.TXT"), "again");
  // Holds on a host that tells case apart: no second folder was made beside "Program Files".
  EXPECT_FALSE(fs::exists(root_ / "program files"));

  // Two host names that differ only in case, which needs a host file system that tells case apart.
  HostWrite(root_ / "dup.txt", "lower");
  HostWrite(root_ / "DUP.txt", "upper");
  EXPECT_EQ(DeviceRead(u"\\dup.txt"), "lower");  // the exact name first
  // "Dup.TXT" matches neither exactly. Capitals sort before small letters, so "DUP.txt" is the
  // smaller name and wins whatever order the host lists them in.
  EXPECT_EQ(DeviceRead(u"\\Dup.TXT"), "upper");  // else the smallest host name, every time

  std::string host;
  ASSERT_TRUE(
      device_fs::ToHostPath(u"\\PROGRAM FILES\\Varnel\\.\\gfx\\..\\gfx\\topbar.png", &host, false));
  // The host path comes back in the real spelling with "." and ".." folded. The expected side is
  // made canonical because the temporary folder may itself lie behind a link.
  EXPECT_EQ(fs::path(host),
            fs::canonical(root_ / "Program Files" / "Varnel" / "gfx" / "TopBar.png"));
  // A missing last part is "file not found"; a missing folder on the way, or a file used as a
  // folder, is "path not found", even with true as the last argument.
  EXPECT_FALSE(device_fs::ToHostPath(u"\\Program Files\\Varnel\\nothing.png", &host, false));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(device_fs::ToHostPath(u"\\Program Files\\Nothing\\x.png", &host, true));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(device_fs::ToHostPath(u"\\Program Files\\Varnel\\gfx\\TopBar.png\\x", &host, true));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(device_fs::ToHostPath(u"\\a|b.txt", &host, true));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
}

TEST_F(DeviceFiles, PathsCannotLeaveTheRoot) {
  HostWrite(base_ / "outside" / "secret.txt", "secret");
  HostWrite(base_ / "device" / "registry.db", "db");
  std::string host;
  // The paths climb out at once, as a bare "..", with either slash, and after going down first:
  // gfx, back to the root, then above it.
  for (const WCHAR* path : {u"\\..\\outside\\secret.txt", u"\\..\\registry.db", u"..",
                            u"\\gfx\\..\\..\\registry.db", u"/../../outside/secret.txt"}) {
    SCOPED_TRACE(utf::ToUtf8(path));
    EXPECT_FALSE(device_fs::ToHostPath(path, &host, true));
    // gfx does not exist, yet its path gives access denied and not "path not found", so climbing
    // above the root is what decides.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(DeviceWrite(path, "x"));
  }
  EXPECT_EQ(HostRead(base_ / "outside" / "secret.txt"), "secret");
  // ".." that stays inside is fine.
  ASSERT_TRUE(DeviceWrite(u"\\a\\..\\inside.txt", "in"));
  // There is no folder "a", so "a\.." was folded by name without being looked up on the host.
  EXPECT_EQ(HostRead(root_ / "inside.txt"), "in");
}

TEST_F(DeviceFiles, LinksOutOfTheRootAreRefused) {
  HostWrite(base_ / "outside" / "secret.txt", "secret");
  HostWrite(root_ / "real" / "inner.txt", "inner");
  fs::create_directory_symlink(base_ / "outside", root_ / "out");
  fs::create_symlink(base_ / "outside" / "secret.txt", root_ / "secret.txt");
  // The target is missing, so writing through this link would create a file outside the root.
  fs::create_symlink(base_ / "outside" / "missing.txt", root_ / "dangling.txt");
  fs::create_symlink(root_ / "real" / "inner.txt", root_ / "inner-link.txt");

  std::string host;
  // Covers a linked folder, the same folder in other case with a new name under it, a linked file
  // and the dangling link.
  for (const WCHAR* path :
       {u"\\out\\secret.txt", u"\\OUT\\new.txt", u"\\secret.txt", u"\\dangling.txt"}) {
    SCOPED_TRACE(utf::ToUtf8(path));
    EXPECT_FALSE(device_fs::ToHostPath(path, &host, true));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeviceWrite(path, "x"));
  }
  // The refused writes must not have created anything on the other side of the links either.
  EXPECT_FALSE(fs::exists(base_ / "outside" / "new.txt"));
  EXPECT_FALSE(fs::exists(base_ / "outside" / "missing.txt"));
  EXPECT_EQ(HostRead(base_ / "outside" / "secret.txt"), "secret");

  EXPECT_EQ(DeviceRead(u"\\inner-link.txt"), "inner");  // a link that stays inside works
  // The three links that lead outside are left out of the listing, though they lie in this folder.
  EXPECT_EQ(Find(u"\\*"), (std::set<std::string>{"inner-link.txt", "real"}));
  EXPECT_TRUE(DeleteFile(u"\\inner-link.txt"));  // removes the link, not its target
  EXPECT_TRUE(fs::exists(root_ / "real" / "inner.txt"));
}

TEST_F(DeviceFiles, MoveFileNeverReplaces) {
  HostWrite(root_ / "log" / "varnel.log", "current");
  HostWrite(root_ / "log" / "varnel.log.1", "older");
  // Both names exist, so the move must fail and leave both contents as they were.
  EXPECT_FALSE(MoveFile(u"\\log\\varnel.log", u"\\log\\varnel.log.1"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(MoveFile(u"\\log\\varnel.log", u"\\LOG\\VARNEL.LOG.1"));  // a target in other case
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(HostRead(root_ / "log" / "varnel.log"), "current");
  EXPECT_EQ(HostRead(root_ / "log" / "varnel.log.1"), "older");

  // The rotation's order: delete the target, then move.
  EXPECT_TRUE(DeleteFile(u"\\log\\varnel.log.1"));
  EXPECT_TRUE(MoveFile(u"\\log\\varnel.log", u"\\log\\varnel.log.1"));
  EXPECT_EQ(HostRead(root_ / "log" / "varnel.log.1"), "current");
  EXPECT_FALSE(fs::exists(root_ / "log" / "varnel.log"));

  // Ignoring case, the target name finds the source itself; that must not count as a file in the
  // way.
  EXPECT_TRUE(MoveFile(u"\\log\\varnel.log.1", u"\\log\\Varnel.LOG.1"));  // change of case only
  EXPECT_EQ(HostRead(root_ / "log" / "Varnel.LOG.1"), "current");
  EXPECT_TRUE(MoveFile(u"\\log", u"\\logs"));  // folders move too
  EXPECT_TRUE(fs::exists(root_ / "logs" / "Varnel.LOG.1"));

  // A missing source is "file not found", a missing folder for the target "path not found".
  EXPECT_FALSE(MoveFile(u"\\nothing", u"\\x"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFile(u"\\logs\\Varnel.LOG.1", u"\\none\\x"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(DeviceFiles, CopyFileHonoursFailIfExists) {
  HostWrite(root_ / "a.txt", "source");
  HostWrite(root_ / "b.txt", "target");
  EXPECT_FALSE(CopyFile(u"\\a.txt", u"\\B.TXT", TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
  EXPECT_EQ(HostRead(root_ / "b.txt"), "target");
  // The copy goes into the existing file under its host name, b.txt; the final listing shows that
  // no B.TXT was made.
  EXPECT_TRUE(CopyFile(u"\\a.txt", u"\\B.TXT", FALSE));
  EXPECT_EQ(HostRead(root_ / "b.txt"), "source");
  EXPECT_TRUE(CopyFile(u"\\A.TXT", u"\\c.txt", TRUE));
  EXPECT_EQ(HostRead(root_ / "c.txt"), "source");
  // Copying a file onto itself has to be refused before the target is emptied, or the source would
  // be lost.
  EXPECT_FALSE(CopyFile(u"\\a.txt", u"\\a.txt", FALSE));
  EXPECT_EQ(HostRead(root_ / "a.txt"), "source");
  EXPECT_FALSE(CopyFile(u"\\missing.txt", u"\\d.txt", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(root_)) left.insert(e.path().filename().string());
  // The listing also shows that the failed copy from missing.txt left no d.txt.
  EXPECT_EQ(left, (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));  // no half-done copies
}

TEST_F(DeviceFiles, FindPatterns) {
  for (const char* name : {"a.png", "B.PNG", "c.jpg", "noext", "name1.txt", "Name2.txt", "x.pngx"})
    HostWrite(root_ / "dir" / name, "12345");
  // A folder among the files, to show that searches list folders as well.
  fs::create_directory(root_ / "dir" / "sub");
  using Names = std::set<std::string>;
  struct Case {
    const WCHAR* pattern;
    Names expected;
  };
  // "*.*" also matches names without a dot, and "noext.*" matches "noext". A pattern must cover
  // the whole name, so "*.png" leaves out x.pngx. The errors tell no match (2), a missing folder
  // (3) and a path above the root (5) apart.
  const Case cases[] = {
      {u"\\dir\\*.*",
       {"a.png", "B.PNG", "c.jpg", "noext", "name1.txt", "Name2.txt", "x.pngx", "sub"}},
      {u"\\dir\\*",
       {"a.png", "B.PNG", "c.jpg", "noext", "name1.txt", "Name2.txt", "x.pngx", "sub"}},
      {u"\\DIR\\*.png", {"a.png", "B.PNG"}},
      {u"\\dir\\*.PNG", {"a.png", "B.PNG"}},
      {u"\\dir\\name*", {"name1.txt", "Name2.txt"}},
      {u"\\dir\\?.png", {"a.png", "B.PNG"}},
      {u"\\dir\\noext.*", {"noext"}},
      {u"/dir/*.j*g", {"c.jpg"}},
      {u"\\dir\\sub", {"sub"}},      // a folder's own entry
      {u"\\dir\\A.PNG", {"a.png"}},  // the name as the host has it
      {u"\\dir\\zzz*", {"<error 2>"}},
      {u"\\dir\\missing.png", {"<error 2>"}},
      {u"\\nodir\\*.*", {"<error 3>"}},
      {u"\\dir\\", {"<error 2>"}},
      {u"\\..\\*.*", {"<error 5>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.pattern), c.expected) << utf::ToUtf8(c.pattern);
}

TEST_F(DeviceFiles, FindDataAndAttributes) {
  HostWrite(root_ / "dir" / "five.bin", "12345");
  fs::create_directory(root_ / "dir" / "sub");
  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile(u"\\dir\\five.bin", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  // A name without wildcards gives one entry, so the next step already runs out.
  EXPECT_FALSE(FindNextFile(h, &data));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(CloseHandle(h));  // a search closes like any handle

  EXPECT_EQ(GetFileAttributes(u"\\dir\\sub"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes(u"\\"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes(u"\\dir\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributes(u"\\none\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

  // The folder bit is not passed in and yet stays set: it comes from what the entry is, not from
  // the caller.
  ASSERT_TRUE(SetFileAttributes(u"\\dir\\sub", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributes(u"\\DIR\\SUB"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  h = FindFirstFile(u"\\dir\\s*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  FindClose(h);

  // Read-only blocks opening for writing and deleting, but not reading, as the lines below check
  // in turn.
  ASSERT_TRUE(
      SetFileAttributes(u"\\dir\\five.bin", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributes(u"\\dir\\five.bin"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(DeviceWrite(u"\\dir\\five.bin", "x", OPEN_EXISTING));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFile(u"\\dir\\five.bin"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(DeviceRead(u"\\dir\\five.bin"), "12345");
  // NORMAL clears the earlier bits, and the file can then be deleted.
  ASSERT_TRUE(SetFileAttributes(u"\\dir\\five.bin", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributes(u"\\dir\\five.bin"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFile(u"\\dir\\five.bin"));
  EXPECT_FALSE(DeleteFile(u"\\dir\\five.bin"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // DeleteFile does not remove folders, not even an empty one; that is RemoveDirectory's work.
  EXPECT_FALSE(DeleteFile(u"\\dir\\sub"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

  ASSERT_TRUE(DeviceWrite(u"\\hidden.txt", "h", CREATE_NEW));
  // Attributes given at creation are kept and can be read back after the handle is closed.
  HANDLE created = CreateFile(u"\\flagged.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  CloseHandle(created);
  EXPECT_EQ(GetFileAttributes(u"\\flagged.txt"), FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(DeviceFiles, Directories) {
  EXPECT_TRUE(CreateDirectory(u"\\My Documents", nullptr));
  EXPECT_TRUE(fs::is_directory(root_ / "My Documents"));
  // Names are compared without case here too, so this folder already exists.
  EXPECT_FALSE(CreateDirectory(u"\\my documents", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // Creates one level only: a missing parent is an error and is not made along the way.
  EXPECT_FALSE(CreateDirectory(u"\\none\\sub", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(CreateDirectory(u"\\", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));

  ASSERT_TRUE(DeviceWrite(u"\\My Documents\\a.txt", "a"));
  // A folder must be emptied first; nothing in it is deleted on the caller's behalf.
  EXPECT_FALSE(RemoveDirectory(u"\\My Documents"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
  // A file is refused with an error of its own, which tells it from a missing path.
  EXPECT_FALSE(RemoveDirectory(u"\\My Documents\\a.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  // The root is refused for being the root, before the question whether it is empty.
  EXPECT_FALSE(RemoveDirectory(u"\\"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(DeleteFile(u"\\My Documents\\a.txt"));
  EXPECT_TRUE(RemoveDirectory(u"\\MY DOCUMENTS"));
  EXPECT_FALSE(fs::exists(root_ / "My Documents"));
}

TEST_F(DeviceFiles, FileTimes) {
  HANDLE h = CreateFile(u"\\t.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const FILETIME written{0x12345670u, 0x01DB0000u};  // a moment in 2024, in 100 ns
  // The null pointers leave the creation and access times alone.
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  FILETIME creation{}, access{}, last_write{};
  EXPECT_TRUE(GetFileTime(h, &creation, &access, &last_write));
  // Both halves must match exactly. The value has a fraction of a second in it, so a time rounded
  // to whole seconds would fail.
  EXPECT_EQ(last_write.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(last_write.dwHighDateTime, written.dwHighDateTime);
  EXPECT_NE(creation.dwHighDateTime, 0u);
  CloseHandle(h);
  WIN32_FIND_DATA data;
  // Looked up again by name after closing, so the time must be stored with the file and not just
  // with the handle.
  h = FindFirstFile(u"\\T.BIN", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);
  FindClose(h);
}

TEST_F(DeviceFiles, WideStdioReadsUtf16Lines) {
  // Starts with a byte order mark, mixes both line endings and has no newline at the end.
  std::u16string text = u"\uFEFFs_Owner=Owner:\r\nlone\nlast";
  // Writes the code units as raw bytes plus one more, so the file ends in half a unit, which must
  // not turn up in the last line.
  HostWrite(root_ / "lang.ini",
            std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2) + "\x01");
  FILE* file = _wfopen(u"\\LANG.INI", u"rb");
  ASSERT_NE(file, nullptr);
  WCHAR line[260];
  std::vector<std::u16string> lines;
  while (fgetws(line, 260, file)) lines.push_back(line);
  // The byte order mark, "\r" and "\n" all stay in the lines; nothing is translated or stripped.
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"\uFEFFs_Owner=Owner:\r\n", u"lone\n", u"last"}));
  // The stream is an ordinary FILE, so fseek moves where fgetws reads next.
  std::fseek(file, 0, SEEK_SET);
  // A count of 4 leaves room for 3 units and the terminator: the mark, 's' and '_'.
  ASSERT_NE(fgetws(line, 4, file), nullptr);  // cut to count - 1 units
  EXPECT_EQ(std::u16string(line), u"\uFEFFs_");
  std::fclose(file);
  EXPECT_EQ(_wfopen(u"\\none.ini", u"rb"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  FILE* created = _wfopen(u"\\new.bin", u"wb");
  ASSERT_NE(created, nullptr);
  std::fclose(created);
  EXPECT_TRUE(fs::exists(root_ / "new.bin"));
}

// A FIFO (no writer, no reader) in place of a file: every way of opening or copying it fails at
// once with access denied instead of waiting for the other end; a plain file still opens.
TEST_F(DeviceFiles, OnlyRegularFilesOpen) {
  // Opening a FIFO normally waits for its other end, so a call that did not check the file's type
  // first could hang this test.
  ASSERT_EQ(mkfifo((root_ / "lang.ini").c_str(), 0600), 0);
  HostWrite(root_ / "plain.ini", "x");
  // Three accesses with three dispositions, nine opens in all; creating or emptying is refused
  // like plain opening.
  const DWORD accesses[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  for (DWORD access : accesses) {
    for (DWORD disposition : {DWORD(OPEN_EXISTING), DWORD(OPEN_ALWAYS), DWORD(CREATE_ALWAYS)}) {
      SCOPED_TRACE(std::to_string(access) + " " + std::to_string(disposition));
      EXPECT_EQ(CreateFile(u"\\lang.ini", access, 0, nullptr, disposition, 0, nullptr),
                INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
  }
  for (const WCHAR* mode : {u"rb", u"r+b", u"wb", u"ab"}) {
    EXPECT_EQ(_wfopen(u"\\lang.ini", mode), nullptr) << utf::ToUtf8(mode);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  }
  EXPECT_FALSE(CopyFile(u"\\lang.ini", u"\\copy.ini", TRUE));
  // The source is refused before the target is created.
  EXPECT_FALSE(fs::exists(root_ / "copy.ini"));
  EXPECT_EQ(DeviceRead(u"\\plain.ini"), "x");
  // "ab" appends, so "y" lands after the "x" already there.
  FILE* plain = _wfopen(u"\\plain.ini", u"ab");
  ASSERT_NE(plain, nullptr);
  EXPECT_GE(std::fputs("y", plain), 0);
  std::fclose(plain);
  EXPECT_EQ(HostRead(root_ / "plain.ini"), "xy");
}

TEST_F(DeviceFiles, FreeSpace) {
  STORE_INFORMATION store{};
  ASSERT_TRUE(GetStoreInformation(&store));
  EXPECT_GT(store.dwStoreSize, 0u);
  EXPECT_LE(store.dwFreeSize, store.dwStoreSize);
  // The sizes are held to what a signed 32-bit number can show, however large the host's disk is.
  EXPECT_LE(store.dwStoreSize, 0x7FFFFFFFu);
  ULARGE_INTEGER free_bytes, total, total_free;
  ASSERT_TRUE(GetDiskFreeSpaceEx(u"\\", &free_bytes, &total, &total_free));
  EXPECT_GT(total.QuadPart, 0u);
  // What the caller may use can be less than all that is free, but never more.
  EXPECT_LE(free_bytes.QuadPart, total_free.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceEx(u"\\none", &free_bytes, nullptr, nullptr));
}

// A write that would make the files take more than the store holds fails as on a full store.
TEST_F(DeviceFiles, AWriteBeyondTheStoreFailsAsOnAFullStore) {
  ASSERT_TRUE(DeviceWrite(u"\\a.bin", std::string(1000, 'a')));
  // 1000 bytes are already used, so a store of 1500 has room for 500 more. The file is written in
  // mid-test and takes effect without a restart.
  HostWrite(base_ / "device" / "storage", "1500\n");
  HANDLE h = CreateFile(u"\\b.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string bytes(400, 'b');
  DWORD written = 0;
  // 1000 + 400 = 1400 fits; the next 400 would make 1800, over the 1500.
  EXPECT_TRUE(WriteFile(h, bytes.data(), 400, &written, nullptr));
  EXPECT_FALSE(WriteFile(h, bytes.data(), 400, &written, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
  // 100 bytes were still free, but the write is all or nothing, and the count is set back from the
  // 400 of the write before.
  EXPECT_EQ(written, 0u);
  // Writing over what the file already holds takes no room.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  // Back at the start, the same 400 bytes are overwritten and the file stays 400 long, so the
  // store's total does not grow.
  EXPECT_TRUE(WriteFile(h, bytes.data(), 400, &written, nullptr));
  CloseHandle(h);
  // Without this file the limit is gone: 4000 more bytes would never have fitted into 1500.
  fs::remove(base_ / "device" / "storage");
  ASSERT_TRUE(DeviceWrite(u"\\c.bin", std::string(4000, 'c'))) << "the host's disk again";
}

// `phone storage` sizes the device's store: what the files under root take is no longer free.
TEST_F(DeviceFiles, AStoreOfAGivenSizeCountsTheFilesOnIt) {
  HostWrite(base_ / "device" / "storage", "10000\n");
  HostWrite(root_ / "a" / "b.bin", std::string(3000, 'x'));
  HostWrite(root_ / "c.bin", std::string(1000, 'y'));
  STORE_INFORMATION store{};
  ASSERT_TRUE(GetStoreInformation(&store));
  EXPECT_EQ(store.dwStoreSize, 10000u);
  // 10000 - (3000 + 1000) = 6000, so the file in the subfolder counts as well.
  EXPECT_EQ(store.dwFreeSize, 6000u);
  HostWrite(root_ / "d.bin", std::string(7000, 'z'));
  ASSERT_TRUE(GetStoreInformation(&store));
  // The files now take 11000 of 10000. The field is unsigned, so a plain subtraction would wrap to
  // about four billion instead of stopping at 0.
  EXPECT_EQ(store.dwFreeSize, 0u) << "a full store has nothing free, not less";
}

// Does without the fixture, since it needs a device folder that is not there, and so sets and
// clears the variable itself.
TEST(DeviceFilesWithoutDevice, MissingRootIsPathNotFound) {
  setenv("VARNEL_DEVICE", "/nonexistent-varnel-device", 1);
  EXPECT_EQ(GetFileAttributes(u"\\x"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // HostRoot builds the path from the variable without checking that the folder exists.
  EXPECT_EQ(device_fs::HostRoot(), "/nonexistent-varnel-device/root");
  unsetenv("VARNEL_DEVICE");
  // The variable is read again on each call; without it the root is "device/root", relative to the
  // current folder.
  EXPECT_EQ(device_fs::HostRoot(), "device/root");
}

}  // namespace
