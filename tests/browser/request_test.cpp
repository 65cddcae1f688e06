// Requests of the settings program resolved to a browse mode, folders and a file type; the paths
// the browser refuses.
#include "browser/browsing.h"
#include "browser/lists.h"
#include "browser/request.h"
#include "platform/base/utf.h"
#include "tests/browser/program_fixture.h"

namespace browser_test {
namespace {

class RequestTest : public BrowserTest {
 protected:
  // Hides the base class's function of the same name, so it calls that first: the copies below
  // need the booted device. "x.WAV" and the "More" subfolder serve the suffix and nesting checks.
  static void SetUpTestSuite() {
    BrowserTest::SetUpTestSuite();
    CopyContent("My Pictures/Holiday/beach 01.jpg", u"\\Test\\Req\\Pics\\a.jpg");
    CopyContent("Sounds/chime.wav", u"\\Test\\Req\\Sounds\\x.WAV");
    CopyContent("Sounds/bell.wav", u"\\Test\\Req\\Sounds\\More\\y.wav");
    CopyContent("Sounds/bell.wav", u"\\Sounds2\\s.wav");
    CopyContent("Sounds/chime.wav", u"\\Sounds2\\Sub\\t.wav");
    MakeDeviceFolder(u"\\Sounds2\\Folder.wav");  // a folder is never a sound
    MakeDeviceFolder(u"\\Test\\Req\\Hidden");
    // The folder exists but is hidden, and a request for it is expected to fall back to the root.
    SetFileAttributesW(u"\\Test\\Req\\Hidden", FILE_ATTRIBUTE_HIDDEN);
  }
};

// The request number also picks the value's name in the test's table. listFolder is checked
// against both ListFolder and ListHome, and selected stays empty for the grid.
struct Case {
  WPARAM request;
  const char16_t* value;  // null: the value deleted
  BrowseMode mode;
  const char16_t* browseFolder;
  const char16_t* listFolder;
  const char16_t* selected;
};

// The rows fix how a value becomes folders. An existing file gives its parent:
// "\Test\Req\Pics\a.jpg" browses "\Test\Req\Pics" and lists "\Test\Req". A value that is no
// existing file loses its last character, whatever that is, so "Pics\", "PicsZ" and "Pics " end
// alike. If no visible folder results, as with "missing.jpg", both become the root. A deleted
// value or a refused path gives the request's default instead, and request 6 gives its default
// even with a value naming a real file.
TEST_F(RequestTest, EachRequestResolvesItsValueOrItsDefault) {
  const Case cases[] = {
      {0, nullptr, BrowseMode::Grid, u"\\Program Files\\Varnel\\gfx", u"\\Program Files\\Varnel",
       u""},
      {0, u"\\Test\\Req\\Pics\\a.jpg", BrowseMode::Grid, u"\\Test\\Req\\Pics", u"\\Test\\Req", u""},
      {0, u"\\Test\\Req\\Pics\\missing.jpg", BrowseMode::Grid, u"\\", u"\\", u""},
      {1, u"\\Test\\Req\\Pics\\", BrowseMode::Grid, u"\\Test\\Req\\Pics", u"\\Test\\Req", u""},
      {0, u"\\Test\\Req\\PicsZ", BrowseMode::Grid, u"\\Test\\Req\\Pics", u"\\Test\\Req", u""},
      {0, u"\\Test\\Req\\Pics ", BrowseMode::Grid, u"\\Test\\Req\\Pics", u"\\Test\\Req", u""},
      {7, u"\\Test\\Req\\Hidden\\", BrowseMode::Grid, u"\\", u"\\", u""},
      {2, u"", BrowseMode::FileList, u"\\Program Files\\Varnel", u"\\Program Files",
       u"\\Program Files\\Varnel\\*.wav"},
      {2, u"\\Sounds2\\s.wav", BrowseMode::FileList, u"\\Sounds2", u"\\", u"\\Sounds2\\s.wav"},
      {3, u"\\Test\\Req\\Sounds\\x.WAV", BrowseMode::FileList, u"\\Test\\Req\\Sounds",
       u"\\Test\\Req", u"\\Test\\Req\\Sounds\\x.WAV"},
      {7, u"\\Nowhere\\*.wav", BrowseMode::FileList, u"\\", u"\\", u"\\Nowhere\\*.wav"},
      {4, nullptr, BrowseMode::FileList, u"\\Program Files\\Varnel", u"\\Program Files",
       u"\\Program Files\\Varnel\\*.varnel"},
      {5, nullptr, BrowseMode::FileList, u"\\Program Files", u"\\", u"\\Program Files\\*.exe"},
      {6, u"\\Test\\Req\\Pics\\a.jpg", BrowseMode::FileList, u"\\Program Files", u"\\",
       u"\\Program Files\\*.exe"},
      // Paths from outside that would leave the device's storage give the default.
      {0, u"\\Test\\..\\Windows\\x.jpg", BrowseMode::Grid, u"\\Program Files\\Varnel\\gfx",
       u"\\Program Files\\Varnel", u""},
      {0, u"C:\\x.jpg", BrowseMode::Grid, u"\\Program Files\\Varnel\\gfx",
       u"\\Program Files\\Varnel", u""},
      {0, u"\\\\server\\share\\x.jpg", BrowseMode::Grid, u"\\Program Files\\Varnel\\gfx",
       u"\\Program Files\\Varnel", u""},
  };
  // Indexed by request number, 0 to 7, so the order matters.
  const char16_t* names[] = {u"Wallpaper", u"WallpaperL",   u"LockSound",        u"UnlockSound",
                             u"LoadTheme", u"UnlockRunEXE", u"TempExceptionEXE", u"RemindSound"};
  for (const Case& c : cases) {
    const char16_t* name = names[c.request];
    // Each row sets or deletes its value first, because earlier rows leave theirs in the same
    // registry key.
    if (c.value) {
      WriteSetting(name, c.value);
    } else {
      DeleteSetting(name);
    }
    AskFor(c.request);
    // Labels each failure with the request and its value, as the rows share the same checks.
    const std::string what =
        std::to_string(c.request) + " " + utf::ToUtf8(c.value ? c.value : u"(none)");
    EXPECT_EQ(Browser.Mode, c.mode) << what;
    EXPECT_EQ(std::u16string(Request.BrowseFolder), c.browseFolder) << what;
    EXPECT_EQ(std::u16string(Request.ListFolder), c.listFolder) << what;
    EXPECT_EQ(std::u16string(Request.ListHome), c.listFolder) << what;
    EXPECT_EQ(std::u16string(Request.SelectedFile), c.selected) << what;
    EXPECT_EQ(Browser.ListBrowsing, c.mode == BrowseMode::FileList) << what;
  }
}

// The exception and program requests both look for .exe files, so the suffix alone cannot separate
// them. Asking for one after the other also shows that the earlier flag is cleared.
TEST_F(RequestTest, TheTypeFlagsFollowTheSuffixInEitherCase) {
  WriteSetting(u"LoadTheme", u"\\Test\\Themes\\Night.VARNEL");
  AskFor(REQUEST_THEME);
  EXPECT_TRUE(Request.ThemeRequest);
  AskFor(REQUEST_EXCEPTION);
  EXPECT_TRUE(Request.ExceptionRequest);
  EXPECT_FALSE(Request.ProgramRequest);
  WriteSetting(u"UnlockRunEXE", u"\\Test\\Tools\\Run.EXE");
  AskFor(REQUEST_UNLOCK_PROGRAM);
  EXPECT_TRUE(Request.ProgramRequest);
  EXPECT_FALSE(Request.ExceptionRequest);
}

TEST_F(RequestTest, ANumberAboveSevenKeepsTheListFolder) {
  WriteSetting(u"Wallpaper", u"\\Test\\Req\\Pics\\a.jpg");
  AskFor(REQUEST_WALLPAPER);
  // The first request left "\Test\Req\Pics" as the browse folder and "\Test\Req" as the list
  // folder. Number 8 names no setting, so the old list folder becomes the browse folder and its
  // parent "\Test" the new list folder.
  AskFor(8);
  EXPECT_EQ(std::u16string(Request.RequestPath), u"");
  EXPECT_EQ(std::u16string(Request.BrowseFolder), u"\\Test\\Req");
  EXPECT_EQ(std::u16string(Request.ListFolder), u"\\Test");
}

// The whole list is compared, so order and absence count too: "Folder.wav" must not appear, and
// the second request must leave nothing of the first.
TEST_F(RequestTest, TheFileListHoldsEverySoundUnderTheFolderGroupedByFolder) {
  WriteSetting(u"LockSound", u"\\Sounds2\\s.wav");
  AskFor(REQUEST_LOCK_SOUND);
  const std::vector<std::u16string> expected = {u"\\Sounds2\\s.wav", u"\\Sounds2\\Sub\\t.wav"};
  EXPECT_EQ(Lists.TypedFiles, expected);
  WriteSetting(u"LockSound", u"\\Test\\Req\\Sounds\\x.WAV");
  AskFor(REQUEST_LOCK_SOUND);
  // A folder's own files come before those of its subfolders, even though "More" sorts ahead of
  // "x.WAV".
  const std::vector<std::u16string> nested = {u"\\Test\\Req\\Sounds\\x.WAV",
                                              u"\\Test\\Req\\Sounds\\More\\y.wav"};
  EXPECT_EQ(Lists.TypedFiles, nested);
}

// A plain TEST with no device behind it: the check judges the text alone, and none of these files
// need exist.
TEST(DevicePaths, OnlyPathsRootedInTheDevicesStorage) {
  struct Path {
    const char16_t* path;
    bool allowed;
  };
  // A path must start with exactly one backslash, which rules out relative, drive and network
  // forms. ".." is refused as a whole path component, after either kind of slash, but allowed
  // inside a name such as "x..y".
  const Path paths[] = {
      {u"\\My Documents\\a.jpg", true},
      {u"\\", true},
      {u"\\x..y\\a.jpg", true},
      {u"\\a\\..\\b", false},
      {u"\\..", false},
      {u"\\a/../b", false},
      {u"a.jpg", false},
      {u"C:\\a.jpg", false},
      {u"\\\\host\\a", false},
      {u"", false},
  };
  for (const Path& p : paths) EXPECT_EQ(IsDevicePath(p.path), p.allowed) << utf::ToUtf8(p.path);
}

}  // namespace
}  // namespace browser_test
