// Pocket Outlook's rules without a device: the restriction texts the programs give, and the
// occurrences of recurring appointments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/time.h"
#include "platform/outlook/recurrence.h"
#include "platform/outlook/restriction.h"

namespace {

using outlook::Compare;
using outlook::Condition;
using outlook::Property;

// A restriction becomes a list of conditions, each a property, a comparison and a number. Dates
// are day numbers and truth values 0 or 1, so one numeric field serves both.
TEST(Restriction, TheTextsOfTheCachesAndTheirNeighbours) {
  struct Case {
    const char16_t* text;
    std::vector<Condition> expected;
  };
  // A "<" between the operator and the number is skipped: "= <46014" means equal and "> <46013"
  // means greater. Names and keywords match in either case, and 4.6e+04 reads as 46000.
  const Case cases[] = {
      {u"[End] > <46013 ", {{Property::End, Compare::Greater, 46013}}},
      {u"[Complete] = FALSE", {{Property::Complete, Compare::Equal, 0}}},
      {u"[Complete] = FALSE AND [DueDate] = <46014",
       {{Property::Complete, Compare::Equal, 0}, {Property::DueDate, Compare::Equal, 46014}}},
      {u"[start]>=4.6e+04 and [AllDayEvent]<>true",
       {{Property::Start, Compare::GreaterOrEqual, 46000},
        {Property::AllDayEvent, Compare::NotEqual, 1}}},
      {u"[End] <= 46013.5", {{Property::End, Compare::LessOrEqual, 46013.5}}},
      {u"[End] < <46013", {{Property::End, Compare::Less, 46013}}},
  };
  for (const Case& c : cases) {
    std::vector<Condition> got;
    // The message shows the first eight characters; a text added to the table must be at least
    // that long.
    ASSERT_TRUE(outlook::ParseRestriction(c.text, &got)) << std::string(c.text, c.text + 8);
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].property, c.expected[i].property);
      EXPECT_EQ(got[i].compare, c.expected[i].compare);
      EXPECT_EQ(got[i].value, c.expected[i].value);
    }
  }
  // Among the refused: a joining word with nothing after it, OR, a name without brackets, two
  // conditions not joined, and 1e999, which is beyond a double.
  for (const char16_t* bad :
       {u"", u"[End]", u"[End] >", u"[Subject] = 1", u"[End] > 1 AND", u"[End] > 1 OR [Start] < 2",
        u"End > 1", u"[End] > 1e999", u"[End] => 1", u"[End] > 1 [Start] < 2"}) {
    std::vector<Condition> got;
    EXPECT_FALSE(outlook::ParseRestriction(bad, &got))
        << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    // Even where the first condition was good, as in "[End] > 1 AND", a refused text hands nothing
    // back.
    EXPECT_TRUE(got.empty());
  }
}

// Local time as a count of 100-nanosecond ticks, the unit of the series and windows below. The
// zero after the month is the weekday, which the conversion ignores.
uint64_t Local(int year, int month, int day, int hour = 0, int minute = 0) {
  SYSTEMTIME t{WORD(year), WORD(month), 0, WORD(day), WORD(hour), WORD(minute), 0, 0};
  FILETIME f{};
  SystemTimeToFileTime(&t, &f);
  return uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime;
}

// Checks that each occurrence is as long as the series' first one, so the tests need to compare
// only the starts.
std::vector<uint64_t> Starts(const outlook::Series& s, uint64_t from, uint64_t to) {
  std::vector<uint64_t> starts;
  for (const outlook::Occurrence& o : outlook::Occurrences(s, from, to)) {
    EXPECT_EQ(o.end - o.start, s.end - s.start);
    starts.push_back(o.start);
  }
  return starts;
}

TEST(Recurrence, OccurrencesInAWindow) {
  uint64_t start = Local(2026, 12, 24, 9), end = Local(2026, 12, 24, 10);
  outlook::Series once{start, end};
  EXPECT_EQ(Starts(once, Local(2026, 12, 24), Local(2026, 12, 25)), std::vector<uint64_t>{start});
  // The window begins at 10:00, just as the appointment ends; touching is not overlapping.
  EXPECT_TRUE(Starts(once, end, Local(2026, 12, 25)).empty()) << "ended when the window begins";

  outlook::Series daily{start, end, true, olRecursDaily};
  // The window opens at 9:30, in the middle of the 26th's occurrence, which still counts. The one
  // on the 28th at 9:00 lies after its end at midnight.
  EXPECT_EQ(Starts(daily, Local(2026, 12, 26, 9, 30), Local(2026, 12, 28)),
            (std::vector<uint64_t>{Local(2026, 12, 26, 9), Local(2026, 12, 27, 9)}));
  // The window's end is exclusive: it equals the first start, so nothing is found.
  EXPECT_TRUE(Starts(daily, Local(2026, 1, 1), Local(2026, 12, 24, 9)).empty())
      << "before the first";
  daily.until = Local(2026, 12, 25, 23, 59);
  // The last day is included: the 24th and the 25th remain of a window of a year.
  EXPECT_EQ(Starts(daily, Local(2026, 12, 1), Local(2027, 12, 1)).size(), 2u);

  outlook::Series weekly{start, end, true, olRecursWeekly};
  // Counting sevens from 24 December gives the 31st, before the window, then 7 and 14 January.
  EXPECT_EQ(Starts(weekly, Local(2027, 1, 1), Local(2027, 1, 15)),
            (std::vector<uint64_t>{Local(2027, 1, 7, 9), Local(2027, 1, 14, 9)}));

  // A birthday since 1980: once a year, and 29 February on the 28th in other years.
  outlook::Series birthday{Local(1980, 2, 29), Local(1980, 3, 1), true, olRecursYearly};
  EXPECT_EQ(Starts(birthday, Local(2026, 1, 1), Local(2029, 1, 1)),
            (std::vector<uint64_t>{Local(2026, 2, 28), Local(2027, 2, 28), Local(2028, 2, 29)}));
  // An endless daily series gives no more than the window holds.
  outlook::Series endless{Local(1601, 1, 2), Local(1601, 1, 2, 1), true, olRecursDaily};
  // 2026 has 365 days, and midnight of 1 January 2027 is the window's exclusive end. Some 155,000
  // earlier occurrences must be left out.
  EXPECT_EQ(Starts(endless, Local(2026, 1, 1), Local(2027, 1, 1)).size(), 365u);
}

}  // namespace
