// The language-file reader on any file: every label ends up terminated within its buffer.
#include <cstdio>
#include <cstdlib>

#include "fuzz/graphics/fuzz_device.h"
#include "common/langfile.h"
#include "platform/base/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_device::Get().Write("lang.ini", data, size);
  FILE* file = OpenLangFile();
  if (!file) std::abort();
  for (int maxChars : {1, 2, 10, 60}) {
    WCHAR value[60];
    ReadLangValue(file, u"s_Day=", value, u"day", maxChars);
    if (wcslen(value) >= size_t(maxChars)) std::abort();
  }
  ReadFirstLabels(file);
  ReadOtherLabels(file, {true, (size & 1) != 0, true, true, true, true});
  ReadOtherLabels(file, {false, (size & 1) == 0, false, false, false, false});
  if (wcslen(s_Owner) >= 30 || wcslen(s_BusySMSBody) >= 260 || wcslen(s_RimbleText) >= 30)
    std::abort();
  std::fclose(file);
  return 0;
}
