// The call screens' number formatting: the North American grouping with the country prefix, and
// what it leaves as it came.
#include <gtest/gtest.h>

#include <string>

#include "lockscreen/program/settings.h"
#include "lockscreen/screens/call_screens.h"

namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(CanonicalFormat, GroupsTenDigitsWithThePrefixAndLeavesTheRest) {
  struct Case {
    BYTE on;
    DWORD prefix;
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {1, 1, u"5551234567", u"+1 (555) 123-4567"},
      {1, 1, u"15551234567", u"+1 (555) 123-4567"},  // the prefix written already
      {1, 1, u"1-555-123-4567", u"+1 (555) 123-4567"},
      {1, 1, u"25551234567", u"25551234567"},            // eleven digits, another first digit
      {1, 1, u"2-555-123-4567", u"25551234567"},         // which shows as digits
      {1, 1, u"+44 20 7946 0958", u"+44 20 7946 0958"},  // twelve digits: as it came
      {1, 44, u"442079460958", u"+44 (207) 946-0958"},
      {1, 353, u"3535551234567", u"+353 (555) 123-4567"},
      {1, 1, u"555-1234", u"5551234"},  // nine digits or fewer: the digits
      {1, 1, u"*86#", u"*86#"},         // a service code keeps its signs
      {1, 1, u"+44 1234", u"+441234"},
      {1, 1, u"123", u"123"},  // too short to be a number
      {1, 1, u"unknown", u"unknown"},
      {1, 1, u"outofarea", u"outofarea"},
      {1, 1, u"Alice", u"Alice"},            // letters: not a number
      {0, 1, u"5551234567", u"5551234567"},  // formatting off
      {1, 1, u"", u""},
  };
  for (const Case& c : cases) {
    Settings.CanonicalFormat = c.on;
    Settings.CanonicalPrefix = c.prefix;
    WCHAR number[260];
    std::u16string in = c.in;
    std::copy(in.begin(), in.end(), number);
    number[in.size()] = 0;
    CanonicalFormat(number, 260);
    EXPECT_EQ(Narrow(number), Narrow(c.out)) << Narrow(c.in) << " with prefix " << c.prefix;
  }
}

TEST(CanonicalFormat, ANumberLongerThanItsCopyOrItsBufferIsNeverOverrun) {
  Settings.CanonicalFormat = 1;
  Settings.CanonicalPrefix = 1;
  WCHAR number[260];
  std::u16string digits(200, u'7');
  std::copy(digits.begin(), digits.end(), number);
  number[200] = 0;
  CanonicalFormat(number, 260);
  EXPECT_EQ(std::u16string(number), digits);  // longer than the 80 characters kept: as it came
  WCHAR small[12] = u"5551234567";
  CanonicalFormat(small, 12);
  EXPECT_EQ(std::u16string(small), u"+1 (555) 12");  // cut to the buffer, ended
}

}  // namespace
