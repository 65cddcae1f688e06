// The state and notification broker: notifications on registry values, their conditions and
// batching. It hears every change the store commits (regstore::Observer) and hands the ones that
// fire to its delivery hook; time comes from its clock hooks, so it runs without a server in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "phone/phoned/registry_store.h"

namespace regbroker {

struct Condition {
  uint32_t comparison = 0;  // REG_CT_*
  uint32_t mask = 0;        // 0: all bits
  uint32_t target = 0;
};

struct Target {
  uint32_t owner = 0;  // the registering program's process id
  bool window = false;
  uint32_t hwnd = 0;
  uint32_t message = 0;
  uint32_t user_data = 0;
  uint64_t token = 0;  // the program's own name for a callback notification
};

struct Hooks {
  std::function<void(const Target& target, const regstore::State& value)> deliver;
  std::function<uint64_t()> now_ms;
  std::function<void(uint64_t due_ms, std::function<void()> fn)> at;  // runs fn at device time
};
void SetHooks(Hooks hooks);

// Watches the value `name` of the key with folded path `key` (see regstore::Change), whose value
// is `current` now. Returns the notification's id.
uint32_t Register(const std::u16string& key, const std::u16string& name,
                  const regstore::State& current, const std::optional<Condition>& condition,
                  const Target& target);
// Win32 errors: ERROR_INVALID_HANDLE for an id that is not the owner's.
uint32_t Batch(uint32_t id, uint32_t owner, uint32_t idle_ms, uint32_t max_ms);
uint32_t Close(uint32_t id, uint32_t owner);
void CloseAllOf(uint32_t owner);  // the program ended

void OnChange(const regstore::Change& change);
bool Watches(const std::u16string& key);  // some notification is on this folded key path

// Whether a change from `before` to `after` fires a notification with this condition.
bool Fires(const std::optional<Condition>& condition, const regstore::State& before,
           const regstore::State& after);

}  // namespace regbroker
