// A registry value as any program may have written it, decoded into the settings program's
// variable of a store value: the first byte picks the value, the second its registry type, the
// rest is its data. A text always ends within its buffer and its limit; a fixed-size value is
// taken only at its size.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "settings/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t count = 0;
  const SettingBinding* bindings = SettingBindings(&count);
  const SettingBinding& binding = bindings[data[0] % count];
  const DWORD type = data[1] % 8;
  std::vector<BYTE> bytes(data + 2, data + size);
  const SettingValue& entry = *binding.entry;
  if (entry.type == REG_SZ) {
    WCHAR* text = static_cast<WCHAR*>(binding.variable);
    std::memset(text, 0xFF, binding.chars * sizeof(WCHAR));  // no zero to be found by luck
    text[0] = 0;
    bool taken = DecodeStoredValue(binding, type, bytes.data(), DWORD(bytes.size()));
    size_t length = 0;
    while (length < binding.chars && text[length] != 0) ++length;
    if (length >= binding.chars || length > entry.max) std::abort();
    if (taken && type != REG_SZ) std::abort();
    return 0;
  }
  BYTE before[8];
  std::memcpy(before, binding.variable, entry.size);
  bool taken = DecodeStoredValue(binding, type, bytes.data(), DWORD(bytes.size()));
  if (taken != (type == entry.type && bytes.size() == entry.size)) std::abort();
  if (!taken && std::memcmp(before, binding.variable, entry.size) != 0) std::abort();
  return 0;
}
