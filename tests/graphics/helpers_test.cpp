/*
 * Checks the small helpers around the screen: turning keys and points between orientations, file
 * name and existence tests, trimming, the DPI shift and the owner line. Most are tables of inputs
 * and expected results fed to plain functions. The exceptions use the shared fixture: the
 * existence test writes a device file, the angle test sets the fake display orientation, and the
 * last test draws a real picture to see it released.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/helpers.h"
#include "common/langfile.h"
#include "graphics/owner_info.h"
#include "graphics/resolution.h"
#include "graphics/screen.h"
#include "platform/base/strings.h"
#include "platform/base/utf.h"
#include "tests/graphics/common_fixture.h"

using namespace common_test;

namespace {

// The Win32 arrow key codes run clockwise from left, so a quarter turn moves each key one place
// along and the last wraps to the first.
constexpr UINT L = 0x25, U = 0x26, R = 0x27, D = 0x28;

TEST(Orientation, KeysAndPointsTurnByTheRelativeRotation) {
  const int W = 480, H = 800;
  struct Case {
    BYTE display, drawn;
    UINT left, up, right, down;
    POINT point;  // where (10, 20) goes
  };
  // What counts is drawn minus display. From 0 to 1 the point (10, 20) goes to (480 - 1 - 20, 10)
  // = (459, 10). Display 4 (270 degrees) drawn for 0 is -270, the same as 90, so its row equals
  // that one.
  const Case cases[] = {
      {0, 0, L, U, R, D, {10, 20}},
      {1, 1, L, U, R, D, {10, 20}},
      {0, 1, U, R, D, L, {W - 1 - 20, 10}},
      {0, 2, R, D, L, U, {W - 1 - 10, H - 1 - 20}},
      {1, 0, D, L, U, R, {20, H - 1 - 10}},  // the display turned by 90, drawn for 0
      {4, 0, U, R, D, L, {W - 1 - 20, 10}},
      {3, 0, L, U, R, D, {10, 20}},  // unknown codes change nothing
      {0, 8, L, U, R, D, {10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.display) << " -> " << int(c.drawn));
    EXPECT_EQ(MapKeyToOrientation(L, c.display, c.drawn), c.left);
    EXPECT_EQ(MapKeyToOrientation(U, c.display, c.drawn), c.up);
    EXPECT_EQ(MapKeyToOrientation(R, c.display, c.drawn), c.right);
    EXPECT_EQ(MapKeyToOrientation(D, c.display, c.drawn), c.down);
    // Keys other than the arrows, here Enter, pass through unturned.
    EXPECT_EQ(MapKeyToOrientation(0x0D, c.display, c.drawn), 0x0Du);
    const POINT p = MapPointToOrientation(10, 20, c.display, c.drawn, W, H);
    EXPECT_EQ(p.x, c.point.x);
    EXPECT_EQ(p.y, c.point.y);
  }
}

TEST(Orientation, EdgePointsStayOnTheScreen) {
  // The pen's points are in the display's orientation: a quarter turn exchanges the sides.
  const int W = 480, H = 800;
  for (BYTE drawn : {ROTATION_90, ROTATION_180, ROTATION_270}) {
    const bool quarter = drawn != ROTATION_180;
    const POINT last = quarter ? POINT{H - 1, W - 1} : POINT{W - 1, H - 1};
    // Opposite corners catch a missing - 1: for 90 degrees (0, 0) gives x = 479, where W - y alone
    // would give 480, just off the screen.
    for (POINT in : {POINT{0, 0}, last}) {
      const POINT p = MapPointToOrientation(in.x, in.y, ROTATION_0, drawn, W, H);
      EXPECT_TRUE(p.x >= 0 && p.x < W && p.y >= 0 && p.y < H)
          << int(drawn) << ": " << p.x << ", " << p.y;
    }
  }
}

TEST(Orientation, TheAngleIsTheDisplays) {
  g_displayOrientation = ROTATION_270;
  EXPECT_EQ(GetScreenAngle(false), ROTATION_270);
  // Put back because the orientation is global and would reach later tests.
  g_displayOrientation = ROTATION_0;
}

TEST(FileNames, ExtensionTests) {
  struct Case {
    LPCWSTR name;
    bool jpg, png;
  };
  const Case cases[] = {
      {u"a.jpg", true, false},  {u"A.JPG", true, false}, {u"a.jpeg", false, false},
      {u"x.PnG", false, true},  {u"png", false, false},  {u".png", false, true},
      {u"a_png", false, false}, {u"", false, false},     {nullptr, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsJpgFile(c.name), c.jpg) << utf::ToUtf8(c.name);
    EXPECT_EQ(IsPngFile(c.name), c.png) << utf::ToUtf8(c.name);
  }
}

TEST(FileNames, FilesAndFoldersExist) {
  WriteDeviceFile(u"\\exists\\file.txt", {'x'});
  EXPECT_TRUE(FileExists(u"\\exists\\file.txt"));
  // Device paths ignore case even though the file was laid down in lower case on the host.
  EXPECT_TRUE(FileExists(u"\\EXISTS\\FILE.TXT"));
  EXPECT_TRUE(FileExists(u"\\exists"));
  EXPECT_FALSE(FileExists(u"\\exists\\none.txt"));
  EXPECT_FALSE(FileExists(u""));
  EXPECT_FALSE(FileExists(nullptr));
}

TEST(Trim, LeadingAndTrailingWhiteSpace) {
  struct Case {
    std::u16string in, out;
  };
  const Case cases[] = {
      {u"  ab\t", u"ab"}, {u"   ", u""}, {u"", u""}, {u"\r\n\v\fa b\n", u"a b"}, {u"ab", u"ab"},
  };
  for (const Case& c : cases) {
    std::u16string buffer = c.in;
    // Trimming works in place and returns the buffer's start, so the text is moved down over
    // leading blanks. The result is read through c_str because the string object keeps its old
    // length.
    EXPECT_EQ(TrimWhitespace(buffer.data()), buffer.data());
    EXPECT_EQ(std::u16string(buffer.c_str()), c.out);
  }
  EXPECT_EQ(TrimWhitespace(nullptr), nullptr);
}

TEST(Resolution, ShiftByDpi) {
  EXPECT_EQ(ShiftForDpi(96), 0);
  EXPECT_EQ(ShiftForDpi(191), 0);
  EXPECT_EQ(ShiftForDpi(192), 1);
  // The shift doubles sizes at 192 DPI: 48 becomes 96. At 191 they are still unchanged.
  EXPECT_EQ(48 << ShiftForDpi(192), 96);
  EXPECT_EQ(InitResolutionShift(), 0);  // no device, no screen DC
  EXPECT_EQ(ResolutionShift, 0);
}

TEST(OwnerInfo, TextWithAndWithoutTelephone) {
  WCHAR text[kOwnerTextChars];
  FormatOwnerText(u"Ann", u"555", text);
  EXPECT_EQ(utf::ToUtf8(text), "Ann (555)");
  FormatOwnerText(u"Ann", u"", text);
  EXPECT_EQ(utf::ToUtf8(text), "Ann");
  // The longest name and telephone that fit their buffers. With " (", ")" and the terminator they
  // need kOwnerNameChars + kOwnerPhoneChars + 2 characters, which kOwnerTextChars must hold.
  const std::u16string longName(kOwnerNameChars - 1, u'n'), longPhone(kOwnerPhoneChars - 1, u'5');
  FormatOwnerText(longName.c_str(), longPhone.c_str(), text);
  EXPECT_EQ(std::u16string(text), longName + u" (" + longPhone + u")");
}

TEST(OwnerInfo, NoOwnerReleasesThePicture) {
  TestScreen display(240, 320);
  OwnerLine line;
  // The picture must exist beforehand, or the null pixels at the end would prove nothing.
  ASSERT_TRUE(line.picture.Fill(display.screen, 10, 10, 0, false, 0));
  UpdateOwnerInfo(display.screen, line, false, 12, false, 0);
  EXPECT_NE(line.picture.pixels, nullptr);                    // the setting is off: nothing changes
  UpdateOwnerInfo(display.screen, line, true, 12, false, 0);  // no device: no owner
  EXPECT_EQ(line.picture.pixels, nullptr);
  EXPECT_EQ(line.picture.width, 0);
}

}  // namespace
