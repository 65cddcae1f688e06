// The clock on the 240 x 320 device: the clock kinds from the theme's clock folders, the pictures
// each time shows, the swap of the two clocks by a tap, the date line with the lunar date and the
// next alarm's countdown. The device clock nearly stands still meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/protocol.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/panel_text.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "tests/lockscreen/panel_fixture.h"

namespace lockscreen_test {
namespace {

namespace fs = std::filesystem;

// A copy of a clock folder of the theme under another name, removed with the object.
class ClockFolder {
 public:
  // Clears the folder first, because fs::copy throws when a file of that name is already there, as
  // it would be after a run that stopped before the destructor.
  ClockFolder(const std::string& from, const std::string& name) : folder_(GfxFolder() / name) {
    fs::remove_all(folder_);
    fs::copy(GfxFolder() / from, folder_);
  }
  // Also runs when a failed ASSERT leaves the test early, so the extra folder does not stay in the
  // theme for the tests that follow.
  ~ClockFolder() { fs::remove_all(folder_); }
  const fs::path& path() const { return folder_; }

 private:
  fs::path folder_;
};

class ClockTest : public PanelTest {
 protected:
  // The settings are copied before the ASSERT: gtest calls TearDown even after a fatal failure
  // here, and TearDown writes saved_ back.
  void SetUp() override {
    PanelTest::SetUp();
    saved_ = Settings;
    ASSERT_EQ(TheDevice().Phone({"clock", "speed", "0.001"}), 0);
  }
  // The settings and the first clock are put back before LoadClock, which takes no arguments and
  // so has to find them in place. A test stopped between its two taps would otherwise leave the
  // second clock on show for the next one.
  void TearDown() override {
    Settings = saved_;
    Clock.SecondClockShown = 0;
    LoadClock();
    TheDevice().Phone({"clock", "speed", "10"});
  }
  // Sets the device clock only; the tests then call UseClock or UpdateTime to have the new time
  // drawn.
  void At(const std::string& time) { ASSERT_EQ(TheDevice().Phone({"clock", "set", time}), 0); }
  // Both settings must be written before LoadClock, and the pictures loaded before UpdateTime
  // draws with them. The 30 and 20 are the buffers' sizes in characters, ending zero included.
  // Passing true keeps a changed date from being posted to the service.
  void UseClock(LPCWSTR folder, LPCWSTR format) {
    wcscpy_s(Settings.ClockPath, 30, folder);
    wcscpy_s(Settings.ClockFormat, 20, format);
    LoadClock();
    UpdateTime(true);
  }
  // Loads the file afresh and compares the pixels. A file that cannot be loaded gives false, so a
  // missing picture fails the check instead of matching an empty one.
  static bool IsFile(const Surface& picture, const std::u16string& name) {
    Surface file;
    return LoadPicture(file, name.c_str()) && SamePicture(picture, file);
  }
  LockSettings saved_;
};

// Digits stand for themselves, the colon becomes C, and A, B, D, M and P keep their case. Whatever
// else is tried, such as a space or a Q, becomes S.
TEST_F(ClockTest, EachCharacterHasItsPictureLetter) {
  const std::u16string in = u"0123456789:ABDMPabdmp xQ.-", out = u"0123456789CABDMPabdmpSSSSS";
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(ClockCharClass(in[i]), out[i]) << i;
}

TEST_F(ClockTest, DigitPicturesShowTheTimeAndCentreIt) {
  At("2026-03-05T09:41:00");
  UseClock(u"clock\\", u"H':'mm");
  EXPECT_EQ(Clock.Kind, CLOCK_DIGITS);
  EXPECT_EQ(std::u16string(Clock.ShownDigits), u"9:41");
  EXPECT_TRUE(IsFile(ClockImages.Digits[1], u"clock\\C.png"));
  // Each picture brings a gap of 3 pixels, the last one too. Centring adds 3 to the screen width
  // to leave that trailing gap out: pictures of 120 pixels in all give a width of 132, and on 240
  // pixels x is (240 + 3 - 132) / 2 = 55, with 56 left free on the right.
  int width = 0;
  for (int i = 0; i < 4; ++i) width += ClockImages.Digits[i].width + 3;
  EXPECT_EQ(Clock.ClockWidth, width);
  EXPECT_EQ(Clock.ClockX, (Layout.ScreenWidth + 3 - width) / 2);
  EXPECT_EQ(Sizes.clockHeight, ClockImages.Digits[0].height);
  // A leading zero is the blank digit when the folder has one.
  UseClock(u"clock\\", u"HH':'mm");
  EXPECT_EQ(std::u16string(Clock.ShownDigits), u"B9:41");
  EXPECT_TRUE(IsFile(ClockImages.Digits[0], u"clock\\B.png"));
}

TEST_F(ClockTest, ATwelveHourClockOnABackgroundShowsTheDividerAndTheMorning) {
  ClockFolder framed("clock", "clockT");
  // Borrowed pictures do here, since the test compares the clock's height with whatever background
  // was loaded.
  fs::copy_file(GfxFolder() / "ptbox.png", framed.path() / "bg.png");
  fs::copy_file(GfxFolder() / "clock" / "C.png", framed.path() / "D.png");
  At("2026-03-05T09:41:00");
  UseClock(u"clockT\\", u"h':'mm");
  EXPECT_EQ(Clock.Kind, CLOCK_DIGITS_ON_BACKGROUND);
  // The single h asked for is widened to hh, so the time fills five places: 09:41 becomes B9D41,
  // with the blank digit for the zero and D for the colon.
  EXPECT_EQ(std::u16string(Clock.Format), u"hh':'mm");
  EXPECT_EQ(std::u16string(Clock.ShownDigits), u"B9D41");
  EXPECT_TRUE(Clock.AmPmIndicator);
  EXPECT_TRUE(IsFile(ClockImages.AmPm, u"clockT\\a.png"));
  EXPECT_EQ(Sizes.clockHeight, ClockImages.Background.height);
  At("2026-03-05T21:42:00");
  UpdateTime(true);
  EXPECT_TRUE(IsFile(ClockImages.AmPm, u"clockT\\p.png"));
}

TEST_F(ClockTest, AnalogueHandsAreQuarterPicturesTurnedByTheirQuarter) {
  struct Case {
    const char* time;
    // Positions run from 0 to 59, and the hour hand moves on one for every 12 minutes: 9:41 gives
    // 9 * 5 + 41 / 12 = 48, and 14:05 gives 2 * 5 + 0 = 10.
    int second, minute, hourPosition;
  };
  const Case cases[] = {{"2026-03-05T09:41:15", 15, 41, 48}, {"2026-03-05T14:05:44", 44, 5, 10}};
  for (const Case& c : cases) {
    At(c.time);
    UseClock(u"clockA\\", u"H':'mm");
    ASSERT_EQ(Clock.Kind, CLOCK_ANALOGUE);
    EXPECT_EQ(std::u16string(Clock.Format), u"Hmmss") << "a seconds hand: a text every second";
    const struct {
      const Surface& picture;
      const ClockHand& hand;
      const char16_t* prefix;
      int position;
    } hands[] = {{ClockImages.SecondHand, Clock.SecondHand, u"cs", c.second},
                 {ClockImages.MinuteHand, Clock.MinuteHand, u"cm", c.minute},
                 {ClockImages.HourHand, Clock.HourHand, u"ch", c.hourPosition}};
    for (const auto& h : hands) {
      ASSERT_EQ(h.hand.LastPosition, h.position) << c.time;
      Surface file, turned;
      // The folder holds the pictures of one quarter, numbered 0 to 14. Position 48 is step 3 of
      // quarter 3, so the expected hand is ch3.png turned; minute 41 is cm11.png in quarter 2.
      const std::string step = std::to_string(h.position % 15);
      const std::u16string name = u"clockA\\" + std::u16string(h.prefix) +
                                  std::u16string(step.begin(), step.end()) + u".png";
      ASSERT_TRUE(LoadPicture(file, name.c_str())) << c.time;
      // Rotate takes 1, 2 and 4 for the turned quarters, so the quarter number cannot be passed as
      // it is: quarter 3 needs 4.
      static constexpr int kTurn[4] = {0, 1, 2, 4};
      const int turn = kTurn[h.position / 15];
      if (turn == 0) {
        EXPECT_TRUE(SamePicture(h.picture, file)) << c.time;
      } else {
        ASSERT_TRUE(Surface::Rotate(turned, file, turn));
        EXPECT_TRUE(SamePicture(h.picture, turned)) << c.time << " " << int(h.position);
      }
      EXPECT_EQ(h.hand.X, (Layout.ScreenWidth - h.picture.width) / 2)
          << "centred with AlignClock 1";
    }
    // The seconds tell the two cases apart: 15 is the morning one.
    EXPECT_TRUE(IsFile(ClockImages.AmPm, c.second == 15 ? u"clockA\\ca.png" : u"clockA\\cp.png"));
  }
}

TEST_F(ClockTest, WithoutPicturesTheTimeIsText) {
  At("2026-03-05T09:41:00");
  UseClock(u"", u"H':'mm");
  EXPECT_EQ(Clock.Kind, CLOCK_TEXT);
  Surface text;
  // The expected picture comes from the same renderer, so the test does not depend on the look of
  // the font.
  RenderPanelText(text, 64, 400, RGB(255, 255, 255), u"9:41");
  EXPECT_TRUE(SamePicture(ClockImages.TextClock, text));
  EXPECT_EQ(Sizes.clockHeight, text.height);
}

TEST_F(ClockTest, AMissingDigitLeavesItsPlaceEmpty) {
  ClockFolder gap("clock", "clockM");
  fs::remove(gap.path() / "4.png");
  At("2026-03-05T09:41:00");
  UseClock(u"clockM\\", u"H':'mm");
  EXPECT_EQ(ClockImages.Digits[2].width, 0);
  // The missing 4 adds neither a width nor a gap: three pictures with 3 pixels each make the 9.
  EXPECT_EQ(Clock.ClockWidth, ClockImages.Digits[0].width + ClockImages.Digits[1].width +
                                  ClockImages.Digits[3].width + 9);
}

TEST_F(ClockTest, AStillTapOnTheClockSwapsTheTwoClocks) {
  At("2026-03-05T09:41:00");
  wcscpy_s(Settings.Clock2Path, 30, u"clockH\\");
  wcscpy_s(Settings.Time2Format, 20, u"H':'mm");
  UseClock(u"clock\\", u"H':'mm");
  // Puts the pen down at x 120 and moves it dx pixels sideways before asking for the swap. The
  // tick is set anew for each tap, 100 ms back.
  const auto tap = [](int dx) {
    Input.PenDownX = 120;
    Input.PenDownY = 50;
    Input.PenX = 120 + dx;
    Input.PenY = 50;
    Input.TapTick = GetTickCount() - 100;
    return SwapClockOnTap();
  };
  EXPECT_FALSE(tap(25)) << "a moved pen is no tap";
  ASSERT_TRUE(tap(2));
  EXPECT_EQ(Clock.SecondClockShown, 1);
  EXPECT_EQ(std::u16string(Clock.Folder), u"clockH\\");
  EXPECT_TRUE(IsFile(ClockImages.Digits[0], u"clockH\\9.png"));
  // The second clock may have another height, so the swap must also move the date line.
  EXPECT_EQ(Layout.DateTop, Sizes.clockHeight + 28);
  ASSERT_TRUE(tap(0));
  EXPECT_EQ(std::u16string(Clock.Folder), u"clock\\");
  Settings.Clock2Path[0] = 0;
  EXPECT_FALSE(tap(0)) << "no second clock: nothing to swap to";
}

TEST_F(ClockTest, TheDateLineShowsTheLunarDateAsAsked) {
  // This is the first day of a lunar year, which gives the expected text its first month and first
  // day.
  At("2023-01-22T10:00:00");
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  WCHAR date[50];
  GetDateFormat(LOCALE_SYSTEM_DEFAULT, 0, &now, Settings.DateFormat, date, 50);
  Surface plain, lunar;
  RenderPanelText(plain, Settings.TextHeight, 500, RGB(255, 255, 255), date);
  RenderPanelText(lunar, Settings.TextHeight, 500, RGB(255, 255, 255), u"二零二三年正月初一");
  for (BYTE mode : {BYTE(0), BYTE(1)}) {
    Settings.ShowLunarDate = mode;
    DrawDateLine(date);
    EXPECT_TRUE(SamePicture(ClockImages.Date, mode == 0 ? plain : lunar)) << int(mode);
  }
  // Mode 2 stacks both lines, so the picture is as wide as the wider one and as high as the two
  // together.
  Settings.ShowLunarDate = 2;
  DrawDateLine(date);
  EXPECT_EQ(ClockImages.Date.width, std::max(plain.width, lunar.width));
  EXPECT_EQ(ClockImages.Date.height, plain.height + lunar.height);
  EXPECT_EQ(Sizes.dateHeight, ClockImages.Date.height);
  EXPECT_EQ(Layout.DateX, (Layout.ScreenWidth - ClockImages.Date.width) / 2);
}

TEST_F(ClockTest, TheAlarmCountdownCountsDaysHoursAndMinutes) {
  // File times count units of 100 nanoseconds, so a second is 10000000 of them and a minute
  // 600000000.
  constexpr uint64_t kMinute = 600000000ull, kHour = 60 * kMinute, kDay = 24 * kHour;
  const uint64_t now = 133000000000000000ull;
  const struct {
    uint64_t ahead;
    const char16_t* text;
  } cases[] = {{kDay + kHour + 30 * 10000000ull, u" (in 1 day 1 hour)"},
               {2 * kDay, u" (in 2 days)"},
               {3 * kDay + 5 * kHour, u" (in 3 days 5 hours)"},
               {kHour, u" (in 1 hour)"},
               {2 * kHour + 7 * kMinute, u" (in 2 hours 7 minutes)"},
               {kHour + kMinute, u" (in 1 hour 1 minute)"},
               {45 * kMinute, u" (in 45 minutes)"},
               {59 * 10000000ull, u""}};
  for (const auto& c : cases) {
    WCHAR text[64];
    AlarmCountdownText(now + c.ahead, now, text, 64);
    EXPECT_EQ(std::u16string(text), c.text);
  }
  WCHAR past[64];
  // The times are unsigned, so a plain subtraction would wrap to a huge countdown here.
  AlarmCountdownText(now - kHour, now, past, 64);
  EXPECT_EQ(std::u16string(past), u"") << "a past alarm has no countdown";
}

TEST_F(ClockTest, TheNextAlarmIsReadAndShownBelowTheDate) {
  At("2026-03-05T22:00:00");
  Settings.ShowAlarm = 1;
  // The third field is the day of the week, which SystemTimeToFileTime ignores. From 22:00 to 7:30
  // on the next day is 9 hours 30 minutes.
  SYSTEMTIME alarm = {2026, 3, 0, 6, 7, 30, 0, 0};
  FILETIME next = {};
  SystemTimeToFileTime(&alarm, &next);
  SetBinary(HKEY_CURRENT_USER, u"System\\State\\Shell\\Alarms", u"Next", &next, sizeof(next));
  UpdateNextAlarm();
  EXPECT_EQ(std::u16string(Clock.AlarmText), u"7:30a");
  Surface line;
  RenderPanelText(line, Settings.TextHeight, 400, RGB(255, 255, 255),
                  u"7:30a (in 9 hours 30 minutes)");
  EXPECT_TRUE(SamePicture(ClockImages.Alarm, line));
  EXPECT_EQ(Sizes.belowDateHeight, line.height);
  // A stored zero means no alarm: the line's picture is emptied and its height given back to the
  // layout.
  const uint64_t none = 0;
  SetBinary(HKEY_CURRENT_USER, u"System\\State\\Shell\\Alarms", u"Next", &none, sizeof(none));
  UpdateNextAlarm();
  EXPECT_EQ(ClockImages.Alarm.width, 0);
  EXPECT_EQ(Sizes.belowDateHeight, 0);
}

TEST_F(ClockTest, ANewDateAsksTheServiceToReadItsAppointmentsAgain) {
  Settings.ShowAppointment = 1;
  At("2026-03-05T23:59:00");
  // Makes the 5th the known date and lets its message arrive before the log is cleared, so it is
  // not counted below.
  UpdateTime(false);
  PumpFor(5);
  ServiceLog().clear();
  At("2026-03-06T00:00:30");
  UpdateTime(true);
  PumpFor(5);
  EXPECT_TRUE(ServiceMessages(PIM_ITEM_CHANGED_REMOTE).empty()) << "not with noServicePost";
  // The silent update has already taken in the 6th, so another day is needed for the date to be
  // new again.
  At("2026-03-07T00:00:30");
  UpdateTime(false);
  EXPECT_TRUE(Pump([] { return ServiceMessages(PIM_ITEM_CHANGED_REMOTE).size() == 1; }));
}

}  // namespace
}  // namespace lockscreen_test
