// The list control over a memory screen: its ring of prepared rows, its taps and its bar.
#include <gtest/gtest.h>

#include <string>

#include "graphics/blit.h"
#include "settings/list_box.h"
#include "tests/graphics/test_screen.h"

namespace {

constexpr int kWidth = 240, kHeight = 320, kRow = 30, kTop = 56, kBottom = 280;

class ListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    highlight.Fill(screen.screen, 4, 4, 0xFFFF, false, 0);
    list.Init(&screen.screen, kWidth - 12, kRow, 16, 16, RGB(255, 255, 255), RGB(0, 0, 0), 20, kTop,
              kWidth - 5, kWidth - 1, &highlight);
    list.SetGeometry(0, kTop, kWidth, kBottom);
  }
  void Fill(int count) {
    list.Clear();
    for (int i = 0; i < count; ++i) {
      std::u16string text = u"Item " + std::u16string(1, char16_t(u'A' + i % 26));
      list.AddItem(text.c_str(), text.c_str());
    }
    list.SetItemCount(count);
  }
  // A row's y in the middle, at scroll offset 0.
  int RowY(int row) const { return kTop + row * kRow + kRow / 2; }

  TestScreen screen{kWidth, kHeight};
  Surface highlight;
  ListBox list;
};

TEST_F(ListBoxTest, AShortListDoesNotScrollAndShowsNoBar) {
  Fill(3);
  EXPECT_FALSE(list.scrollable);
  EXPECT_EQ(list.barLength, 0);
  EXPECT_TRUE(list.PenDown(100, RowY(1), 0, false));
  EXPECT_EQ(list.touchedRow, 1);
  list.Paint(0, 0);
  EXPECT_EQ(list.barOpacity, 0);  // not scrollable: the pen holds nothing
  EXPECT_TRUE(screen.GuardsIntact());
}

TEST_F(ListBoxTest, RowsAreRenderedOnceAndOnlyTheNewOnesWhenScrolling) {
  Fill(40);
  const int visible = (kBottom - kTop) / kRow + 1;
  EXPECT_TRUE(list.scrollable);
  EXPECT_EQ(list.renderedRows(), visible);
  list.Paint(0, 0);
  EXPECT_EQ(list.renderedRows(), visible);  // painting again renders nothing
  list.Paint(-kRow, 0);                     // one row down
  EXPECT_EQ(list.renderedRows(), visible + 1);
  list.Paint(-kRow - 7, 0);  // within the same row
  EXPECT_EQ(list.renderedRows(), visible + 1);
  list.Paint(0, 0);  // back up by one
  EXPECT_EQ(list.renderedRows(), visible + 2);
  list.Paint(-20 * kRow, 0);  // further than the ring holds: the whole window
  EXPECT_EQ(list.renderedRows(), 2 * visible + 2);
  list.Paint(-100 * kRow, 0);  // beyond the end: the last window, drawn inside the screen
  EXPECT_TRUE(screen.GuardsIntact());
}

TEST_F(ListBoxTest, ATapNeedsTimeAndAStillPen) {
  Fill(40);
  WCHAR text[64];
  // Long enough and still: the item is chosen.
  ASSERT_TRUE(list.PenDown(100, RowY(2), 0, false));
  list.downTick -= 1000;
  EXPECT_TRUE(list.IsTapStill(104, RowY(2) + 3, 0));
  EXPECT_TRUE(list.PenUp(104, RowY(2) + 3, text, 64));
  EXPECT_EQ(std::u16string(text), u"Item C");
  // At once: nothing.
  ASSERT_TRUE(list.PenDown(100, RowY(2), 0, false));
  EXPECT_FALSE(list.PenUp(100, RowY(2), text, 64));
  EXPECT_EQ(list.touchedRow, -1);
  // Half a row away: nothing, however long.
  ASSERT_TRUE(list.PenDown(100, RowY(2), 0, false));
  list.downTick -= 1000;
  EXPECT_FALSE(list.IsTapStill(100, RowY(2) + kRow / 2, 0));
  EXPECT_FALSE(list.PenUp(100, RowY(2) + kRow / 2, text, 64));
  // Outside the list, and below its last item: no row is touched.
  EXPECT_FALSE(list.PenDown(100, kTop - 1, 0, false));
  Fill(3);
  EXPECT_TRUE(list.PenDown(100, RowY(5), 0, false));
  EXPECT_EQ(list.touchedRow, -1);
  // The scroll offset moves the rows.
  Fill(40);
  ASSERT_TRUE(list.PenDown(100, RowY(1), -3 * kRow, false));
  EXPECT_EQ(list.touchedRow, 4);
  WCHAR key[64];
  EXPECT_TRUE(list.GetSelectedKey(key, 64));
  EXPECT_EQ(std::u16string(key), u"Item E");
}

TEST_F(ListBoxTest, TheBarRisesWhileHeldAndFadesAfter) {
  Fill(40);
  ASSERT_TRUE(list.PenDown(100, RowY(1), 0, false));
  for (int frame = 0; frame < 4; ++frame) list.Paint(0, 0);
  EXPECT_EQ(list.barOpacity, 16);
  list.Paint(0, 0);
  EXPECT_EQ(list.barOpacity, 16);
  WCHAR text[8];
  list.PenUp(100, RowY(1), text, 8);
  list.Paint(0, 3.0);  // still moving
  EXPECT_EQ(list.barOpacity, 16);
  for (int frame = 0; frame < 15; ++frame) list.Paint(0, 0);
  EXPECT_EQ(list.barOpacity, 1);
  list.Paint(0, 0);
  EXPECT_EQ(list.barOpacity, 0);
  EXPECT_TRUE(screen.GuardsIntact());
}

}  // namespace
