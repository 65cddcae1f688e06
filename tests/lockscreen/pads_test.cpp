// The PIN keypad, the emergency dial pad and the power-off slider on the real lock window of a
// 240 x 320 device (keys of 80 x 42, boxes of 40): their arithmetic on its own, then the pads
// driven by their keys, the service's call events and the timers, with the stand-in service
// window showing what they posted.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/langfile.h"
#include "common/pin_digest.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/screens/dial_pad.h"
#include "lockscreen/screens/pin_keypad.h"
#include "lockscreen/screens/power_off.h"
#include "platform/base/utf.h"
#include "tests/lockscreen/program_fixture.h"

namespace lockscreen_test {
namespace {

// ---- The arithmetic

TEST(PadGeometry, LabelTitleMarginAndBoxesFollowThePictures) {
  // Each row gives the screen, the key and the box sizes, then the values expected from them. The
  // gap g comes out as the width left by four boxes divided by seven and rounded down: (240 - 160)
  // / 7 = 11, (480 - 320) / 7 = 22, and 240 / 7 = 34 when the box width is 0.
  const struct {
    int w, h, shift, kw, kh, bw, bh;
    int L, T, M, Y, g;
  } cases[] = {
      {240, 320, 0, 80, 42, 40, 40, 22, 24, 8, 16, 11},
      {480, 800, 1, 160, 84, 80, 80, 45, 48, 16, 32, 22},
      // Little room: the title would be smaller than the labels, so it takes their height and the
      // margins halve.
      {240, 260, 0, 80, 42, 40, 40, 22, 22, 4, 16, 11},
      // No box picture: the gaps share the whole width.
      {240, 320, 0, 80, 42, 0, 0, 22, 24, 8, 16, 34},
  };
  // Every row starts from a zeroed state, so only the four picture sizes and the arguments can
  // influence the result.
  for (const auto& c : cases) {
    PinKeypadState pad{};
    pad.Kw = c.kw;
    pad.Kh = c.kh;
    pad.Bw = c.bw;
    pad.Bh = c.bh;
    ComputePadGeometry(pad, c.w, c.h, c.shift);
    EXPECT_EQ(pad.L, c.L) << c.w << "x" << c.h;
    EXPECT_EQ(pad.T, c.T) << c.w << "x" << c.h;
    EXPECT_EQ(pad.M, c.M) << c.w << "x" << c.h;
    EXPECT_EQ(pad.Y, c.Y) << c.w << "x" << c.h;
    EXPECT_EQ(pad.g, c.g) << c.w << "x" << c.h;
  }
  PinKeypadState pad{};
  pad.Kw = 80, pad.Kh = 42, pad.Bw = 40, pad.Bh = 40;
  ComputePadGeometry(pad, 240, 320, 0);
  // Boxes step by their own width plus one gap, 40 + 11 = 51, from a left edge of two gaps. The
  // last box thus ends at 22 + 153 + 40 = 215.
  EXPECT_EQ(PadBoxX(pad, 0), 22);
  EXPECT_EQ(PadBoxX(pad, 3), 22 + 3 * 51);
  // The boxes' top follows the height passed in: the top edge Y of 16, a margin of 8, the 29 given
  // here and another margin of 8 make 61.
  EXPECT_EQ(PadBoxY(pad, 29), 16 + 8 + 29 + 8);
}

// The script and its position live at namespace scope because Scripted is a plain function with no
// state of its own. A test that uses it has to set both.
std::vector<uint32_t> g_draws;
size_t g_drawAt = 0;
// The bound is ignored, so the scripted values must already be digits from 0 to 9. After the last
// value the script starts again from the first.
uint32_t Scripted(uint32_t) { return g_draws[g_drawAt++ % g_draws.size()]; }
uint32_t Spread(uint32_t bound) { return uint32_t(std::rand()) % bound; }

// The script shows the probing in full. Keys 0 and 2 are skipped. Key 4 takes 9, key 5 draws 9 and
// wraps to 0, key 6 draws 9 and passes 9 and 0 to reach 1. Key 7 draws 0 and ends on 2; key 8
// draws 0, passes 0 to 4 and ends on 5; the last three keys get 6, 7 and 8.
TEST(PadShuffle, DrawsProbeForwardAndKeepTheTwoBottomCorners) {
  BYTE labels[kPadKeys];
  std::copy(std::begin(kDefaultPadLabels), std::end(kDefaultPadLabels), labels);
  // Key 1 takes 3; key 3 draws 3 again and steps on to 4; 9 wraps over 9 (taken) to 0, and so on.
  g_draws = {3, 3, 9, 9, 9, 0, 0, 0, 0, 0};
  g_drawAt = 0;
  ShufflePadDigits(labels, Scripted);
  const BYTE expected[kPadKeys] = {10, 3, 11, 4, 9, 0, 1, 2, 5, 6, 7, 8};
  for (int i = 0; i < kPadKeys; ++i) EXPECT_EQ(labels[i], expected[i]) << "key " << i;

  // With real draws the order is unknown, so only the rules are checked: both corners stay, and
  // the ten other keys hold ten different labels whose largest is 9. As labels are unsigned bytes,
  // that leaves exactly the digits 0 to 9.
  for (int run = 0; run < 200; ++run) {
    std::copy(std::begin(kDefaultPadLabels), std::end(kDefaultPadLabels), labels);
    ShufflePadDigits(labels, Spread);
    EXPECT_EQ(labels[0], kPinLabelEmergency);
    EXPECT_EQ(labels[2], kPinLabelDelete);
    std::set<int> digits;
    for (int key : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}) digits.insert(labels[key]);
    ASSERT_EQ(digits.size(), 10u);
    EXPECT_EQ(*digits.rbegin(), 9);
  }
}

TEST(DialPadText, EmergencyListCallTimeAndFontFit) {
  const WCHAR list[] =
      u"112\0"
      u"911\0"
      u"08\0";
  // The literal adds its own terminator after the last written one, which makes 4 + 4 + 3 + 1 = 12
  // characters.
  const int chars = int(std::size(list));  // three entries and the empty one that ends the list
  // Only a whole entry counts: "11" is a mere beginning of an entry and "1120" runs past one. The
  // empty number must not match the empty entry that ends the list.
  const struct {
    const char16_t* number;
    bool listed;
  } numbers[] = {{u"112", true}, {u"911", true},   {u"08", true},
                 {u"11", false}, {u"1120", false}, {u"", false}};
  for (const auto& n : numbers)
    EXPECT_EQ(NumberInList(list, chars, n.number), n.listed) << utf::ToUtf8(n.number);
  // A list that runs to the end of its buffer without its terminator: nothing is read past it.
  const WCHAR cut[3] = {u'1', u'1', u'2'};
  EXPECT_FALSE(NumberInList(cut, 3, u"112"));

  // The hours appear from 3600 seconds on and do not wrap at a day: 360000 seconds read as 100
  // hours.
  const struct {
    DWORD seconds;
    const char* text;
  } times[] = {{0, "00:00"},       {61, "01:01"},       {3599, "59:59"},
               {3600, "01:00:00"}, {86399, "23:59:59"}, {360000, "100:00:00"}};
  for (const auto& t : times) {
    WCHAR text[16];
    FormatCallTime(t.seconds, text, 16);
    EXPECT_EQ(utf::ToUtf8(text), t.text);
  }

  // Ten pixels a character at any height: 50 digits fit 200 pixels never, 20 at once.
  auto tenEach = [](int, LPCWSTR text) {
    return 10 * int(std::char_traits<char16_t>::length(text));
  };
  // The limit is inclusive: 20 characters make exactly 200 pixels and keep the full height of 40.
  // One more makes 210 at every height, so the search stops at the smallest height, 22, although
  // the text still doesn't fit.
  EXPECT_EQ(FitFontHeight(40, 22, 200, tenEach, u"12345678901234567890"), 40);
  EXPECT_EQ(FitFontHeight(40, 22, 200, tenEach, u"123456789012345678901"), 22)
      << "never below the smallest";
  auto byHeight = [](int height, LPCWSTR) { return 5 * height; };
  // The width is five times the height here, so 30 is the largest height that fits, at exactly 150
  // pixels.
  EXPECT_EQ(FitFontHeight(40, 22, 150, byHeight, u"x"), 30);
}

// ---- The pads on the lock window

constexpr const char* kPin = "2580";

// Puts the lock window into a known state with the PIN 2580 stored and required. Its helpers drive
// the pads either through posted messages, as the window receives them, or by calling the key
// functions directly. Those that use ASSERT macros must return void, because the macro leaves the
// function with a plain return.
class PadsTest : public ProgramTest {
 public:
  void SetUp() override {
    ProgramTest::SetUp();
    // Without shuffling the digits sit at fixed places, which the tests that tap by coordinates
    // depend on.
    Settings.ShufflePassword = 0;
    ASSERT_TRUE(SavePinDigest(kPin, 4));
    SetSettingByte(u"PasswordLock", 1);
  }
  void TearDown() override { DeleteSetting(u"SavedPassword"); }

  // The message takes the way through the queue, and the short pump lets the window handle it
  // before the caller looks at the state.
  void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    ASSERT_TRUE(PostMessage(Program.LockWindow, message, wParam, lParam));
    PumpFor(2);
  }
  // Waits for both the state and the service's WM_Locked, then empties the log, so that the counts
  // in a test start after locking.
  void Lock() {
    Post(WM_SETFOCUS, 0);
    ASSERT_TRUE(
        Pump([] { return State.LockScreenUp == 1 && !ServiceMessages(WM_Locked).empty(); }));
    ServiceLog().clear();
  }
  void OpenKeypad() {
    Lock();
    // This WM_Unlock goes to the lock window as a request. The one that Count looks for is what
    // the service receives once the phone really opens, so it is still 0 while the keypad is up.
    Post(WM_Unlock, 0);
    ASSERT_EQ(State.ScreenState, SCREEN_PIN);
  }
  // Digits by the keypad's labels; a fourth one waits for the check's answer.
  void Type(const std::string& digits) {
    // The labels 0 to 9 are the digits themselves, so the character's distance from '0' is the
    // label to press.
    for (char c : digits) PasswordKey(c - '0');
    ASSERT_TRUE(Pump([] { return !PinPad.Checking; }));
    PumpFor(2);
  }
  std::string Entry() {
    std::string text;
    // Entry holds characters, with a zero byte for an empty box. A typed 0 is the character '0'
    // and therefore can't be mistaken for an empty box.
    for (char c : PinPad.Entry) text += c ? c : '_';
    return text;
  }
  size_t Count(UINT message) { return ServiceMessages(message).size(); }
  // The way to the dial pad leads through the keypad's emergency key. The log isn't cleared
  // afterwards, so the WM_DialPad sent on opening can still be counted.
  void OpenDialPad() {
    OpenKeypad();
    PasswordKey(kPinLabelEmergency);
    ASSERT_EQ(State.ScreenState, SCREEN_DIAL_PAD);
    PumpFor(2);
  }
  void Dial(const std::u16string& number) {
    // Only digits, star and hash may be in the number; any other character would turn into a label
    // that isn't a digit.
    for (char16_t c : number)
      DialPadKey(c == u'*' ? kDialLabelStar : c == u'#' ? kDialLabelHash : int(c - u'0'));
    PumpFor(2);
  }
  std::u16string Number() { return DialPad.Number; }
};

TEST_F(PadsTest, DigitsFillTheBoxesEraseTakesOneOrAllAndCancelSlidesOut) {
  OpenKeypad();
  EXPECT_NE(PadLabel(7).width, 0) << "the digits rendered into the borrowed slots";
  EXPECT_NE(PadImages.Key.width, 0);
  Type("258");
  EXPECT_EQ(Entry(), "258_") << "three digits and nothing is compared";
  DrawScreen(32, 32);
  EXPECT_EQ(PadKeyLabel(kPadEraseKey), kPinLabelErase)
      << "the bottom-right key erases once a digit is in";

  // The key function is called without a pen-down, so the test sets the tick from which the length
  // of the press is measured.
  Input.TapTick = GetTickCount();  // a quick tap
  PasswordKey(kPinLabelErase);
  EXPECT_EQ(Entry(), "25__");
  Input.TapTick = GetTickCount() - 300;  // held longer than 200 ms
  PasswordKey(kPinLabelErase);
  EXPECT_EQ(Entry(), "____");
  DrawScreen(32, 32);
  EXPECT_EQ(PadKeyLabel(kPadEraseKey), kPinLabelDelete) << "Cancel again";

  // With the entry empty, the same corner key leaves the keypad instead of erasing.
  PasswordKey(kPinLabelDelete);
  PumpFor(2);
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK);
  EXPECT_EQ(Input.KnobLatched, 0) << "the knob slides again";
  EXPECT_EQ(PadImages.Key.width, 0);
  EXPECT_EQ(PadLabel(7).width, 0) << "the slots given back";
  EXPECT_EQ(Count(WM_Unlock), 0u);
  ASSERT_FALSE(ServiceMessages(WM_ShowNotification).empty());
  EXPECT_EQ(ServiceMessages(WM_ShowNotification).back().wParam, 0u);
}

TEST_F(PadsTest, AWrongPinShakesAndStaysTheRightOneUnlocks) {
  OpenKeypad();
  // The title is a rendered picture, so its width stands for its text: a different text gives a
  // different width.
  const LONG enterWidth = PadImages.Title.width;
  Type("1111");
  EXPECT_EQ(State.ScreenState, SCREEN_PIN);
  EXPECT_EQ(Entry(), "____");
  EXPECT_EQ(PinPad.TintOn, 1);
  EXPECT_NE(PadImages.Title.width, enterWidth) << "the title reads Wrong Password";
  EXPECT_EQ(Count(WM_Unlock), 0u);
  EXPECT_EQ(Timers.RenderTimerOn, 1) << "frames go on after the shake";

  // The failed attempt emptied the boxes and left the keypad open, so the right PIN can follow
  // without opening it again.
  Type(kPin);
  EXPECT_EQ(Count(WM_Unlock), 1u);
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK);
  EXPECT_FALSE(IsWindowVisible(Program.LockWindow));
  EXPECT_EQ(Unlocking.PinAccepted, 0);
  EXPECT_EQ(PadLabel(0).width, 0);
}

// The busy SMS's Send waits for the PIN; a cancelled PIN drops it, so a later unlock sends nothing.
TEST_F(PadsTest, ACancelledPinDropsTheBusySmsThatWaitedForIt) {
  // The SMS gets a number to go to, so that its absence at the end doesn't come merely from having
  // no recipient.
  ASSERT_EQ(TheDevice().Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "IncomingNumber",
                               "REG_SZ", "5550100"}),
            0);
  OpenKeypad();
  // Set by hand in place of pressing Send, once the keypad is already open.
  Prompts.SendOnUnlock = 1;
  PasswordKey(kPinLabelDelete);
  PumpFor(2);
  ASSERT_EQ(State.ScreenState, SCREEN_LOCK);
  Post(WM_Unlock, 0);
  ASSERT_EQ(State.ScreenState, SCREEN_PIN);
  Type(kPin);
  EXPECT_EQ(Count(WM_Unlock), 1u);
  EXPECT_EQ(Prompts.SendOnUnlock, 0);
  // The device's trace shows whether the mail program was ever started; no line of it may name it.
  for (const std::string& line : TheDevice().Trace())
    EXPECT_EQ(line.find("tmail.exe"), std::string::npos) << line;
}

TEST_F(PadsTest, FourStoredAsciiDigitsStillOpenAndKeysWaitForTheCheck) {
  // Four raw characters under SavedPassword replace the digest that SetUp stored.
  const BYTE legacy[] = {'4', '7', '1', '1'};
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                 &disposition);
  RegSetValueEx(key, u"SavedPassword", 0, REG_BINARY, legacy, 4);
  RegCloseKey(key);
  OpenKeypad();
  // The keys are pressed one by one, since Type would wait for the check to end and the running
  // check could no longer be observed.
  for (char c : std::string("4711")) PasswordKey(c - '0');
  EXPECT_EQ(PinPad.Checking, 1);
  // Outside a check this key would close the keypad or erase. Here it must neither leave the
  // screen nor disturb the entry being compared.
  PasswordKey(kPinLabelDelete);
  EXPECT_EQ(State.ScreenState, SCREEN_PIN) << "a key while the check runs does nothing";
  ASSERT_TRUE(Pump([] { return !PinPad.Checking; }));
  PumpFor(2);
  EXPECT_EQ(Count(WM_Unlock), 1u);
}

// Every fault of the stored PIN keeps the phone locked: the keypad comes, and no entry opens it.
TEST_F(PadsTest, AStoredPinThatCannotBeReadNeverUnlocks) {
  // A valid digest of 0000 is the source of the damaged ones, so the entry 0000 below would match
  // if the damage went unnoticed.
  const std::string digest = [] {
    std::string d;
    MakePinDigest("0000", 4, &d);
    return d;
  }();
  // Type 0 means that nothing is written at all. The wrong type holds the bytes of "0000", so only
  // the type can give it away. For the other kind of digest, the first ten characters, as many as
  // in "$argon2id$", are swapped for "$argon2i$".
  const struct {
    const char* what;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"missing", 0, ""},
      {"empty", REG_BINARY, ""},
      {"wrong type", REG_DWORD, std::string("\x30\x30\x30\x30", 4)},
      {"three digits", REG_BINARY, "000"},
      {"five digits", REG_BINARY, "00000"},
      {"letters", REG_BINARY, "abcd"},
      {"too long", REG_BINARY, std::string(300, '0')},
      {"another kind of digest", REG_BINARY, "$argon2i$" + digest.substr(10)},
      {"a digest cut short", REG_BINARY, digest.substr(0, digest.size() / 2)},
  };
  for (const auto& c : cases) {
    ResetLockScreen();
    SetSettingByte(u"PasswordLock", 1);
    // Removes the digest from SetUp as well as the value of the previous case; without this,
    // "missing" would find a stored PIN.
    DeleteSetting(u"SavedPassword");
    if (c.type) {
      HKEY key = nullptr;
      DWORD disposition = 0;
      RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &key, &disposition);
      RegSetValueEx(key, u"SavedPassword", 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                    DWORD(c.bytes.size()));
      RegCloseKey(key);
    }
    OpenKeypad();
    // First the PIN that the stored bytes resemble, then an unrelated one, so a failed check must
    // not open the way for the next entry either.
    Type("0000");
    Type("1234");
    EXPECT_EQ(State.ScreenState, SCREEN_PIN) << c.what;
    EXPECT_EQ(Count(WM_Unlock), 0u) << c.what;
    PasswordKey(kPinLabelDelete);
  }
}

TEST_F(PadsTest, MissingPadPicturesKeepTheScreenLocked) {
  const std::filesystem::path gfx = TheDevice().folder() + "/root/Program Files/Varnel/gfx";
  // Without boxes the keypad still works: the dots are drawn where the boxes would be.
  std::filesystem::rename(gfx / "pwbox.png", gfx / "pwbox.off");
  OpenKeypad();
  Type(kPin);
  EXPECT_EQ(Count(WM_Unlock), 1u);
  std::filesystem::rename(gfx / "pwbox.off", gfx / "pwbox.png");

  // Without the theme's keys the default theme's stand in.
  const std::filesystem::path standIn = gfx.parent_path() / "DefaultTheme" / "gfx";
  ResetLockScreen();
  SetSettingByte(u"PasswordLock", 1);
  std::filesystem::rename(gfx / "pwkey.png", gfx / "pwkey.off");
  OpenKeypad();
  EXPECT_NE(PadImages.Key.width, 0);
  PasswordKey(kPinLabelDelete);

  // Without keys at all there is no keypad: the slide leaves the phone locked.
  ResetLockScreen();
  // The lock setting is written again after each reset so that the slide asks for the PIN once
  // more.
  SetSettingByte(u"PasswordLock", 1);
  std::filesystem::rename(standIn / "pwkey.png", standIn / "pwkey.off");
  // OpenKeypad can't be used here because it asserts that the PIN screen appears. The theme's own
  // key picture is still renamed, so now both sources are gone.
  Lock();
  Post(WM_Unlock, 0);
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK);
  EXPECT_EQ(State.LockScreenUp, 1);
  EXPECT_EQ(Input.KnobLatched, 0);
  EXPECT_EQ(Count(WM_Unlock), 0u);
  std::filesystem::rename(gfx / "pwkey.off", gfx / "pwkey.png");
  std::filesystem::rename(standIn / "pwkey.off", standIn / "pwkey.png");
}

TEST_F(PadsTest, TapsAndKeyboardKeysReachTheKeypad) {
  OpenKeypad();
  // The grid at 240 x 320: keys of 80 x 42, the bottom row from y 278; 2 is the top row's middle.
  auto tap = [&](int x, int y) {
    Post(WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    Post(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
  // The rows are 42 high and start at 152, 194, 236 and 278, and the columns are 80 wide. So (120,
  // 160) lies in the top row's middle key and (120, 200) in the one below; y 240 is the third row,
  // with 8 at x 120 and 9 at x 200.
  tap(120, 160);  // 2
  tap(120, 200);  // 5
  EXPECT_EQ(Entry(), "25__");
  Post(WM_LBUTTONDOWN, 0, MAKELPARAM(120, 240));  // 8 pressed, released on 9: nothing
  Post(WM_LBUTTONUP, 0, MAKELPARAM(200, 240));
  EXPECT_EQ(Entry(), "25__");
  Post(WM_KEYUP, VK_BACK);
  EXPECT_EQ(Entry(), "2___") << "the keyboard's erase takes one digit";
  Post(WM_KEYUP, VK_F8);  // star is no PIN digit
  EXPECT_EQ(Entry(), "2___");
  // The 2 is still in its box, so these three complete 2580. The 8 comes from the number pad's key
  // codes, the others from the digit row's.
  Post(WM_KEYUP, '5');
  Post(WM_KEYUP, VK_NUMPAD0 + 8);
  Post(WM_KEYUP, '0');
  ASSERT_TRUE(Pump([] { return !PinPad.Checking; }));
  PumpFor(2);
  EXPECT_EQ(Count(WM_Unlock), 1u);
}

TEST_F(PadsTest, ShuffledKeypadShowsEachDigitOnceAndTheDialPadKeepsIt) {
  // Has to be set before the keypad opens, and undoes what SetUp chose.
  Settings.ShufflePassword = 1;
  OpenKeypad();
  EXPECT_EQ(PadKeyLabel(0), kPinLabelEmergency);
  std::set<int> digits;
  for (int key : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}) digits.insert(PadKeyLabel(key));
  EXPECT_EQ(digits.size(), 10u);
  std::vector<int> before;
  for (int key = 0; key < kPadKeys; ++key) before.push_back(PadKeyLabel(key));
  PasswordKey(kPinLabelEmergency);
  ASSERT_EQ(State.ScreenState, SCREEN_DIAL_PAD);
  for (int key = 0; key < kPadKeys; ++key) {
    // This corner changes its meaning between the pads and is checked separately. Key 0 stays in
    // the comparison, so its label number must be the same on both pads.
    if (key == kPadEraseKey) continue;
    EXPECT_EQ(PadKeyLabel(key), before[size_t(key)]) << "key " << key;
  }
  EXPECT_EQ(PadKeyLabel(kPadEraseKey), kDialLabelHash);
}

// The fifteen label slots are released and the clock reloaded on every way out of the pads.
TEST_F(PadsTest, EveryWayOutGivesTheLabelSlotsBack) {
  // The lambdas capture nothing, so they convert to plain function pointers; the fixture is passed
  // in for those that need Post or Type.
  const struct {
    const char* way;
    void (*leave)(PadsTest&);
  } ways[] = {
      {"right PIN", [](PadsTest& t) { t.Type(kPin); }},
      {"cancel", [](PadsTest&) { PasswordKey(kPinLabelDelete); }},
      {"call screen", [](PadsTest& t) { t.Post(WM_RunCaller, 0, CALL_INCOMING_LOCKED); }},
      {"close overlays", [](PadsTest& t) { t.Post(WM_CloseOverlays); }},
      {"backlight off", [](PadsTest& t) { t.Post(WM_BACKLIGHT_OFF); }},
      {"display off", [](PadsTest&) { TurnScreenOff(0); }},
      {"dial pad then close overlays",
       [](PadsTest& t) {
         PasswordKey(kPinLabelEmergency);
         t.Post(WM_CloseOverlays);
       }},
  };
  for (const auto& w : ways) {
    ResetLockScreen();
    SetSettingByte(u"PasswordLock", 1);
    OpenKeypad();
    // The slots must be filled before leaving, or the zero widths afterwards would prove nothing.
    ASSERT_NE(PadLabel(3).width, 0);
    w.leave(*this);
    EXPECT_NE(State.ScreenState, SCREEN_PIN) << w.way;
    EXPECT_NE(State.ScreenState, SCREEN_DIAL_PAD) << w.way;
    for (int label = 0; label < kPadLabels; ++label)
      EXPECT_EQ(PadLabel(label).width, 0) << w.way << " label " << label;
    EXPECT_EQ(PadImages.Key.width, 0) << w.way;
    EXPECT_EQ(Layout.KeypadBottomRowTop, Layout.ScreenHeight - Sizes.keyHeight) << w.way;
    // Forces the clock to be drawn again, which shows that its digits are usable after the pads
    // had the slots.
    UpdateTime(true);
    EXPECT_NE(ClockImages.Digits[0].width, 0) << w.way << ": the clock's digits drawn again";
  }
}

TEST_F(PadsTest, DialPadTakesDigitsStarAndHashAndPlaysTheirTones) {
  OpenDialPad();
  // The service hears of the dial pad by one message with 1 on opening and gets a 0 when the pad
  // closes.
  ASSERT_EQ(Count(WM_DialPad), 1u);
  EXPECT_EQ(ServiceMessages(WM_DialPad).back().wParam, 1u);
  EXPECT_LT(Layout.KeypadBottomRowTop, Layout.ScreenHeight - PinPad.Kh) << "the grid rises";
  Dial(u"1*#");
  EXPECT_EQ(Number(), u"1*#");
  // The tone messages carry the character code for a digit, '1' and not the label 1, and constants
  // of their own for star and hash.
  std::vector<WPARAM> tones;
  for (const Posted& p : ServiceMessages(WM_PlayDtmf)) tones.push_back(p.wParam);
  EXPECT_EQ(tones, (std::vector<WPARAM>{'1', kToneStar, kToneHash}));

  Input.TapTick = GetTickCount();
  // The argument decides here: false takes the last character, true the whole number.
  DialPadErase(false);
  EXPECT_EQ(Number(), u"1*");
  DialPadErase(true);
  EXPECT_EQ(Number(), u"");

  // One key more than the number can hold. The number stays at its limit, but the tone count grows
  // by all 51, on top of the three from before.
  Dial(std::u16string(kDialNumberChars + 1, u'7'));
  EXPECT_EQ(Number().size(), size_t(kDialNumberChars)) << "the 51st key only plays its tone";
  EXPECT_EQ(Count(WM_PlayDtmf), 3u + kDialNumberChars + 1);
  EXPECT_GE(DialPad.NumberFontHeight, PinPad.L)
      << "the long number's font shrinks to the label height at most";
  EXPECT_LE(DialImages.NumberText.width, Layout.ScreenWidth);

  DialPadCallKey(VK_F4);  // End while idle: back to the keypad
  PumpFor(2);
  EXPECT_EQ(State.ScreenState, SCREEN_PIN);
  EXPECT_EQ(ServiceMessages(WM_DialPad).back().wParam, 0u);
  EXPECT_EQ(Layout.KeypadBottomRowTop, Layout.ScreenHeight - PinPad.Kh);
}

TEST_F(PadsTest, OnlyAnEmergencyNumberIsDialled) {
  OpenDialPad();
  Dial(u"5556");
  DialEmergencyNumber();
  EXPECT_EQ(Count(WM_Dial), 0u);
  EXPECT_NE(DialImages.StatusText.width, 0) << "\"invalid\"";
  Post(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));  // the next pen-down takes it away
  Post(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(DialImages.StatusText.width, 0);

  DialPadErase(true);
  WCHAR list[1024] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetEmergencyCallList(list, 1024)));
  // The list holds several zero-terminated entries in a row. Turning the pointer into a string
  // stops at the first zero, so just the first number is dialled.
  Dial(list);               // the device's first emergency number
  Post(WM_KEYDOWN, VK_F3);  // Talk dials
  PumpFor(2);
  ASSERT_EQ(Count(WM_Dial), 1u);
  EXPECT_EQ(ServiceMessages(WM_Dial).back().wParam, 0u);
  // The WM_Dial message says only what to do, 0 to dial and 1 to hang up. The number itself
  // travels through the DialNumber setting, which must therefore hold it.
  WCHAR written[81] = {};
  ASSERT_TRUE(ReadSettingString(u"DialNumber", written, 81));
  EXPECT_EQ(std::u16string(written), std::u16string(list));
  EXPECT_EQ(DialPad.CallPlaced, 1);
}

// A call the dial pad placed is followed to its end and nothing of the lock screen's own tears
// it down or covers it.
TEST_F(PadsTest, TheDialPadsCallRunsToItsEnd) {
  OpenDialPad();
  Dial(u"112");
  // The call events are posted straight to the window without dialling, so the log has no WM_Dial
  // until End is pressed.
  Post(WM_CallDialing);
  EXPECT_EQ(DialPad.SubState, DIAL_DIALING);
  Dial(u"9");
  EXPECT_EQ(Number(), u"112") << "keys wait while dialing";
  Post(WM_CallConnected);
  EXPECT_EQ(DialPad.SubState, DIAL_CONNECTED);
  ServiceLog().clear();
  // Moves the device's clock by 2.1 seconds, just past the two that the call's counter has to
  // show.
  TheDevice().Phone({"clock", "advance", "2100"});
  ASSERT_TRUE(Pump([] { return DialPad.CallSeconds >= 2; }));
  EXPECT_NE(DialImages.StatusText.width, 0) << "the running time";

  // Each of these closes the pads or changes the screen when no call is up; during the call the
  // dial pad has to stay through all of them.
  for (UINT message :
       {WM_RunCaller, WM_CloseOverlays, WM_IdleCloseOverlays, WM_BACKLIGHT_OFF, WM_Unlock}) {
    Post(message, 0, message == WM_RunCaller ? CALL_INCOMING_LOCKED : 0);
    EXPECT_EQ(State.ScreenState, SCREEN_DIAL_PAD) << message;
  }
  Post(WM_ShutDown, 0);
  EXPECT_EQ(State.ScreenState, SCREEN_DIAL_PAD) << "no power-off slider over the call";
  TurnScreenOff(0);
  EXPECT_EQ(State.ScreenState, SCREEN_DIAL_PAD);
  SlideOutPasswordPad(0);
  EXPECT_EQ(State.ScreenState, SCREEN_DIAL_PAD);
  EXPECT_EQ(Count(WM_Dial), 0u) << "nothing hung up";

  Post(WM_KEYDOWN, VK_F4);  // End hangs up
  ASSERT_EQ(Count(WM_Dial), 1u);
  EXPECT_EQ(ServiceMessages(WM_Dial).back().wParam, 1u);
  Post(WM_CallDisconnected);
  EXPECT_EQ(DialPad.SubState, DIAL_IDLE);
  EXPECT_EQ(State.ScreenState, SCREEN_DIAL_PAD);
  EXPECT_EQ(Count(WM_Unlock), 0u);
  // Just over the four seconds for which the call's time stays on the idle pad.
  TheDevice().Phone({"clock", "advance", "4100"});
  ASSERT_TRUE(Pump([] { return DialImages.StatusText.width == 0; }))
      << "the call's time goes after four seconds";
}

TEST_F(PadsTest, ConnectedKeysGoToThePhoneProgram) {
  OpenDialPad();
  Dial(u"112");
  Post(WM_CallConnected);
  // Taken before the keys are pressed, so that both searches below cover the same stretch of the
  // trace. They may then look for the 5 (code 53) before the star (code 42), although the star was
  // pressed first.
  const int64_t since = TheDevice().LastTraceTime();
  ServiceLog().clear();
  DialPadKey(kDialLabelStar);
  DialPadKey(5);
  EXPECT_EQ(Count(WM_PlayDtmf), 0u);
  ASSERT_TRUE(TheDevice().WaitTrace(
      harness::MessageTrace("post", "", "MSCprog", WM_PhoneDialKey) + "\"wParam\":53", 3000,
      nullptr, since));
  EXPECT_TRUE(TheDevice().WaitTrace(
      harness::MessageTrace("post", "", "MSCprog", WM_PhoneDialKey) + "\"wParam\":42", 1000,
      nullptr, since))
      << "star as '*'";
}

// ---- The power-off slider

class ShutDownTest : public PadsTest {
 protected:
  void SetUp() override {
    PadsTest::SetUp();
    DeleteSetting(u"PasswordLock");
  }
};

TEST_F(ShutDownTest, SliderCoversTheScreenGreyAndCancelRestoresIt) {
  Lock();
  // Remembered before the slider moves the row, to compare with after closing.
  const int sliderRow = Layout.SliderRowTop;
  Post(WM_ShutDown, 0);
  ASSERT_EQ(State.ScreenState, SCREEN_SHUTDOWN);
  ASSERT_FALSE(ServiceMessages(WM_ShutDown).empty());
  EXPECT_EQ(ServiceMessages(WM_ShutDown).back().wParam, 0u);
  Surface& background = ShutDownImages.Background;
  ASSERT_NE(background.width, 0);
  int grey = 0;
  // Looks at every 97th pixel. The expected count rounds up because index 0 is included: 76800
  // pixels would give (76800 + 96) / 97 = 792.
  for (LONG i = 0; i < background.PixelCount(); i += 97) {
    const WORD p = background.pixels[i];
    // A pixel has 5 bits of red, 6 of green and 5 of blue. Green drops its lowest bit to be
    // comparable, so 0x8410 gives 16, 16 and 16 and counts as grey.
    grey += (p >> 11) == ((p >> 6) & 0x1F) && (p >> 11) == (p & 0x1F);
  }
  EXPECT_EQ(grey, int((background.PixelCount() + 96) / 97));
  EXPECT_EQ(Layout.SliderRowTop, Lengths.Margin + Lengths.SmallText) << "the track near the top";

  // buttonG.png's cell of 128 x 36, 47 above the bottom: wider than the left half, so from the
  // left edge, its last column at 127.
  Post(WM_LBUTTONDOWN, 0, MAKELPARAM(127, 320 - 47 + 5));
  Post(WM_LBUTTONUP, 0, MAKELPARAM(127, 320 - 47 + 5));
  ASSERT_TRUE(Pump([] { return State.ScreenState == SCREEN_LOCK; }));
  EXPECT_EQ(ServiceMessages(WM_ShutDown).back().wParam, 1u);
  EXPECT_EQ(Layout.SliderRowTop, sliderRow) << "the lock screen's slider row again";
  EXPECT_TRUE(IsWindowVisible(Program.LockWindow));
  EXPECT_EQ(ShutDownImages.Background.width, 0);
}

TEST_F(ShutDownTest, ClosesByItselfAfterTwentySecondsWithoutATouch) {
  Lock();
  Post(WM_ShutDown, 0);
  TheDevice().Phone({"clock", "advance", "15000"});
  PumpFor(50);
  Post(WM_LBUTTONDOWN, 0, MAKELPARAM(120, 160));  // a touch elsewhere starts the 20 s again
  Post(WM_LBUTTONUP, 0, MAKELPARAM(120, 160));
  // Thirty seconds have passed in all but only fifteen since the touch, so the slider must still
  // be there. The six that follow make 21.
  TheDevice().Phone({"clock", "advance", "15000"});
  PumpFor(50);
  EXPECT_EQ(State.ScreenState, SCREEN_SHUTDOWN);
  TheDevice().Phone({"clock", "advance", "6000"});
  ASSERT_TRUE(Pump([] { return State.ScreenState == SCREEN_LOCK; }));
  EXPECT_EQ(ServiceMessages(WM_ShutDown).back().wParam, 1u);
}

TEST_F(ShutDownTest, ItsTextSaysWhatTheSlideWillDo) {
  // No maker's library on this device, no ShutDownEXE: the phone soft-resets.
  DeleteSetting(u"ShutDownEXE");
  EXPECT_FALSE(CanPowerOff());
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                 &disposition);
  const std::u16string missing = u"\\Windows\\nothere.exe";
  RegSetValueEx(key, u"ShutDownEXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                DWORD((missing.size() + 1) * 2));
  // The setting alone isn't enough; the program it names has to exist. The answer also changes as
  // soon as the value does, with no reload in between.
  EXPECT_FALSE(CanPowerOff()) << "a program that does not exist";
  const std::u16string present = u"\\Program Files\\Varnel\\varnel.exe";
  // The size is in bytes and includes the terminator, two bytes for each character.
  RegSetValueEx(key, u"ShutDownEXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(present.c_str()),
                DWORD((present.size() + 1) * 2));
  RegCloseKey(key);
  EXPECT_TRUE(CanPowerOff());
  DeleteSetting(u"ShutDownEXE");
}

// The slide asks the service (sent, so it answers first); a phone that is still on a second
// later gets its screen back instead of staying black.
TEST_F(ShutDownTest, ASlideThatDoesNotPowerOffGivesTheScreenBack) {
  Lock();
  Post(WM_ShutDown, 0);
  // Drops the message that announced the slider, so the WM_ShutDown found below can only come from
  // its closing.
  ServiceLog().clear();
  ConfirmShutDown();
  PumpFor(2);
  EXPECT_EQ(Count(WM_PowerDown), 1u);
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK);
  ASSERT_FALSE(ServiceMessages(WM_ShutDown).empty());
  EXPECT_EQ(ServiceMessages(WM_ShutDown).back().wParam, 1u);
  EXPECT_TRUE(IsWindowVisible(Program.LockWindow));
  EXPECT_FALSE(Display.suspended);
}

// Over another program: closing hides the lock screen again, unless the phone is locked.
TEST_F(ShutDownTest, ClosingGoesBackToTheWindowInFrontButNeverUncoversALockedPhone) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = u"PadsTestFront";
  RegisterClass(&wc);
  HWND front = CreateWindowEx(0, u"PadsTestFront", u"front", WS_VISIBLE, 0, 0, 240, 320, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(front, nullptr);
  // The state is set by hand instead of through Lock, which gives both cases the same window in
  // front and leaves LockScreenUp as the only difference.
  for (BYTE locked : {0, 1}) {
    ResetLockScreen();
    State.LockScreenUp = locked;
    // The other window has to be in front before the slider opens, since closing depends on what
    // was there.
    SetForegroundWindow(front);
    PumpFor(5);
    Post(WM_ShutDown, 0);
    ASSERT_EQ(State.ScreenState, SCREEN_SHUTDOWN);
    EXPECT_TRUE(IsWindowVisible(Program.LockWindow));
    Post(WM_ShutDown, 1);  // the power button
    EXPECT_EQ(State.ScreenState, SCREEN_LOCK);
    // The lock window was visible under the slider in both cases; after closing it may remain so
    // only when the phone is locked.
    EXPECT_EQ(IsWindowVisible(Program.LockWindow) != 0, locked == 1) << "locked " << int(locked);
  }
  DestroyWindow(front);
}

}  // namespace
}  // namespace lockscreen_test
