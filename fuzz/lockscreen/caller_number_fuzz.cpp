// CanonicalFormat on any number text (IncomingNumber is any program's to write) and any country
// prefix, into buffers of every size: the result always ends within its buffer.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lockscreen/program/settings.h"
#include "lockscreen/screens/call_screens.h"
#include "platform/base/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Settings.CanonicalFormat = 1;
  Settings.CanonicalPrefix = (data[0] | data[1] << 8) % 999;
  const size_t capacity = 1 + data[2] % 300;
  std::vector<WCHAR> number(capacity + 1, u'#');  // one guard past the buffer
  const size_t chars = std::min((size - 3) / 2, capacity - 1);
  std::memcpy(number.data(), data + 3, chars * 2);
  number[chars] = 0;
  for (size_t i = 0; i < chars; ++i)
    if (number[i] == 0) number[i] = u'0';
  CanonicalFormat(number.data(), int(capacity));
  if (wcslen(number.data()) >= capacity || number[capacity] != u'#') std::abort();
  return 0;
}
