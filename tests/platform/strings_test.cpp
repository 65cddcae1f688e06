/*
 * Pins the exact results of the platform's wide-string formatting, copying, comparing, searching,
 * case mapping and number conversion, and of its UTF-8 and code page conversions. The formatting
 * tables go through the local Format helper, which hands its arguments to wvsprintf; the
 * truncation test calls the functions directly because it also checks their return counts. Other
 * tests make literal calls or walk small tables, and pay most attention to the edges: terminators,
 * clamped numbers, invalid bytes and buffers that are too short.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/base/format.h"
#include "platform/base/strings.h"
#include "platform/base/utf.h"

namespace {

// Returns a copy of the stack buffer, so a table can hold many results at once. Arguments travel
// as C varargs, so each must match its conversion in type and size. wvsprintf is not told the
// buffer size, so results must stay below 512 units.
std::u16string Format(const WCHAR* format, ...) {
  WCHAR buffer[512];
  va_list args;
  va_start(args, format);
  wvsprintf(buffer, format, args);
  va_end(args);
  return buffer;
}

TEST(Wsprintf, LogLineFormats) {
  struct Case {
    std::u16string got;
    std::u16string expected;
  };
  // Covers each conversion with whole lines. Hex conversions print the 32-bit pattern, so -1 gives
  // FFFFFFFF; a null %s prints "(null)"; %S takes a narrow string in this wide format and decodes
  // it as UTF-8, so the bytes C3 A9 come out as é.
  const Case cases[] = {
      {Format(u"%02d:%02d:%02d \t%d \t%s\r\n", 9, 5, 3, 12345678, u"quit"),
       u"09:05:03 \t12345678 \tquit\r\n"},
      {Format(u"%02d:%02d:%02d \t%s\r\n", 23, 59, 0, u"Boot Tick 5"),
       u"23:59:00 \tBoot Tick 5\r\n"},
      {Format(u"lineDrop %0X(%0X)", 0x1A2Bu, 0u), u"lineDrop 1A2B(0)"},
      {Format(u"WM_ACTIVATE %d 0x%0X S=%d", 1, 0xC0DEu, 3), u"WM_ACTIVATE 1 0xC0DE S=3"},
      {Format(u"Notify Command 0x%0x 0x%0x", 0xABu, 16u), u"Notify Command 0xab 0x10"},
      {Format(u"Current Second %0X", 0xDEADBEEFu), u"Current Second DEADBEEF"},
      {Format(u"Closing Pondle 0x%X", -1), u"Closing Pondle 0xFFFFFFFF"},
      {Format(u"calendar -d%04d%02d%02d", 2026, 12, 4), u"calendar -d20261204"},
      {Format(u"ExceptionEXE%02d", 7), u"ExceptionEXE07"},
      {Format(u"%d%%", 85), u"85%"},
      {Format(u"%02x", 10), u"0a"},
      {Format(u"%d°/%d°", -3, 12), u"-3°/12°"},
      {Format(u"%s\\gfx\\gif\\%d.bmp", u"\\Program Files\\Varnel", 12),
       u"\\Program Files\\Varnel\\gfx\\gif\\12.bmp"},
      {Format(u"%s.%d", u"varnel.log", 9), u"varnel.log.9"},
      {Format(u"Name:%s No:%s", u"Ann", nullptr), u"Name:Ann No:(null)"},
      {Format(u"cTime=%f rTime=%f", 46380.5, -0.25), u"cTime=46380.500000 rTime=-0.250000"},
      {Format(u"[Complete] = FALSE AND [DueDate] = <%g", 46380.5),
       u"[Complete] = FALSE AND [DueDate] = <46380.5"},
      {Format(u"SQL error: %S", "no such table"), u"SQL error: no such table"},
      {Format(u"%c%c", u'O', u'K'), u"OK"},
      {Format(u"%hs %C %hc %S", "narrow", 'x', 'y', "\xC3\xA9t\xC3\xA9"), u"narrow x y été"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Wsprintf, WidthPrecisionFlagsAndSizes) {
  EXPECT_EQ(Format(u"[%5d|%-5d|%05d|%+d|% d]", 42, 42, -42, 7, 7), u"[   42|42   |-0042|+7| 7]");
  // The star takes its width from the arguments: 4 is the width and 1 the value, giving three
  // blanks and a 1.
  EXPECT_EQ(Format(u"[%6s|%-6s|%.3s|%*d]", u"ab", u"ab", u"abcdef", 4, 1),
            u"[    ab|ab    |abc|   1]");
  EXPECT_EQ(Format(u"[%04X|%#x|%.3d|%u]", 0xAu, 255u, 5, 0xFFFFFFFFu),
            u"[000A|0xff|005|4294967295]");
  // The h size keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(Format(u"[%ld|%lu|%hd]", LONG(-5), ULONG(5), 70000), u"[-5|5|4464]");
  // Both values need more than 32 bits, so an argument read at the wrong size would show here.
  EXPECT_EQ(Format(u"[%lld|%I64u]", -5000000000ll, 5000000000ull), u"[-5000000000|5000000000]");
  EXPECT_EQ(Format(u"[%d|%d]", INT32_MIN, INT32_MAX), u"[-2147483648|2147483647]");
}

TEST(Wsprintf, CountedFormCutsAndTerminates) {
  WCHAR buffer[8];
  // Seven characters and the terminator fill the 8 units exactly, so this still counts as a fit.
  EXPECT_EQ(_snwprintf(buffer, 8, u"%s", u"abcdefg"), 7);
  EXPECT_EQ(std::u16string(buffer), u"abcdefg");
  // An eighth character would take the terminator's place. The call reports -1, yet the buffer
  // keeps the first seven characters and stays terminated.
  EXPECT_EQ(_snwprintf(buffer, 8, u"%s%d", u"abcdefg", 1), -1);
  EXPECT_EQ(std::u16string(buffer), u"abcdefg");
  // With room for one unit, only the terminator is written.
  EXPECT_EQ(_snwprintf(buffer, 1, u"x"), -1);
  EXPECT_EQ(buffer[0], 0);

  std::u16string longText(2000, u'x');
  static WCHAR big[2048];
  // The uncounted form stops at 1023 characters plus a terminator, even though this buffer could
  // hold all 2000.
  EXPECT_EQ(wsprintf(big, u"%s", longText.c_str()), 1023);
  EXPECT_EQ(std::u16string(big), longText.substr(0, 1023));
}

TEST(Strings, CopyAndConcatenate) {
  WCHAR buffer[16];
  EXPECT_EQ(wcscpy_s(buffer, 4, u"abc"), 0);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  // "abc" needs 4 units with its terminator. On failure the destination becomes an empty string,
  // not a partial copy.
  EXPECT_EQ(wcscpy_s(buffer, 3, u"abc"), 34);
  EXPECT_EQ(buffer[0], 0);

  WCHAR unterminated[4] = {u'x', u'x', u'x', u'x'};
  // A source longer than the count is cut without a terminator, so the fourth x survives. The
  // comparison therefore passes an explicit length.
  wcsncpy(unterminated, u"abcdef", 3);
  EXPECT_EQ(std::u16string(unterminated, 4), u"abcx");
  // A shorter source is padded with zeros up to the count: two letters, then three zeros.
  wcsncpy(buffer, u"ab", 5);
  EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"ab\0\0\0", 5));

  wcscpy(buffer, u"gfx");
  wcscat(buffer, u"\\");
  // The count limits the characters appended, and a terminator follows them: 3 + 1 + 3 = 7.
  wcsncat(buffer, u"topbar.png", 3);
  EXPECT_EQ(std::u16string(buffer), u"gfx\\top");
  EXPECT_EQ(wcslen(buffer), 7u);
  EXPECT_EQ(wcslen(u""), 0u);
}

TEST(Strings, Compare) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int exact;
    int no_case;
  };
  // The accented row tells the two comparisons apart: É (0xC9) sorts before é (0xE9) by value, but
  // the strings are equal once case is ignored.
  const Case cases[] = {
      {u"abc", u"abc", 0, 0},  {u"abc", u"ABC", 1, 0},
      {u"ab", u"abc", -1, -1}, {u"Kestrin.exe", u"KESTRIN.EXE", 1, 0},
      {u"A_", u"AA", 1, -1},  // without case the lower-case forms compare: '_' < 'a'
      {u"Été", u"éTÉ", -1, 0}, {u"", u"", 0, 0},
      {u"b", u"", 1, 1},
  };
  // Only the sign of a comparison is part of the contract, so the magnitude is dropped before
  // checking.
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(wcscmp(c.a, c.b)), c.exact) << std::string(utf::ToUtf8(c.a));
    EXPECT_EQ(sign(_wcsicmp(c.a, c.b)), c.no_case) << std::string(utf::ToUtf8(c.a));
  }
  EXPECT_EQ(wcsncmp(u"-slideshow", u"-slide", 6), 0);
  EXPECT_EQ(_wcsnicmp(u"-SLIDE", u"-slideshow", 6), 0);
  // The seventh unit decides: the terminator of the first string against the 's' of the second.
  EXPECT_NE(_wcsnicmp(u"-SLIDE", u"-slideshow", 7), 0);
  EXPECT_TRUE(WcsStartsWith(u"HTC Touch HD Kelvo", u"HTC Touch HD"));
  EXPECT_FALSE(WcsStartsWith(u"htc touch", u"HTC"));
  EXPECT_TRUE(WcsStartsWithNoCase(u"htc touch", u"HTC"));
  EXPECT_TRUE(WcsEndsWithNoCase(u"x.PnG", u".png"));
  // The suffix is longer than the text, so the answer must be false without looking before its
  // start.
  EXPECT_FALSE(WcsEndsWithNoCase(u"png", u".png"));
  EXPECT_FALSE(WcsEndsWithNoCase(u"x.jpeg", u".jpg"));
}

TEST(Strings, Search) {
  const WCHAR* text = u"\\Program Files\\Varnel\\varnel.exe";
  EXPECT_EQ(wcschr(text, u'\\'), text);
  // The backslashes are at offsets 0, 14 and 21, so the last one is 21 and the file name starts at
  // 22.
  EXPECT_EQ(wcsrchr(text, u'\\'), text + 21);
  EXPECT_EQ(wcschr(text, u'#'), nullptr);
  // Searching for zero finds the terminator instead of returning null.
  EXPECT_EQ(wcschr(text, 0), text + wcslen(text));
  EXPECT_EQ(wcsstr(text, u"Varnel"), text + 15);
  EXPECT_EQ(wcsstr(text, u"varnel.exe"), text + 22);
  EXPECT_EQ(wcsstr(text, u"varnel.exe2"), nullptr);
  EXPECT_EQ(wcsstr(text, u""), text);
  EXPECT_EQ(wcsstr(u"", u"a"), nullptr);
  WCHAR writable[] = u"s_Owner=Ann";
  WCHAR* value = wcsstr(writable, u"=");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::u16string(value + 1), u"Ann");
}

TEST(Strings, CaseMapping) {
  struct Pair {
    WCHAR upper;
    WCHAR lower;
  };
  // Ÿ (0x0178) and ÿ (0x00FF) lie in different blocks, so a fixed offset between the cases is not
  // enough.
  const Pair pairs[] = {{u'A', u'a'},     {u'Z', u'z'},     {u'É', u'é'},     {u'Þ', u'þ'},
                        {0x0178, 0x00FF}, {0x0141, 0x0142}, {0x0100, 0x0101}, {0x017D, 0x017E},
                        {u'Σ', u'σ'},     {u'Ά', u'ά'},     {u'Ж', u'ж'},     {u'Ё', u'ё'},
                        {0x0460, 0x0461}};
  for (const Pair& p : pairs) {
    EXPECT_EQ(towlower(p.upper), p.lower) << int(p.upper);
    EXPECT_EQ(towupper(p.lower), p.upper) << int(p.lower);
    EXPECT_EQ(towlower(p.lower), p.lower);
    EXPECT_EQ(towupper(p.upper), p.upper);
  }
  // Final sigma maps one way only: Σ goes down to σ, so this pair cannot join the table above.
  EXPECT_EQ(towupper(u'ς'), u'Σ');
  // × and ÷ sit among the Latin-1 letters exactly 0x20 apart, so a plain range-and-offset mapping
  // would wrongly swap them.
  for (WCHAR unchanged : {u'1', u'_', u'×', u'÷', u'ß', u'中', WCHAR(0)}) {
    EXPECT_EQ(towlower(unchanged), unchanged);
    EXPECT_EQ(towupper(unchanged), unchanged);
  }
  WCHAR text[] = u"9:05AM Ünï";
  EXPECT_EQ(std::u16string(_wcslwr(text)), u"9:05am ünï");
  EXPECT_EQ(std::u16string(_wcsupr(text)), u"9:05AM ÜNÏ");
}

TEST(Strings, Numbers) {
  EXPECT_EQ(_wtoi(u"  -42abc"), -42);
  EXPECT_EQ(_wtoi(u"+17"), 17);
  EXPECT_EQ(_wtoi(u"abc"), 0);
  // Values beyond 32 bits clamp to the nearest limit instead of wrapping.
  EXPECT_EQ(_wtoi(u"99999999999"), INT32_MAX);
  EXPECT_EQ(_wtoi(u"-99999999999"), INT32_MIN);
  WCHAR* end = nullptr;
  const WCHAR* text = u"0x1fZ";
  EXPECT_EQ(wcstol(text, &end, 16), 0x1F);
  EXPECT_EQ(end, text + 4);
  // Base 0 takes the base from the prefix: 0x means 16, a leading 0 means 8.
  EXPECT_EQ(wcstol(u"0x10", nullptr, 0), 16);
  EXPECT_EQ(wcstol(u"010", nullptr, 0), 8);
  const WCHAR* none = u"  x";
  EXPECT_EQ(wcstol(none, &end, 10), 0);
  // Without digits, end returns to the very start, before the skipped blanks.
  EXPECT_EQ(end, none);
  EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(wcstoul(u"4294967296", nullptr, 10), 0xFFFFFFFFu);
  // The minus sign is accepted and the value negated in 32 unsigned bits.
  EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 0xFFFFFFFFu);

  WCHAR buffer[34];
  EXPECT_EQ(std::u16string(_itow(-255, buffer, 10)), u"-255");
  EXPECT_EQ(std::u16string(_itow(255, buffer, 16)), u"ff");
  // Only base 10 shows a sign; other bases print the unsigned bit pattern.
  EXPECT_EQ(std::u16string(_itow(-1, buffer, 16)), u"ffffffff");
  EXPECT_EQ(std::u16string(_itow(INT32_MIN, buffer, 10)), u"-2147483648");
  EXPECT_EQ(std::u16string(_itow(0, buffer, 2)), u"0");
}

TEST(Utf, RoundTripAndInvalidInput) {
  std::u16string text = u"Varnel °C 中文 \U0001F600";
  EXPECT_EQ(utf::ToUtf16(utf::ToUtf8(text)), text);
  EXPECT_EQ(utf::ToUtf8(u"é"), "\xC3\xA9");
  // A surrogate without its partner becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(utf::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(utf::ToUtf8(static_cast<const WCHAR*>(nullptr)), "");
  // Each rejected byte gives its own replacement character, so two bad bytes give two.
  EXPECT_EQ(utf::ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");            // overlong
  EXPECT_EQ(utf::ToUtf16("a\xE4\xB8"), u"a\uFFFD\uFFFD");          // cut short
  EXPECT_EQ(utf::ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
}

TEST(CodePage, OemNamesBothWays) {
  const char oem[] = "gfx/\x80\x94\xE1.png";  // Ç ö ß in code page 437
  WCHAR wide[32];
  // The length -1 includes the terminator: 11 characters + 1 = 12.
  ASSERT_EQ(MultiByteToWideChar(CP_OEMCP, 0, oem, -1, wide, 32), 12);
  EXPECT_EQ(std::u16string(wide), u"gfx/Çöß.png");
  char back[32];
  // Starts as TRUE so that the later check proves the call cleared it.
  BOOL defaulted = TRUE;
  ASSERT_EQ(WideCharToMultiByte(CP_OEMCP, 0, wide, -1, back, 32, nullptr, &defaulted), 12);
  EXPECT_STREQ(back, oem);
  EXPECT_FALSE(defaulted);
  ASSERT_EQ(WideCharToMultiByte(CP_OEMCP, 0, u"日x", -1, back, 32, nullptr, &defaulted), 3);
  EXPECT_STREQ(back, "?x");
  EXPECT_TRUE(defaulted);
  // A zero size writes nothing and returns the space needed, terminator included.
  EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, u"abc", -1, back, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(65001, 0, "a", -1, wide, 32), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
