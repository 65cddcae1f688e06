// The device's wall clock as phoned's families keep times: FILETIME ticks (100 ns since 1601),
// local (the calendar, time notifications) or UTC (message delivery).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/kernel/time.h"

namespace devtime {

constexpr uint64_t kTicksPerMs = 10000;
constexpr uint64_t kTicksPerDay = 86400000ull * kTicksPerMs;

inline uint64_t Ticks(const SYSTEMTIME& t) {
  FILETIME f{};
  if (!SystemTimeToFileTime(&t, &f)) return 0;
  return uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime;
}

inline uint64_t NowLocal() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return Ticks(t);
}

inline uint64_t NowUtc() {
  SYSTEMTIME t;
  GetSystemTime(&t);
  return Ticks(t);
}

inline uint64_t Midnight(uint64_t ticks) { return ticks - ticks % kTicksPerDay; }

// "2026-12-24T07:00:00" for the trace and the phone command.
inline std::string Iso(uint64_t ticks) {
  FILETIME f{uint32_t(ticks), uint32_t(ticks >> 32)};
  SYSTEMTIME t{};
  FileTimeToSystemTime(&f, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  return text;
}

}  // namespace devtime
