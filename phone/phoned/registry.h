// The registry family of phoned: the registry requests of every program, the broker's deliveries
// and the trace of writes. Other families change the device's state values through these calls,
// which are traced and notified like any program's writes. Loop thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "phone/phoned/registry_store.h"

namespace registry {

// `hive` is regstore::kCurrentUser or regstore::kLocalMachine; the key is created when missing.
bool SetDword(uint64_t hive, const std::u16string& key, const std::u16string& name, uint32_t value);
bool SetString(uint64_t hive, const std::u16string& key, const std::u16string& name,
               const std::u16string& text);  // a REG_SZ with its terminating zero
// A REG_DWORD of 4 bytes, a REG_SZ up to its first zero; nothing when missing or of another type.
std::optional<uint32_t> GetDword(uint64_t hive, const std::u16string& key,
                                 const std::u16string& name);
std::optional<std::u16string> GetString(uint64_t hive, const std::u16string& key,
                                        const std::u16string& name);
bool DeleteValue(uint64_t hive, const std::u16string& key, const std::u16string& name);
bool DeleteKey(uint64_t hive, const std::u16string& key);  // with its subkeys

}  // namespace registry
