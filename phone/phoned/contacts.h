// The contacts family's interface to the rest of phoned: who a phone number belongs to, for the
// phone program's caller names and its call log. Loop thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace contacts {

struct Match {
  uint32_t oid = 0;
  std::u16string name;       // the file-as name
  uint32_t property = 0;     // PIMPR_* of the number that matched
  std::u16string prop_name;  // "Mobile"
  std::u16string tag;        // "m"
};

std::optional<Match> ByNumber(const std::u16string& number);

}  // namespace contacts
