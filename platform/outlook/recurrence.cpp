#include "platform/outlook/recurrence.h"

#include "platform/kernel/time.h"

namespace outlook {
namespace {

uint64_t Ticks(const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The first occurrence moved `years` on, on the same day (29 February on the 28th in other years);
// 0 when that year is out of the calendar's range.
uint64_t YearsOn(uint64_t first, int years) {
  FILETIME f{DWORD(first), DWORD(first >> 32)};
  SYSTEMTIME t{};
  if (!FileTimeToSystemTime(&f, &t) || t.wYear + years > 30827) return 0;
  t.wYear = WORD(t.wYear + years);
  if (t.wMonth == 2 && t.wDay == 29 && !IsLeap(t.wYear)) t.wDay = 28;
  t.wDayOfWeek = 0;
  FILETIME moved{};
  return SystemTimeToFileTime(&t, &moved) ? Ticks(moved) : 0;
}

bool Ended(const Series& s, uint64_t start, uint64_t to) {
  return start >= to || (s.until && start > s.until);
}

}  // namespace

bool KnownPattern(uint32_t type) {
  return type == olRecursDaily || type == olRecursWeekly || type == olRecursYearly;
}

std::vector<Occurrence> Occurrences(const Series& s, uint64_t from, uint64_t to) {
  std::vector<Occurrence> out;
  uint64_t length = s.end > s.start ? s.end - s.start : 0;
  if (!s.recurring) {
    if (s.end > from && s.start < to) out.push_back({s.start, s.end});
    return out;
  }
  if (s.type == olRecursYearly) {
    for (int k = 0;; ++k) {
      uint64_t start = YearsOn(s.start, k);
      if (!start || Ended(s, start, to)) break;
      if (start + length > from) out.push_back({start, start + length});
    }
    return out;
  }
  uint64_t period = s.type == olRecursWeekly ? 7 * kTicksPerDay : kTicksPerDay;
  // The first occurrence that ends after `from`.
  uint64_t k = from >= s.start + length ? (from - s.start - length) / period + 1 : 0;
  for (uint64_t start = s.start + k * period; !Ended(s, start, to); start += period)
    out.push_back({start, start + length});
  return out;
}

}  // namespace outlook
