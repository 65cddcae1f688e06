#include <gtest/gtest.h>

#include "common/langfile.h"
#include "platform/base/strings.h"
#include "platform/base/utf.h"
#include "tests/graphics/common_fixture.h"

using namespace common_test;

namespace {

const std::u16string kLangFile = std::u16string(kProgramFolder) + u"\\lang.ini";

class LangTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveDeviceFile(kLangFile); }
  // Lays down lang.ini with `bytes` and reads it as the programs do.
  void Use(const std::vector<uint8_t>& bytes) {
    WriteDeviceFile(kLangFile, bytes);
    file = ReadLangFile();
  }
  std::string Read(LPCWSTR key, int maxChars = 30) {
    WCHAR value[300];
    ReadLangValue(file, key, value, u"<default>", maxChars);
    return utf::ToUtf8(value);
  }
  LangFile file;
};

TEST_F(LangTest, ValuesFollowTheFirstLineHoldingTheKey) {
  Use(
      Utf16Bytes(u"s_Busy=busy s_Day=inner\r\n"
                 u"s_Day=jour\r\n"
                 u"s_Owner=Propri\u00e9taire:\r\n"
                 u"s_Empty=\r\n"
                 u"s_Lf=a\nb\r\n"
                 u"s_Last=no line end",
                 true));
  struct Case {
    LPCWSTR key;
    int maxChars;
    std::string value;
  };
  const Case cases[] = {
      {u"s_Day=", 30, "inner"},  // inside another entry's value, but on an earlier line
      {u"s_Owner=", 30, "Propri\u00e9taire:"},
      {u"s_Owner=", 6, "Propr"},  // cut to maxChars - 1
      {u"s_Empty=", 30, ""},      // empty, not the default
      {u"s_Lf=", 30, "a\n"},      // a lone LF ends the line read but stays in the value
      {u"s_Last=", 30, "no line end"},
      {u"s_Missing=", 30, "<default>"},
      {u"s_Missing=", 4, "<de"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.key, c.maxChars), c.value) << utf::ToUtf8(c.key) << " " << c.maxChars;
  }
}

TEST_F(LangTest, LongLinesAreReadInPieces) {
  std::u16string line(300, u'.');
  line.replace(255, 15, u"s_Split=nothing");  // the key straddles the 259-character piece
  Use(Utf16Bytes(line + u"\r\ns_After=found\r\n" + std::u16string(259, u'-') + u"s_Piece=two\r\n",
                 false));
  EXPECT_EQ(Read(u"s_Split="), "<default>");
  EXPECT_EQ(Read(u"s_After="), "found");
  EXPECT_EQ(Read(u"s_Piece="), "two");
}

// A file of 1 MiB is read whole; one byte more and the English words stand.
TEST_F(LangTest, FilesOverOneMebibyteAreNotRead) {
  const std::u16string first = u"s_Day=jour\r\n", last = u"\r\ns_Last=end";
  const std::u16string filler(kLangFileMaxBytes / 2 - first.size() - last.size(), u'.');
  std::vector<uint8_t> bytes = Utf16Bytes(first + filler + last, false);
  ASSERT_EQ(bytes.size(), size_t(kLangFileMaxBytes));
  Use(bytes);
  EXPECT_EQ(Read(u"s_Day="), "jour");
  EXPECT_EQ(Read(u"s_Last="), "end");
  bytes.push_back('.');
  Use(bytes);
  EXPECT_TRUE(file.text.empty());
  EXPECT_EQ(Read(u"s_Day="), "<default>");
}

// A NUL ends what a line piece holds, as it ends the text that a line reader gives.
TEST_F(LangTest, ANulEndsTheLinesText) {
  std::u16string text = u"s_A=one";
  text += u'\0';
  text += u" s_B=two\r\ns_C=three\r\n";
  Use(Utf16Bytes(text, false));
  EXPECT_EQ(Read(u"s_A="), "one");
  EXPECT_EQ(Read(u"s_B="), "<default>");
  EXPECT_EQ(Read(u"s_C="), "three");
}

TEST_F(LangTest, ForeignEncodingsAndOddBytesGiveDefaults) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> odd = Utf16Bytes(u"s_Day=jour\r\n", false);
  odd.insert(odd.begin(), 'x');  // every character after it is split across two
  std::vector<uint8_t> bigEndian;
  for (char16_t c : std::u16string(u"\ufeffs_Day=jour\r\n")) {
    bigEndian.push_back(uint8_t(c >> 8));
    bigEndian.push_back(uint8_t(c));
  }
  const std::string utf8 = "s_Day=jour\r\n";
  const Case cases[] = {
      {"UTF-8", std::vector<uint8_t>(utf8.begin(), utf8.end())},
      {"odd start", odd},
      {"big-endian", bigEndian},
      {"empty", {}},
      {"one byte", {'s'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use(c.bytes);
    EXPECT_EQ(Read(u"s_Day="), "<default>");
  }
}

TEST_F(LangTest, NoFileGivesEveryDefault) {
  RemoveDeviceFile(kLangFile);
  EXPECT_TRUE(ReadLangFile().text.empty());
  WCHAR value[10];
  ReadLangValue(LangFile{}, u"s_Day=", value, u"a default too long", 10);
  EXPECT_EQ(utf::ToUtf8(value), "a default");
}

TEST_F(LangTest, LockScreenLabelsHaveEnglishDefaults) {
  RemoveDeviceFile(kLangFile);
  ReadFirstLabels(LangFile{});
  ReadOtherLabels(LangFile{}, {false, true, true, true, true});
  EXPECT_EQ(utf::ToUtf8(s_In), "in");
  EXPECT_EQ(utf::ToUtf8(s_Dialing), "dialing");
  EXPECT_EQ(utf::ToUtf8(s_EnterPw), "Enter Password");
  EXPECT_EQ(utf::ToUtf8(s_CVelkText), "unlock");
  EXPECT_EQ(utf::ToUtf8(s_VelkText), "slide to unlock");
  EXPECT_EQ(utf::ToUtf8(s_RimbleText), "slide to view");
  EXPECT_EQ(utf::ToUtf8(s_DremText), "slide to power off");
  EXPECT_EQ(utf::ToUtf8(s_BusySMSBody), "I'm busy right now. I'll call you back later.");
  EXPECT_EQ(utf::ToUtf8(s_vibrate), "vibrate");
  EXPECT_EQ(utf::ToUtf8(s_Owner), "Owner:");
}

TEST_F(LangTest, SliderPositionTakesTheShortForms) {
  Use(
      Utf16Bytes(u"s_CVelkText=open\r\ns_S2DView=look\r\ns_RimbleText=ignored\r\n"
                 u"s_Day=a day far too long for it\r\n",
                 true));
  ReadFirstLabels(file);
  ReadOtherLabels(file, {true, false, false, false, false});
  EXPECT_EQ(utf::ToUtf8(s_Day), "a day far");  // 10 characters with the terminator
  // The pads' labels whatever the settings: the PIN can be switched on later.
  EXPECT_EQ(utf::ToUtf8(s_EnterPw), "Enter Password");
  EXPECT_EQ(utf::ToUtf8(s_EndCall), "End Call");
  EXPECT_EQ(utf::ToUtf8(s_CVelkText), "open");
  EXPECT_EQ(utf::ToUtf8(s_VelkText), "open");
  EXPECT_EQ(utf::ToUtf8(s_RimbleText), "look");  // the "view" label, not its own key
  EXPECT_EQ(utf::ToUtf8(s_DremText), "power off");
  EXPECT_EQ(utf::ToUtf8(s_S2RText), "soft reset");
}

}  // namespace
