// The device's registry on disk: keys and values in registry.db (SQLite, WAL, every write
// committed when the call returns). Names are stored as first written and compared in a folded
// (lower-case) form. Every entry point checks what it is given: it serves any program's requests.
// Used on phoned's loop thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace regstore {

constexpr uint64_t kCurrentUser = 1;  // the hives' fixed key ids
constexpr uint64_t kLocalMachine = 2;

struct Value {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  bool operator==(const Value&) const = default;
};
using State = std::optional<Value>;  // nothing: the value does not exist

// A value that a write, a delete or a key's deletion changed.
struct Change {
  std::u16string key;   // folded path with its hive, e.g. u"hklm\\system\\state\\phone"
  std::u16string name;  // folded value name
  State before;
  State after;
};
using Observer = void (*)(const Change& change);

// Opens the registry, making a new one when `file` does not exist. A registry that exists is
// opened only when it passes SQLite's quick check and holds the registry's tables and hives;
// otherwise false with why in *error (a device is never started afresh over its registry).
bool Open(const std::string& file, std::string* error);
void Close();
void SetObserver(Observer observer);  // told of every change, after it is committed

// Results are Win32 error codes. A key id that no longer exists gives ERROR_KEY_DELETED; a
// database that cannot be read gives ERROR_CANTREAD (never "not found"), one that cannot be
// written ERROR_CANTWRITE.
uint32_t OpenKey(uint64_t parent, const std::u16string& path, bool create, uint64_t* key,
                 bool* created);
uint32_t QueryValue(uint64_t key, const std::u16string& name, Value* value);
uint32_t SetValue(uint64_t key, const std::u16string& name, const Value& value);
uint32_t DeleteValue(uint64_t key, const std::u16string& name);
uint32_t DeleteKey(uint64_t parent, const std::u16string& path);  // with its subkeys
uint32_t EnumKey(uint64_t key, uint32_t index, std::u16string* name);
uint32_t EnumValue(uint64_t key, uint32_t index, std::u16string* name, Value* value);

// "HKCU\Software\Tolvane" as the names were first written; empty for a key that is gone.
std::u16string KeyPath(uint64_t key);
std::u16string Fold(const std::u16string& name);  // the form names compare in
uint32_t CheckKey(uint64_t key);  // ERROR_SUCCESS, ERROR_KEY_DELETED or ERROR_CANTREAD

}  // namespace regstore
