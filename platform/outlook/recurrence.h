// The occurrences of a Pocket Outlook appointment: a single appointment is its one occurrence; a
// recurring one repeats every day, week or year from its first occurrence, with the same length,
// until the series ends (or for ever). Times are local FILETIME ticks. Shared by the device's
// calendar and the items collections of the platform.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/outlook/folders.h"

namespace outlook {

constexpr uint64_t kTicksPerDay = 864000000000ull;

struct Series {
  uint64_t start = 0;
  uint64_t end = 0;
  bool recurring = false;
  uint32_t type = olRecursDaily;
  uint64_t until = 0;  // no occurrence starts after it; 0: the series never ends
};

struct Occurrence {
  uint64_t start = 0;
  uint64_t end = 0;
};

bool KnownPattern(uint32_t type);

// The occurrences that end after `from` and start before `to`, earliest first.
std::vector<Occurrence> Occurrences(const Series& series, uint64_t from, uint64_t to);

}  // namespace outlook
