// The contacts' pictures as the call screens load them: by number into a square, by oid into the
// screen's box, with the file-as name; a corrupt or oversized picture fails cleanly.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "graphics/decode.h"
#include "graphics/surface.h"
#include "platform/outlook/contacts.h"
#include "tests/graphics/test_screen.h"
#include "tests/harness/harness.h"
#include "tests/imaging/encoders.h"

namespace {

class ContactPictureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(device_.booted()); }

  // `phone contact add`: the contact's oid.
  LONG Add(const std::string& name, const std::string& number,
           const std::vector<uint8_t>& picture) {
    std::vector<std::string> args = {"contact", "add", name, number};
    if (!picture.empty()) {
      std::string path = device_.folder() + "/" + name + ".pic";
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(picture.data()), long(picture.size()));
      args.insert(args.end(), {"--picture", path});
    }
    std::string out;
    EXPECT_EQ(device_.Phone(args, &out), 0) << name;
    std::smatch m;
    return std::regex_search(out, m, std::regex("\"oid\":(\\d+)")) ? LONG(std::stol(m[1])) : 0;
  }

  harness::Device device_;
  TestScreen display_{480, 800};
};

TEST_F(ContactPictureTest, APictureLoadsByNumberOrOidIntoItsBoxWithTheName) {
  LONG oid = Add("Alice", "5551234567", fixtures::Jpeg(400, 200, 220, 30, 30));
  Surface s;
  WCHAR name[kContactNameChars] = {};
  ASSERT_TRUE(
      s.LoadContactPictureByNumber(display_.screen, u"+15551234567", 120, FMCF_FINDPHONE, name));
  EXPECT_EQ(s.width, 120);  // the box's side for the wider side
  EXPECT_EQ(s.height, 60);
  EXPECT_EQ(std::u16string(name), u"Alice");
  WORD red = s.pixels[60 * 30 + 60];
  EXPECT_GT(red >> 11, 20);  // 565: mostly red
  EXPECT_LT(red & 0x1F, 10);

  Surface by_oid;
  name[0] = 0;
  ASSERT_TRUE(by_oid.LoadContactPicture(display_.screen, 2, nullptr, 100, name, oid));
  EXPECT_EQ(by_oid.width, 100);  // fitted into the square
  EXPECT_EQ(by_oid.height, 50);
  EXPECT_EQ(std::u16string(name), u"Alice");
  Surface whole;
  ASSERT_TRUE(whole.LoadContactPicture(display_.screen, 0, u"5551234567", 0, name, 0));
  EXPECT_EQ(whole.width, 480);  // the whole screen's box
  EXPECT_EQ(whole.height, 240);
}

TEST_F(ContactPictureTest, NoContactNoPictureOrABadOneLoadsNothing) {
  Add("Bob", "5559876543", {});
  Add("Carol", "5550001111", std::vector<uint8_t>(400, 0x5A));  // not a picture
  Add("Dave", "5550002222", fixtures::Png(9000, 2, std::vector<uint8_t>(9000 * 2 * 4, 0x80), true));
  struct Case {
    const char16_t* number;
    const char16_t* name;  // what the lookup still tells
  } cases[] = {{u"5559876543", u"Bob"},
               {u"5550001111", u"Carol"},
               {u"5550002222", u"Dave"},
               {u"unknown", u""},
               {u"5557777777", u""}};
  for (const Case& c : cases) {
    Surface s;
    WCHAR name[kContactNameChars] = {};
    std::u16string number = c.number;
    EXPECT_FALSE(s.LoadContactPictureByNumber(display_.screen, c.number, 120, FMCF_FINDPHONE, name))
        << std::string(number.begin(), number.end());
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(std::u16string(name), c.name);
  }
  Surface s;
  EXPECT_FALSE(s.LoadContactPicture(display_.screen, 2, nullptr, 100, nullptr, 0x7654321));
}

}  // namespace
