// Pocket Outlook's restriction parser on any text (UTF-16 from the input's bytes): it accepts or
// refuses, never reads outside the text, and a refused text adds nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/outlook/restriction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  std::vector<outlook::Condition> conditions;
  bool parsed = outlook::ParseRestriction(text, &conditions);
  if (!parsed && !conditions.empty()) std::abort();
  if (parsed && conditions.empty()) std::abort();
  return 0;
}
