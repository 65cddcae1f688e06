// The browser's rules that need no screen: scrolling physics, the status bar's arithmetic and the
// name order of every list.
#include "browser/lists.h"
#include "browser/scrolling.h"
#include "browser/status_bar.h"
#include "platform/base/utf.h"
#include "tests/browser/program_fixture.h"

namespace browser_test {
namespace {

// Calls the scrolling, status bar and name-order functions directly, with no window and no
// pumping. The scrolling tests work on the global Scroll: each that changes it saves it, starts
// from a fresh state, sets the limit and speed it needs, steps the physics with ScrollBy, TrackPen
// or ScrollTick, and puts the saved state back at the end. Offsets run from 0 at the top down to
// the negative MinScroll.
TEST(Scrolling, TheBounceStepShrinksWithTheDistance) {
  // Far out the step is a quarter of the distance: 25 for 100, 50 for 200. Nearer in, it is a
  // fixed 20 or 10, doubled at a shift of 1. The last 5 are taken whole, so the bounce ends
  // exactly at the limit.
  const struct {
    int shift, distance, step;
  } cases[] = {{0, 100, 25}, {0, 30, 20},  {0, 15, 10}, {0, 5, 5},
               {1, 70, 40},  {1, 200, 50}, {1, 30, 20}};
  for (const auto& c : cases)
    EXPECT_EQ(BounceStep(c.distance, BYTE(c.shift)), c.step) << c.distance;
}

TEST(Scrolling, AFlingDecaysByPointEightOneATickAndEndsAtAZeroStep) {
  const ScrollState saved = Scroll;
  Scroll = {};
  // So far away that the fling dies out by itself and never meets the end.
  Scroll.MinScroll = -100000;
  Scroll.Vertical.Distance = 80;
  Scroll.Vertical.Time = 40;
  std::vector<int> steps;
  int before = Scroll.ScrollOffset;
  for (int tick = 0; tick < 100 && Scroll.Vertical.Distance != 0; ++tick) {
    ScrollTick(0);
    // Scrolling on lowers the offset, so the difference is positive.
    steps.push_back(before - Scroll.ScrollOffset);
    before = Scroll.ScrollOffset;
  }
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps[0], 160);  // |80| x 80 / 40
  // The distance shrinks to 0.9 of itself each tick, and the step goes with its square, hence
  // 0.81. 80 becomes 72, and 72 x 72 / 40 = 129.6 is cut to 129.
  EXPECT_EQ(steps[1], int(72.0 * 72.0 / 40));
  EXPECT_EQ(steps.back(), 0);
  EXPECT_EQ(Scroll.Vertical.Distance, 0);
  Scroll = saved;
}

TEST(Scrolling, ContentThatFitsNeverMoves) {
  const ScrollState saved = Scroll;
  Scroll = {};
  // MinScroll is 0 in a fresh state, which means that the content fits; both a direct move and a
  // fling must then be ignored.
  ScrollBy(500);
  Scroll.Vertical.Distance = 300;
  Scroll.Vertical.Time = 10;
  ScrollTick(0);
  EXPECT_EQ(Scroll.ScrollOffset, 0);
  EXPECT_FALSE(Scroll.Overscrolled);
  Scroll = saved;
}

TEST(Scrolling, AnOverscrolledListSpringsBack) {
  const ScrollState saved = Scroll;
  Scroll = {};
  Scroll.MinScroll = -1000;
  ScrollBy(-120);  // pulled down past the top
  ASSERT_TRUE(Scroll.Overscrolled);
  // The count keeps a bounce that never settles from hanging the test.
  for (int i = 0; i < 20 && Scroll.Overscrolled; ++i) ScrollTick(0);
  EXPECT_EQ(Scroll.ScrollOffset, 0);
  // Ends 100 past the limit of -1000, so the list must spring back to the limit and not to the
  // top.
  ScrollBy(1100);  // past the end
  for (int i = 0; i < 20 && Scroll.Overscrolled; ++i) ScrollTick(0);
  EXPECT_EQ(Scroll.ScrollOffset, -1000);
  Scroll = saved;
}

TEST(Scrolling, OnlyAFasterMoveAddsToTheFling) {
  const ScrollState saved = Scroll;
  Scroll = {};
  double dx = 0, dy = 0;
  StartPenTrack(0, 500, 1000);
  TrackPen(0, 480, 1010, 0, &dx, &dy);  // 2000 px/s up
  EXPECT_EQ(dy, 20);
  EXPECT_EQ(Scroll.Vertical.Distance, 20);
  // 30 pixels in 10 ms is 3000 px/s against 2000 before, so the distance grows from 20 to 50.
  TrackPen(0, 450, 1020, 0, &dx, &dy);  // faster: added
  EXPECT_EQ(Scroll.Vertical.Distance, 50);
  TrackPen(0, 440, 1030, 0, &dx, &dy);  // slower: kept
  EXPECT_EQ(Scroll.Vertical.Distance, 50);
  // 20 pixels in 1 ms, the other way: the 50 gathered so far is dropped, not reduced to 30.
  TrackPen(0, 460, 1031, 0, &dx, &dy);  // back down, faster: starts again
  EXPECT_EQ(Scroll.Vertical.Distance, -20);
  TrackPen(0, 460, 1100, 0, &dx, &dy);  // resting: no speed
  EXPECT_EQ(Scroll.Vertical.LastSpeed, 0);
  Scroll = saved;
}

TEST(StatusBar, SignalOperatorHeadsetAndCellularArithmetic) {
  EXPECT_EQ(SignalBarsOf(100), 5);
  EXPECT_EQ(SignalBarsOf(14), 0);
  EXPECT_EQ(SignalBarsOf(15), 1);
  WCHAR shown[40];
  FitOperatorName(u"Twelve Chars", false, shown, 40);
  // Twelve characters still fit. Thirteen are cut to ten and three dots; with the flag set the
  // limit is lower and seven are kept.
  EXPECT_EQ(std::u16string(shown), u"Twelve Chars");
  FitOperatorName(u"Thirteen Char", false, shown, 40);
  EXPECT_EQ(std::u16string(shown), u"Thirteen C...");
  FitOperatorName(u"Ten Chars!", true, shown, 40);
  EXPECT_EQ(std::u16string(shown), u"Ten Cha...");
  // 0x14 is 0x10 and 0x04 together: without the 0x04 the icon is the plain headset one of the 0x10
  // kind, and without both it is the wired one.
  EXPECT_EQ(HeadsetIconOf(0x14 | 1), ICON_BT_HANDSFREE);
  EXPECT_EQ(HeadsetIconOf(0x10 | 1), ICON_BT_HEADSET);
  EXPECT_EQ(HeadsetIconOf(1), ICON_HEADSET);
  EXPECT_EQ(HeadsetIconOf(0), ICON_NONE);
  // The result is the place of the highest set bit, counted from 1: 0x41 has bits 0 and 6 and
  // gives 7, 0x06 has bits 1 and 2 and gives 3.
  EXPECT_EQ(CellularKindOf(0x41), 7);
  EXPECT_EQ(CellularKindOf(0x06), 3);
  EXPECT_EQ(CellularKindOf(0), 0);
}

TEST(Names, UpperCaseFormsInOrderAndAPrefixFirst) {
  std::vector<std::u16string> names = {u"beta", u"Alpha",  u"alp", u"Ärger",
                                       u"zeta", u"ALPHA2", u"b"};
  std::sort(names.begin(), names.end(), CompareNames);
  // Upper-case forms compare by character code, not by a language's alphabet, so Ä (0xC4) comes
  // after Z (0x5A).
  const std::vector<std::u16string> expected = {u"alp",  u"Alpha", u"ALPHA2", u"b",
                                                u"beta", u"zeta",  u"Ärger"};
  EXPECT_EQ(names, expected);
  // Names differing only in case are equal, so neither comes first; sorting needs this in both
  // directions.
  EXPECT_FALSE(CompareNames(u"same", u"SAME"));
  EXPECT_FALSE(CompareNames(u"SAME", u"same"));
}

}  // namespace
}  // namespace browser_test
