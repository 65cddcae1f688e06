/*
 * Checks the screen's drawing code pixel by pixel on small in-memory back buffers: colours, views,
 * lines, filled shapes, clearing, grey and the fade to black. Each TestScreen stands for a screen
 * of a given size, format and back end, and presents and GDI set-up go to the fake behind g_fake.
 * Tests draw with a primitive, then read the result through the view or straight from the back
 * buffer. GuardsIntact tells whether anything was written outside that buffer, which is why many
 * cases reach beyond the edges on purpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "graphics/blit.h"
#include "platform/kernel/device_clock.h"
#include "tests/graphics/test_screen.h"

namespace {

const BYTE kRotations[] = {ROTATION_0, ROTATION_90, ROTATION_180, ROTATION_270};

// The angle is first brought into one turn, so -90 counts as 270 and 450 as 90. The codes are 0,
// 1, 2 and 4, with no 3, and an angle that is no quarter turn, such as 45, gives 0.
TEST(AngleToRotation, ReducesAnglesToCodes) {
  struct Case {
    int degrees;
    BYTE code;
  };
  const Case cases[] = {{0, 0},   {90, 1},  {180, 2}, {270, 4},  {-90, 4}, {-360, 0},
                        {450, 1}, {360, 0}, {45, 0},  {-270, 1}, {720, 0}, {630, 4}};
  for (const Case& c : cases) EXPECT_EQ(AngleToRotation(c.degrees), c.code) << c.degrees;
}

TEST(MakeColor, BothFormats) {
  TestScreen t565(2, 2);
  TestScreen t555(2, 2, SCREEN_FORMAT_RGB555);
  EXPECT_EQ(t565.screen.MakeColor(255, 255, 255), 0xFFFF);
  EXPECT_EQ(t555.screen.MakeColor(255, 255, 255), 0x7FFF);
  // RGB565 keeps five bits of red and blue and six of green: 8 >> 3 = 1, 4 >> 2 = 1 and 16 >> 3 =
  // 2. RGB555 keeps five of each, so there green needs 8 to reach level 1.
  EXPECT_EQ(t565.screen.MakeColor(8, 4, 16), (1 << 11) | (1 << 5) | 2);
  EXPECT_EQ(t555.screen.MakeColor(8, 8, 16), (1 << 10) | (1 << 5) | 2);
  EXPECT_EQ(t555.screen.pixelFormat, SCREEN_FORMAT_RGB555);
  EXPECT_EQ(t555.screen.spreadShift, 15);
  // Shifting green's bits 0x03E0 up by 15 puts them at 0x01F00000, away from red and blue in
  // 0x7C1F. This leaves five free bits between neighbouring channels for the product of a
  // multiplication.
  EXPECT_EQ(t555.screen.spreadMask, 0x01F07C1Fu);
}

// A view is an origin and two byte steps. For every view pixel, the address made from these must
// be the one that View finds. The quarter turns swap width and height and ask for the column-wise
// loop.
TEST(Views, EveryRotationMapsTheViewOntoTheBackBuffer) {
  for (BYTE code : kRotations) {
    TestScreen t(4, 3);
    ASSERT_EQ(t.screen.SetView(code), 1);
    bool turned = code == ROTATION_90 || code == ROTATION_270;
    EXPECT_EQ(t.screen.rotation, code);
    EXPECT_EQ(t.screen.columnWalk, turned);
    EXPECT_EQ(t.screen.viewWidth, turned ? 3 : 4);
    EXPECT_EQ(t.screen.viewHeight, turned ? 4 : 3);
    for (LONG y = 0; y < t.screen.viewHeight; ++y) {
      for (LONG x = 0; x < t.screen.viewWidth; ++x) {
        BYTE* expected = reinterpret_cast<BYTE*>(&t.View(x, y));
        ASSERT_EQ(t.screen.viewOrigin + x * t.screen.viewXStep + y * t.screen.viewYStep, expected);
      }
    }
  }
}

// In GDI mode a request for a turned view leaves the origin, the size and the step of 2 bytes as
// they were, even after SetOrientation. SetView still goes through InitGdi, whose calls the fake
// counts.
TEST(Views, GdiAlwaysDrawsUnturnedAndRebuildsItsBackEnd) {
  TestScreen t(4, 3, SCREEN_FORMAT_RGB565, DISPLAY_GDI);
  t.screen.SetView(ROTATION_90);
  EXPECT_EQ(t.screen.rotation, 0);
  EXPECT_EQ(t.screen.viewOrigin, t.screen.viewOrigin0);
  EXPECT_EQ(t.screen.viewWidth, 4);
  EXPECT_EQ(g_fake.initGdiCalls, 2);
  t.screen.SetOrientation(ROTATION_180);
  EXPECT_EQ(t.screen.viewXStep, 2);
}

TEST(Views, DirectDrawTurnsItsViewOnlyByOrientation) {
  TestScreen t(4, 3, SCREEN_FORMAT_RGB565, DISPLAY_DDRAW);
  t.screen.SetOrientation(ROTATION_180);
  EXPECT_EQ(t.screen.rotation, ROTATION_180);
  EXPECT_EQ(t.screen.viewOrigin, t.screen.viewOrigin180);
  // In this mode SetRotation changes nothing: the half turn set by SetOrientation stays.
  t.screen.SetRotation(ROTATION_90);
  EXPECT_EQ(t.screen.rotation, ROTATION_180);
  EXPECT_EQ(t.screen.viewOrigin, t.screen.viewOrigin180);
  EXPECT_FALSE(t.screen.columnWalk);
}

// Unlike SetView, SetRotation keeps the origin here, so the picture lands unturned at (1, 1). Only
// rotation and columnWalk change, and they decide the order in which pixels are visited, not where
// they go.
TEST(Views, RawFrameBufferRotationOnlyChangesTheLoopOrder) {
  TestScreen t(4, 3);
  t.screen.SetRotation(ROTATION_270);
  EXPECT_EQ(t.screen.rotation, ROTATION_270);
  EXPECT_TRUE(t.screen.columnWalk);
  EXPECT_EQ(t.screen.viewOrigin, t.screen.viewOrigin0);
  Surface src;
  MakePicture(src, 2, 2, 0x100);
  src.DrawPart(t.screen, 1, 1, 0, 0, 0, 0, SRCCOPY, 32);
  EXPECT_EQ(t.screen.backBuffer[1 * 4 + 1], 0x100);
  EXPECT_EQ(t.screen.backBuffer[2 * 4 + 2], 0x103);
}

TEST(Views, GdiRotationTurnsRelativeToTheOrientationAndStaysInTheBackBuffer) {
  // Started in portrait 4 x 6; the display turns to landscape 6 x 4.
  for (BYTE code : kRotations) {
    TestScreen t(4, 6, SCREEN_FORMAT_RGB565, DISPLAY_GDI);
    // Set after the screen was built, so that it starts as 4 x 6 and a later InitGdi reads the
    // turned size. Both sizes have 24 pixels, so the same back buffer must serve and be filled
    // completely.
    g_fake.gdiWidth = 6;
    g_fake.gdiHeight = 4;
    ASSERT_EQ(t.screen.SetRotation(code), 1);
    EXPECT_EQ(t.screen.rotation, code);
    EXPECT_EQ(t.screen.columnWalk, code == ROTATION_90 || code == ROTATION_270);
    Surface src;
    ASSERT_EQ(src.Fill(t.screen, t.screen.viewWidth, t.screen.viewHeight, 0x1234, false, 0), 1);
    src.DrawPart(t.screen, 0, 0, 0, 0, 0, 0, SRCCOPY, 32);
    EXPECT_TRUE(t.GuardsIntact()) << int(code);
    for (DWORD i = 0; i < t.screen.pixelCount; ++i) ASSERT_EQ(t.screen.backBuffer[i], 0x1234);
  }
}

TEST(CanDraw, RefusedWhileSuspended) {
  TestScreen t(2, 2);
  EXPECT_EQ(t.screen.CanDraw(), 1);
  t.screen.Suspend();
  EXPECT_EQ(t.screen.CanDraw(), 0);
  EXPECT_EQ(t.screen.lastError, SCREEN_ERR_SUSPENDED);
}

// Which view columns of row y hold `colour` after a primitive; everything else must be untouched.
std::vector<std::pair<LONG, LONG>> Runs(TestScreen& t, WORD colour) {
  std::vector<std::pair<LONG, LONG>> runs;  // (row, first column) of each run, then its end
  for (LONG y = 0; y < t.screen.viewHeight; ++y) {
    for (LONG x = 0; x < t.screen.viewWidth; ++x) {
      if (t.View(x, y) != colour) continue;
      LONG end = x;
      while (end < t.screen.viewWidth && t.View(end, y) == colour) ++end;
      // Each run gives two entries. Columns 1 to 6 of row 1 become {1, 1} and {1, 7}, the second
      // being one past the end.
      runs.push_back({y, x});
      runs.push_back({y, end});
      // The pixel at `end` is known to have another colour, so the loop's own increment may step
      // over it.
      x = end;
    }
  }
  return runs;
}

// The end column is excluded, so 1 to 4 covers columns 1, 2 and 3. The ends may come in either
// order, but a negative x1 draws nothing, while a negative x2 is clipped to column 0. A line whose
// two rows differ is not drawn either.
TEST(DrawHLine, DrawsOnlyRowsInsideTheViewFromANonNegativeStart) {
  struct Case {
    int x1, y1, x2, y2;
    LONG first, end;  // -1: nothing
  };
  const Case cases[] = {{-5, 2, 5, 2, -1, -1},  {5, 2, -5, 2, 0, 5},    {1, 2, 4, 2, 1, 4},
                        {4, 2, 1, 2, 1, 4},     {2, 1, 100, 1, 2, -2},  {1, 2, 4, 3, -1, -1},
                        {1, -1, 4, -1, -1, -1}, {1, 99, 4, 99, -1, -1}, {3, 2, 3, 2, -1, -1}};
  for (BYTE code : kRotations) {
    for (const Case& c : cases) {
      TestScreen t(7, 5);
      t.screen.SetView(code);
      // The call returns 1 even when nothing is drawn, so the pixels alone tell the cases apart.
      ASSERT_EQ(t.screen.DrawHLine(c.x1, c.y1, c.x2, c.y2, 0xFFFF, 32), 1);
      std::vector<std::pair<LONG, LONG>> expected;
      if (c.first >= 0) {
        // The end value -2 stands for the view's right edge, which is 7 or 5 depending on the
        // turn.
        LONG end = c.end == -2 ? t.screen.viewWidth : c.end;
        expected = {{c.y1, c.first}, {c.y1, end}};
      }
      EXPECT_EQ(Runs(t, 0xFFFF), expected) << int(code) << " " << c.x1 << "," << c.x2;
      EXPECT_TRUE(t.GuardsIntact());
    }
  }
}

TEST(DrawHLine, BlendsBelowFullOpacity) {
  TestScreen t(4, 1);
  t.screen.DrawHLine(0, 0, 2, 0, 0xFFFF, 16);
  // White at 16 of 32 over black: 31 becomes 15 and 63 becomes 31, and 15, 31, 15 packed is
  // 0x7BEF.
  EXPECT_EQ(t.View(0, 0), 0x7BEF);
  EXPECT_EQ(t.View(1, 0), 0x7BEF);
  EXPECT_EQ(t.View(2, 0), 0);
}

TEST(FillRect, PlainAndRoundedShapes) {
  struct Case {
    int x1, y1, x2, y2;
    bool rounded;
    std::vector<std::pair<LONG, LONG>> runs;
  };
  // A rounded shape pulls in its outermost rows by two pixels on each side and the next ones by
  // one. Five rows of width 8 thus start at 2, 1, 0, 1, 2, four at 2, 1, 1, 2 and a single row at
  // 2. The shape follows the rectangle as given, before the view cuts it.
  const Case cases[] = {
      {1, 1, 7, 3, false, {{1, 1}, {1, 7}, {2, 1}, {2, 7}}},
      {7, 3, 1, 1, false, {{1, 1}, {1, 7}, {2, 1}, {2, 7}}},
      {-2, -2, 2, 1, false, {{0, 0}, {0, 2}}},
      {0,
       0,
       8,
       5,
       true,
       {{0, 2}, {0, 6}, {1, 1}, {1, 7}, {2, 0}, {2, 8}, {3, 1}, {3, 7}, {4, 2}, {4, 6}}},
      {0, 1, 8, 5, true, {{1, 2}, {1, 6}, {2, 1}, {2, 7}, {3, 1}, {3, 7}, {4, 2}, {4, 6}}},
      // Under four rows the rows stay inside the rectangle.
      {0, 1, 8, 4, true, {{1, 2}, {1, 6}, {2, 1}, {2, 7}, {3, 2}, {3, 6}}},
      {0, 2, 8, 3, true, {{2, 2}, {2, 6}}},
      // Cut by the view's bottom edge: the rows that are left keep their shape.
      {0, 4, 8, 9, true, {{4, 2}, {4, 6}, {5, 1}, {5, 7}, {6, 0}, {6, 8}}},
      {3, 3, 3, 6, false, {}},
  };
  for (const Case& c : cases) {
    TestScreen t(8, 7);
    Brush white;
    white.Create(0xFFFF);
    // FillRect takes its colour from the selected brush. Select keeps the pointer, so the brush
    // has to live as long as it is drawn with.
    t.screen.Select(&white);
    ASSERT_EQ(t.screen.FillRect(c.x1, c.y1, c.x2, c.y2, 32, c.rounded), 1);
    EXPECT_EQ(Runs(t, 0xFFFF), c.runs) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    EXPECT_TRUE(t.GuardsIntact());
  }
}

TEST(FillRect, StaysInsideTheBackBufferInEveryView) {
  for (BYTE code : kRotations) {
    TestScreen t(6, 4);
    t.screen.SetView(code);
    Brush brush;
    brush.Create(0x1111);
    t.screen.Select(&brush);
    const LONG w = t.screen.viewWidth, h = t.screen.viewHeight;
    t.screen.FillRect(-3, h - 2, w + 3, h + 5, 16, true);
    t.screen.FillRect(w - 1, -9, w + 9, 2, 32, true);
    // The last fill covers the whole view at full opacity, so every pixel must end as 0x1111
    // whatever the first two left. Those two are there for the guards, as they cross the edges
    // with rounded corners.
    t.screen.FillRect(-100, -100, 100, 100, 32, false);
    EXPECT_TRUE(t.GuardsIntact()) << int(code);
    for (DWORD i = 0; i < t.screen.pixelCount; ++i) ASSERT_EQ(t.screen.backBuffer[i], 0x1111);
  }
}

TEST(FillRect, NeedsABrush) {
  TestScreen t(4, 4);
  // With no brush selected the call fails before it touches a pixel.
  EXPECT_EQ(t.screen.FillRect(0, 0, 2, 2, 32, false), 0);
  EXPECT_EQ(t.screen.lastError, SCREEN_ERR_NULLOBJ);
  EXPECT_EQ(t.View(0, 0), 0);
}

TEST(Select, KeepsOneOfEachKind) {
  TestScreen t(2, 2);
  Brush a, b, pen, odd;
  pen.kind = OBJ_PEN;
  odd.kind = 12345;
  // Select returns the object it replaces, which is null for the first of its kind. The pen has a
  // slot of its own and does not push out the brush; an unknown kind is ignored, so the brush
  // stays &b.
  EXPECT_EQ(t.screen.Select(&a), nullptr);
  EXPECT_EQ(t.screen.Select(&b), &a);
  EXPECT_EQ(t.screen.Select(&pen), nullptr);
  EXPECT_EQ(t.screen.pen, &pen);
  EXPECT_EQ(t.screen.Select(&odd), nullptr);
  EXPECT_EQ(t.screen.brush, &b);
  EXPECT_EQ(t.screen.Select(nullptr), nullptr);
  EXPECT_EQ(t.screen.lastError, SCREEN_ERR_NULLOBJ);
}

TEST(ClearAndGrey, WholeBackBuffer) {
  TestScreen t(3, 1);
  t.screen.Clear(0x8000);
  EXPECT_TRUE(t.GuardsIntact());
  t.screen.backBuffer[0] = WORD(31 << 11 | 0 << 5 | 2);  // (31 + 0 + 2) / 3 = 11
  // Green is cut to its top five bits before the average, so (1 + 31 + 1) / 3 = 11. The grey goes
  // back with green shifted by 6, leaving its lowest bit clear.
  t.screen.backBuffer[1] = WORD(1 << 11 | 63 << 5 | 1);  // green's top five bits: 31
  t.screen.backBuffer[2] = 0;
  ASSERT_EQ(t.screen.ToGrey(), 1);
  EXPECT_EQ(t.screen.backBuffer[0], 11 << 11 | 11 << 6 | 11);
  EXPECT_EQ(t.screen.backBuffer[1], 11 << 11 | 11 << 6 | 11);
  EXPECT_EQ(t.screen.backBuffer[2], 0);
  TestScreen t555(1, 1, SCREEN_FORMAT_RGB555);
  // In RGB555 all channels have five bits already: (30 + 3 + 0) / 3 = 11.
  t555.screen.backBuffer[0] = WORD(30 << 10 | 3 << 5 | 0);
  t555.screen.ToGrey();
  EXPECT_EQ(t555.screen.backBuffer[0], 11 << 10 | 11 << 5 | 11);
}

// Every pixel takes the colour, whatever the size against the run the clear copies along, and
// whether or not the colour's two bytes are the same.
TEST(ClearAndGrey, ClearReachesEveryPixelOfAnySize) {
  const LONG sizes[][2] = {{1, 1}, {7, 5}, {64, 32}, {45, 51}, {480, 800}, {241, 17}};
  for (const auto& size : sizes) {
    for (WORD colour : {WORD(0x0000), WORD(0xFFFF), WORD(0x1234), WORD(0x00FF)}) {
      TestScreen t(size[0], size[1]);
      // The buffer first gets the opposite colour, different in every bit, so a pixel that the
      // second clear misses is counted as wrong.
      t.screen.Clear(WORD(~colour));
      ASSERT_EQ(t.screen.Clear(colour), 1);
      const WORD* first = t.screen.backBuffer;
      size_t wrong = size_t(
          std::count_if(first, first + t.screen.pixelCount, [&](WORD p) { return p != colour; }));
      EXPECT_EQ(wrong, 0u) << size[0] << " x " << size[1] << " colour " << colour;
      EXPECT_TRUE(t.GuardsIntact());
    }
  }
}

// The device clock runs a thousand times faster, so the 50 ms frames take microseconds.
class FadeOutTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps test processes that run side by side from sharing a clock
    // file.
    std::filesystem::path clock = std::filesystem::temp_directory_path() /
                                  ("graphics_pixel_test_clock." + std::to_string(getpid()));
    device_clock::Publish(clock.string(), 0, 0, 1000u * 1000u, false, 0);
    std::filesystem::remove(clock);
  }
};

TEST_F(FadeOutTest, FramesCompoundDownToBlack) {
  struct Case {
    BYTE step;
    std::vector<DWORD> levels;
  };
  std::vector<DWORD> everyLevel;
  // With step 1 the levels run from 31 down to 6 and no lower, then comes the black frame.
  for (DWORD level = 31; level >= 6; --level) everyLevel.push_back(level);
  const Case cases[] = {
      {4, {31, 27, 23, 19, 15, 11, 7}}, {1, everyLevel}, {0, everyLevel}, {40, {31}}};
  for (const Case& c : cases) {
    TestScreen t(3, 2);
    t.screen.Clear(0xFFFF);
    std::vector<WORD> shown;
    // Index 5 is the last of the 3 x 2 pixels, so a frame counts only if the scaling reached the
    // end of the buffer.
    g_fake.onPresent = [&](Screen& s) { shown.push_back(s.backBuffer[5]); };
    ASSERT_EQ(t.screen.FadeOut(c.step), 1);
    // Each frame scales the previous one.
    Spread spread(t.screen);
    std::vector<WORD> expected;
    WORD pixel = 0xFFFF;
    // The assignment inside the call carries each result into the next round: level 27 is applied
    // to a pixel already dimmed by 31, not to white.
    for (DWORD level : c.levels) expected.push_back(pixel = spread.Scale(pixel, level));
    expected.push_back(0);
    EXPECT_EQ(shown, expected) << int(c.step);
    EXPECT_TRUE(t.GuardsIntact());
  }
}

TEST_F(FadeOutTest, ReportsASuspendedScreen) {
  TestScreen t(2, 2);
  t.screen.Clear(0xFFFF);
  t.screen.Suspend();
  // Present refuses while the screen is suspended, so the fade reports 0, but the back buffer must
  // still end up black.
  EXPECT_EQ(t.screen.FadeOut(40), 0);
  EXPECT_EQ(t.screen.backBuffer[0], 0);
}

}  // namespace
