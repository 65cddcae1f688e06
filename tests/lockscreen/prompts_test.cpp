// The prompts' boxes on the 240 x 320 device: the box grown from its middle row, the address taken
// from a sender line, the task prompt's lines and the message prompt's refusal without a message.
#include <gtest/gtest.h>

#include <string>

#include "common/settings_store_values.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "tests/lockscreen/panel_fixture.h"

namespace lockscreen_test {
namespace {

// Drives the prompt loaders directly, with the registry cache under these two keys as their input.
// Each test writes the values it needs, calls a loader and reads the outcome from the shared
// State, Layout and Prompts. A refused prompt has to leave ScreenState at the lock screen. Those
// globals and the registry outlast a test, so TearDown clears the keys and closes the prompts
// before the next one.
constexpr WCHAR kTasks[] = u"Software\\Tolvane\\Varnel\\Tasks";
constexpr WCHAR kSms[] = u"Software\\Tolvane\\Varnel\\SMS";

class PromptsTest : public PanelTest {
 protected:
  void TearDown() override {
    RegDeleteKey(HKEY_CURRENT_USER, kTasks);
    RegDeleteKey(HKEY_CURRENT_USER, kSms);
    CloseAllPrompts();
    ReleasePromptPictures();
    State.ScreenState = SCREEN_LOCK;
  }
  // Writes one task under its own numbered subkey, such as Tasks\1. The name is a single character
  // counted up from '0', so n must lie between 1 and 9. TaskCount is separate and has to be set by
  // the test.
  static void AddTask(int n, LPCWSTR subject, uint64_t due, DWORD importance) {
    const std::u16string key =
        std::u16string(kTasks) + u"\\" + std::u16string(1, char16_t(u'0' + n));
    SetText(HKEY_CURRENT_USER, key.c_str(), u"Subject", subject);
    SetBinary(HKEY_CURRENT_USER, key.c_str(), u"DueDate", &due, sizeof(due));
    SetDword(HKEY_CURRENT_USER, key.c_str(), u"Importance", importance);
  }
};

TEST_F(PromptsTest, TheBoxGrowsByRepeatingItsMiddleRow) {
  Surface& box = Prompts.BoxPicture;
  ASSERT_TRUE(box.Fill(Display, 4, 5, 0, true, 32));
  // Each row gets its own value, pixels y + 1 and alpha y, so the result shows which source row
  // every output row came from.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x) box.pixels[y * 4 + x] = WORD(y + 1), box.alpha[y * 4 + x] = BYTE(y);
  BuildPromptBox(9);
  ASSERT_EQ(box.height, 9);
  ASSERT_EQ(box.width, 4);
  // Growing from 5 to 9 rows keeps two at each end and repeats the middle one 9 - 4 = 5 times.
  // Alpha has to follow the same rows, hence rows[y] - 1 below.
  const int rows[9] = {1, 2, 3, 3, 3, 3, 3, 4, 5};  // upper two, the middle stretched, lower two
  for (int y = 0; y < 9; ++y) {
    EXPECT_EQ(box.pixels[y * 4 + 3], rows[y]) << y;
    EXPECT_EQ(box.alpha[y * 4], rows[y] - 1) << y;
  }
  BuildPromptBox(3);  // never shrinks
  EXPECT_EQ(box.height, 9);
}

TEST_F(PromptsTest, TheAddressIsWhatStandsBetweenTheAngles) {
  struct Case {
    const char16_t* text;
    const char16_t* out;
  } cases[] = {
      {u"\"Anna Berg\" <5551234>", u"5551234"},
      {u"Anna <5551234", u"5551234"},  // no closing angle: to the end
      {u"<a><b>", u"a"},
      {u"<>", u""},
      {u"5551234", u"(untouched)"},
  };
  for (const Case& c : cases) {
    // The filled buffer tells two outcomes apart: "<>" writes an empty address, while a text
    // without an opening angle leaves the buffer alone.
    WCHAR out[16] = u"(untouched)";
    ExtractAngleAddress(c.text, out, 16);
    EXPECT_EQ(std::u16string(out), c.out) << std::string(c.text, c.text + 5);
  }
  // Four characters of room hold three digits and the closing zero.
  WCHAR small[4] = {};
  ExtractAngleAddress(u"<123456789>", small, 4);
  EXPECT_EQ(std::u16string(small), u"123") << "cut to the buffer";
}

TEST_F(PromptsTest, TheTaskPromptListsEveryTaskAndRefusesAnEmptyCache) {
  EXPECT_FALSE(LoadTaskPrompt()) << "no cache";
  // A missing key and a count of 0 are separate refusals, and neither may change the screen.
  SetDword(HKEY_CURRENT_USER, kTasks, u"TaskCount", 0);
  EXPECT_FALSE(LoadTaskPrompt()) << "no task";
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK);

  constexpr uint64_t kNoDueDate = 0x0ABE20A75EE0C000ull;
  AddTask(1, u"Pay the rent", kNoDueDate, 2);
  AddTask(2, u"Call Bob", 0x01DD6F0C5A1F8000ull, 1);
  SetDword(HKEY_CURRENT_USER, kTasks, u"TaskCount", 2);
  ASSERT_TRUE(LoadTaskPrompt());
  EXPECT_EQ(State.ScreenState, SCREEN_TASK);
  EXPECT_EQ(State.LockMode, SCREEN_TASK);
  const Surface& box = Prompts.BoxPicture;
  ASSERT_GT(box.width, 0);
  EXPECT_LE(Layout.PromptBoxY + box.height, Layout.SliderRowTop) << "above the slider";
  EXPECT_EQ(Layout.PromptBoxX, (Layout.ScreenWidth - box.width) / 2);
  EXPECT_EQ(Prompts.IconSourceX, 8 * Sizes.iconWidth) << "the task icon in the corner";

  // A count the cache cannot hold grows the box only up to the slider.
  SetDword(HKEY_CURRENT_USER, kTasks, u"TaskCount", 4000000000u);
  ASSERT_TRUE(LoadTaskPrompt());
  EXPECT_LE(Layout.PromptBoxY + Prompts.BoxPicture.height, Layout.SliderRowTop);
  EXPECT_GE(Layout.PromptBoxY, 0);
}

TEST_F(PromptsTest, AMessageWithoutSenderOrTextGivesNoPromptAndAHugeOneStaysInsideTheScreen) {
  EXPECT_FALSE(LoadMessagePrompt(0)) << "no cache";
  SetText(HKEY_CURRENT_USER, kSms, u"Subject", u"Hello");
  EXPECT_FALSE(LoadMessagePrompt(0)) << "no sender";
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK);

  // Quotes and a backslash in the name, without angles, must not stop the prompt from loading.
  SetText(HKEY_CURRENT_USER, kSms, u"Sender", u"Anna \"the\" \\ Berg");
  const std::u16string huge(100000, u'x');
  SetText(HKEY_CURRENT_USER, kSms, u"Subject", huge.c_str());
  ASSERT_TRUE(LoadMessagePrompt(0));
  EXPECT_EQ(State.ScreenState, SCREEN_MESSAGE);
  EXPECT_EQ(Prompts.IconSourceX, 2 * Sizes.iconWidth);
  EXPECT_GE(Layout.PromptBoxY, 0);
  EXPECT_LE(Layout.PromptBoxY + Prompts.BoxPicture.height, Layout.ScreenHeight);
  // With a TextHeight of 14 this bound is 28 x 14 = 392, more than the 320 rows of the screen, so
  // there the check against ScreenHeight is the tighter one.
  EXPECT_LE(Prompts.BoxPicture.height, (20 + 8) * Settings.TextHeight)
      << "the text cut at 20 lines";
}

}  // namespace
}  // namespace lockscreen_test
