// The language-file reader on any file: each line piece within its bound, every label terminated
// within its buffer.
#include <cstdlib>

#include "fuzz/graphics/fuzz_device.h"
#include "common/langfile.h"
#include "platform/base/strings.h"

// Stores the input as lang.ini, reads it back with ReadLangFile and aborts when a result breaks a
// bound. The parsed text then feeds a single-value lookup at several limits and both label
// readers, whose global buffers are measured last.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_device::Get().Write("lang.ini", data, size);
  const LangFile file = ReadLangFile();
  if (size >= 2 && size <= kLangFileMaxBytes && file.text.empty() && data[0] | data[1])
    std::abort();
  if (!file.text.empty() && file.text.back() != 0) std::abort();
  size_t piece = 0;
  // A zero ends a piece and restarts the count, so a piece of exactly kLangLineChars still passes.
  for (WCHAR c : file.text) {
    piece = c == 0 ? 0 : piece + 1;
    if (piece > size_t(kLangLineChars)) std::abort();
  }
  // The limit counts the terminator: at 1 only an empty value passes.
  for (int maxChars : {1, 2, 10, 60}) {
    WCHAR value[60];
    ReadLangValue(file, u"s_Day=", value, u"day", maxChars);
    if (wcslen(value) >= size_t(maxChars)) std::abort();
  }
  ReadFirstLabels(file);
  ReadOtherLabels(file, {(size & 1) != 0, true, true, true, true});
  ReadOtherLabels(file, {(size & 1) == 0, false, false, false, false});
  if (wcslen(s_Owner) >= 30 || wcslen(s_BusySMSBody) >= 260 || wcslen(s_RimbleText) >= 30)
    std::abort();
  return 0;
}
