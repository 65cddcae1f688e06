/*
 * Implements the wide C string functions over 16-bit characters, with case mapping from small
 * built-in tables rather than the host's locale. Comparisons without case go through towlower on
 * both sides, so the tables decide which names count as equal. Number parsing shares
 * ParseMagnitude, which saturates, and wcstol and wcstoul then clamp to their own range. Lengths
 * and counts are in UTF-16 units, and apart from wcscpy_s the functions expect non-null,
 * terminated strings.
 */
#include "platform/base/strings.h"

#include <cstdint>

namespace {

constexpr int kEinval = 22;
constexpr int kErange = 34;

// Ranges where upper and lower case alternate: the even code is upper case when `upper_even`.
struct AlternatingRange {
  char16_t first;
  char16_t last;
  bool upper_even;
};

constexpr AlternatingRange kAlternating[] = {
    {0x0100, 0x0137, true},  {0x0139, 0x0148, false}, {0x014A, 0x0177, true},
    {0x0179, 0x017E, false}, {0x0460, 0x0481, true},  {0x048A, 0x04BF, true},
    {0x04C1, 0x04CE, false}, {0x04D0, 0x04FF, true},
};

// Ranges whose lower-case forms are `delta` above the upper-case ones.
struct ShiftedRange {
  char16_t first_upper;
  char16_t last_upper;
  char16_t delta;
};

// Gaps are deliberate boundaries: 0x00D7, the multiplication sign, lies between two ranges and has
// no case.
constexpr ShiftedRange kShifted[] = {
    {u'A', u'Z', 0x20},     {0x00C0, 0x00D6, 0x20}, {0x00D8, 0x00DE, 0x20},
    {0x0388, 0x038A, 0x25}, {0x038E, 0x038F, 0x3F}, {0x0391, 0x03A1, 0x20},
    {0x03A3, 0x03AB, 0x20}, {0x0410, 0x042F, 0x20}, {0x0400, 0x040F, 0x50},
};

struct SinglePair {
  char16_t upper;
  char16_t lower;
};

// Pairs whose distance fits no range, such as 0x0178, whose lower case lies far below it at
// 0x00FF.
constexpr SinglePair kPairs[] = {{0x0178, 0x00FF}, {0x0386, 0x03AC}, {0x038C, 0x03CC}};

// Returns true for any character inside a range, even one that already has the wanted case and
// comes back unchanged; false leaves `*out` unset.
bool AlternatingCase(char16_t c, bool to_lower, char16_t* out) {
  for (const AlternatingRange& r : kAlternating) {
    if (c < r.first || c > r.last) continue;
    // In the range from 0x0139 upper case is odd: 0x0139 is upper and maps to 0x013A.
    bool is_upper = ((c % 2) == 0) == r.upper_even;
    if (is_upper == to_lower)
      *out = to_lower ? char16_t(c + 1) : char16_t(c - 1);
    else
      *out = c;
    // The range's ends may have no partner inside the range.
    if (*out < r.first || *out > r.last) *out = c;
    return true;
  }
  return false;
}

bool IsSpace(WCHAR c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

int DigitValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  // Above the largest base, 36, so any other character ends the digit loop.
  return 99;
}

// Parses the magnitude for wcstol/wcstoul; `*negative` tells the sign. Values above 32 bits
// saturate just above them, so the callers can clamp.
unsigned long long ParseMagnitude(const WCHAR* text, WCHAR** end, int base, bool* negative) {
  // One above the largest 32-bit value, so "too big" stays distinguishable. Clamping at each step
  // also keeps value * base + d well within 64 bits.
  constexpr unsigned long long kLimit = 0x100000000ull;
  const WCHAR* p = text;
  *negative = false;
  while (IsSpace(*p)) ++p;
  if (*p == u'+' || *p == u'-') *negative = *p++ == u'-';
  // The prefix counts only when a hex digit follows: "0xg" parses as 0 and stops at the x.
  bool hex_prefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16;
  if ((base == 0 || base == 16) && hex_prefix) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // The leading 0 is not skipped, so a lone "0" still counts as a digit read.
    base = p[0] == u'0' ? 8 : 10;
  }
  if (base < 2 || base > 36) {
    if (end) *end = const_cast<WCHAR*>(text);
    return 0;
  }
  const WCHAR* digits = p;
  unsigned long long value = 0;
  // Digits are consumed even after saturation, so `end` lands after the whole number.
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    value = value * base + d;
    if (value > kLimit) value = kLimit;
  }
  // Without any digit `end` goes back to the very start, before the white space and sign.
  if (end) *end = const_cast<WCHAR*>(p == digits ? text : p);
  return value;
}

}  // namespace

size_t wcslen(const WCHAR* text) {
  const WCHAR* p = text;
  while (*p) ++p;
  return size_t(p - text);
}

WCHAR* wcscpy(WCHAR* dst, const WCHAR* src) {
  WCHAR* d = dst;
  // The assignment carries the terminator over before the test ends the loop.
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t count) {
  size_t i = 0;
  for (; i < count && src[i]; ++i) dst[i] = src[i];
  for (; i < count; ++i) dst[i] = 0;
  return dst;
}

int wcscpy_s(WCHAR* dst, size_t capacity, const WCHAR* src) {
  if (!dst || capacity == 0) return kEinval;
  if (!src) {
    dst[0] = 0;
    return kEinval;
  }
  size_t length = wcslen(src);
  if (length >= capacity) {
    dst[0] = 0;
    return kErange;
  }
  // The bound includes `length`, which copies the terminator too.
  for (size_t i = 0; i <= length; ++i) dst[i] = src[i];
  return 0;
}

WCHAR* wcscat(WCHAR* dst, const WCHAR* src) {
  wcscpy(dst + wcslen(dst), src);
  return dst;
}

WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t count) {
  WCHAR* d = dst + wcslen(dst);
  size_t i = 0;
  for (; i < count && src[i]; ++i) d[i] = src[i];
  // The terminator comes on top of `count`, so `dst` needs its present length plus count + 1
  // characters.
  d[i] = 0;
  return dst;
}

// The huge count never limits the comparison; the terminator ends it.
int wcscmp(const WCHAR* a, const WCHAR* b) { return wcsncmp(a, b, SIZE_MAX); }

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    // Both characters are equal here, so a zero ends both strings at once.
    if (!a[i]) return 0;
  }
  return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) { return _wcsnicmp(a, b, SIZE_MAX); }

int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Folding to lower case also sets the order: '_' sorts before every ASCII letter, though its
    // code lies above 'A' to 'Z'.
    WCHAR ca = towlower(a[i]);
    WCHAR cb = towlower(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
  return 0;
}

const WCHAR* wcschr(const WCHAR* text, WCHAR c) {
  for (;; ++text) {
    // Tested before the end, so a search for 0 finds the terminator; wcsrchr does the same.
    if (*text == c) return text;
    if (!*text) return nullptr;
  }
}

WCHAR* wcschr(WCHAR* text, WCHAR c) {
  return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(text), c));
}

const WCHAR* wcsrchr(const WCHAR* text, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++text) {
    if (*text == c) found = text;
    if (!*text) return found;
  }
}

WCHAR* wcsrchr(WCHAR* text, WCHAR c) {
  return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(text), c));
}

const WCHAR* wcsstr(const WCHAR* text, const WCHAR* part) {
  size_t length = wcslen(part);
  for (; *text; ++text) {
    // The comparison stops at the terminator of `text`, so a part longer than the rest is a
    // mismatch, not an overrun.
    if (wcsncmp(text, part, length) == 0) return text;
  }
  // Reached with an empty part only if `text` is empty too; the loop already matches an empty part
  // at the first character.
  return length == 0 ? text : nullptr;
}

WCHAR* wcsstr(WCHAR* text, const WCHAR* part) {
  return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(text), part));
}

WCHAR towlower(WCHAR c) {
  for (const ShiftedRange& r : kShifted) {
    if (c >= r.first_upper && c <= r.last_upper) return WCHAR(c + r.delta);
  }
  for (const SinglePair& p : kPairs) {
    if (c == p.upper) return p.lower;
  }
  WCHAR out;
  return AlternatingCase(c, true, &out) ? out : c;
}

WCHAR towupper(WCHAR c) {
  for (const ShiftedRange& r : kShifted) {
    // The same table read backwards: 'a' to 'z' is the first range plus 0x20.
    if (c >= r.first_upper + r.delta && c <= r.last_upper + r.delta) return WCHAR(c - r.delta);
  }
  for (const SinglePair& p : kPairs) {
    if (c == p.lower) return p.upper;
  }
  // Both sigmas map up to 0x03A3, but that maps down to 0x03C3, so the final form does not survive
  // a round trip.
  if (c == 0x03C2) return 0x03A3;  // final sigma
  WCHAR out;
  return AlternatingCase(c, false, &out) ? out : c;
}

WCHAR* _wcslwr(WCHAR* text) {
  for (WCHAR* p = text; *p; ++p) *p = towlower(*p);
  return text;
}

WCHAR* _wcsupr(WCHAR* text) {
  for (WCHAR* p = text; *p; ++p) *p = towupper(*p);
  return text;
}

int _wtoi(const WCHAR* text) { return int(wcstol(text, nullptr, 10)); }

LONG wcstol(const WCHAR* text, WCHAR** end, int base) {
  bool negative;
  unsigned long long value = ParseMagnitude(text, end, base, &negative);
  // Exactly 0x80000000 is still in range when negative and gives INT32_MIN by plain negation.
  if (negative) return value > 0x80000000ull ? INT32_MIN : LONG(-(long long)value);
  return value > 0x7FFFFFFFull ? INT32_MAX : LONG(value);
}

ULONG wcstoul(const WCHAR* text, WCHAR** end, int base) {
  bool negative;
  unsigned long long value = ParseMagnitude(text, end, base, &negative);
  // Saturation is checked before the sign, so a too large negative number also gives 0xFFFFFFFF,
  // while "-1" wraps to that value.
  if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  return negative ? ULONG(0u - ULONG(value)) : ULONG(value);
}

WCHAR* _itow(int value, WCHAR* out, int radix) {
  if (radix < 2 || radix > 36) radix = 10;
  // Like the C library: only radix 10 shows a sign, other radixes show the two's complement.
  bool negative = radix == 10 && value < 0;
  // Unsigned negation handles the lowest int, whose magnitude no int can hold.
  unsigned magnitude = negative ? 0u - unsigned(value) : unsigned(value);
  // Radix 2 needs the most room, 32 digits.
  WCHAR digits[34];
  int n = 0;
  // Runs at least once, so 0 prints as "0". Digits come out lowest first and are reversed on the
  // copy to `out`.
  do {
    unsigned d = magnitude % unsigned(radix);
    digits[n++] = WCHAR(d < 10 ? u'0' + d : u'a' + d - 10);
    magnitude /= unsigned(radix);
  } while (magnitude);
  WCHAR* p = out;
  if (negative) *p++ = u'-';
  while (n) *p++ = digits[--n];
  *p = 0;
  return out;
}

bool WcsStartsWith(const WCHAR* text, const WCHAR* prefix) {
  // A text shorter than the prefix differs at its terminator; an empty prefix matches everything.
  return wcsncmp(text, prefix, wcslen(prefix)) == 0;
}

bool WcsStartsWithNoCase(const WCHAR* text, const WCHAR* prefix) {
  return _wcsnicmp(text, prefix, wcslen(prefix)) == 0;
}

bool WcsEndsWithNoCase(const WCHAR* text, const WCHAR* suffix) {
  size_t length = wcslen(text);
  size_t suffix_length = wcslen(suffix);
  // The length test must come first, or the subtraction would point before the start of `text`.
  return suffix_length <= length && _wcsicmp(text + length - suffix_length, suffix) == 0;
}
