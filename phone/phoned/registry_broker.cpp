/*
 * Holds watches on registry values and decides, for each committed change, which watchers hear of
 * it. OnChange finds the matching watches and passes each to Changed, which decides at once or,
 * for a batched watch, sets timers that return through BatchDue. Both ways end in Decide, which
 * has Fires judge the step from the last decided value to the newest one. SetHooks must supply the
 * clock before a batched watch sees a change.
 */
#include "phone/phoned/registry_broker.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/registry/registry.h"

namespace regbroker {
namespace {

struct Notification {
  std::u16string key, name;
  std::optional<Condition> condition;
  Target target;
  regstore::State base;    // the value as of the last delivery decision
  regstore::State latest;  // the value now
  bool batched = false;
  uint32_t idle_ms = 0, max_ms = 0;
  bool pending = false;  // a batched change waits for its delivery
  uint64_t first_change = 0, last_change = 0;
};

Hooks g_hooks;
std::map<uint32_t, Notification> g_notifications;
uint32_t g_next_id = 1;

bool IsDwordOrMissing(const regstore::State& v) {
  return !v || (v->type == REG_DWORD && v->data.size() == 4);
}

uint32_t AsDword(const regstore::State& v) {
  uint32_t d = 0;
  if (v && v->type == REG_DWORD && v->data.size() == 4) std::memcpy(&d, v->data.data(), 4);
  return d;
}

bool Compare(uint32_t comparison, uint32_t value, uint32_t target) {
  switch (comparison) {
    case REG_CT_EQUAL:
      return value == target;
    case REG_CT_NOT_EQUAL:
      return value != target;
    case REG_CT_GREATER:
      return value > target;
    case REG_CT_GREATER_OR_EQUAL:
      return value >= target;
    case REG_CT_LESS:
      return value < target;
    case REG_CT_LESS_OR_EQUAL:
      return value <= target;
    default:
      return false;
  }
}

// Decides on the change since the last decision and delivers it when it fires.
void Decide(Notification& n) {
  bool fires = Fires(n.condition, n.base, n.latest);
  // The base moves on even when nothing fires, so the next change is judged against this value and
  // not against the last one delivered. Nothing touches n after the hook, which may close this
  // very notification.
  n.base = n.latest;
  if (fires && g_hooks.deliver) g_hooks.deliver(n.target, n.latest);
}

void BatchDue(uint32_t id) {
  auto it = g_notifications.find(id);
  if (it == g_notifications.end() || !it->second.pending) return;
  Notification& n = it->second;
  // With idle 100 and max 500, changes at 0, 80 and 160 set timers for 100, 180, 260 and 500.
  // Those at 100 and 180 find a later due time, 260 delivers, and 500 finds nothing pending.
  uint64_t due = std::min(n.last_change + n.idle_ms, n.first_change + n.max_ms);
  if (g_hooks.now_ms() < due) return;  // a later timer covers the new due time
  n.pending = false;
  Decide(n);
}

void Schedule(uint32_t id, uint64_t due) {
  // The timer carries the id and not a reference, because the notification may be closed before it
  // runs.
  if (g_hooks.at) g_hooks.at(due, [id] { BatchDue(id); });
}

// A batch is judged as one step: a value that goes 1, 2, 1 before its timer ends where it began
// and fires nothing.
void Changed(uint32_t id, Notification& n, const regstore::State& value) {
  n.latest = value;
  if (!n.batched) {
    Decide(n);
    return;
  }
  uint64_t now = g_hooks.now_ms();
  if (!n.pending) {
    n.pending = true;
    n.first_change = now;
    Schedule(id, now + n.max_ms);
  }
  n.last_change = now;
  Schedule(id, now + n.idle_ms);
}

}  // namespace

bool Fires(const std::optional<Condition>& condition, const regstore::State& before,
           const regstore::State& after) {
  uint32_t mask = condition && condition->mask ? condition->mask : 0xFFFFFFFFu;
  // Under a partial mask a missing value counts as 0. With mask 0x0F, 0x13 to 0x23 is no change,
  // and neither is creating the value as 0x30.
  bool changed = mask != 0xFFFFFFFFu && IsDwordOrMissing(before) && IsDwordOrMissing(after)
                     ? ((AsDword(before) ^ AsDword(after)) & mask) != 0
                     : before != after;
  if (!condition || condition->comparison == REG_CT_ANYCHANGE) return changed;
  if (!changed || !after || after->type != REG_DWORD || after->data.size() != 4) return false;
  // The target is compared with the masked bits in place, not shifted down: mask 0xF0 turns 0x35
  // into 0x30. No crossing is needed, so "greater than 5" fires on 5 to 6 and again on 6 to 7.
  return Compare(condition->comparison, AsDword(after) & mask, condition->target);
}

void SetHooks(Hooks hooks) { g_hooks = std::move(hooks); }

uint32_t Register(const std::u16string& key, const std::u16string& name,
                  const regstore::State& current, const std::optional<Condition>& condition,
                  const Target& target) {
  uint32_t id = g_next_id++;
  Notification n;
  n.key = key;
  n.name = name;
  n.condition = condition;
  n.target = target;
  // Both sides start at the current value, so registering delivers nothing by itself.
  n.base = n.latest = current;
  g_notifications.emplace(id, std::move(n));
  return id;
}

uint32_t Batch(uint32_t id, uint32_t owner, uint32_t idle_ms, uint32_t max_ms) {
  auto it = g_notifications.find(id);
  if (it == g_notifications.end() || it->second.target.owner != owner) return ERROR_INVALID_HANDLE;
  it->second.batched = true;
  it->second.idle_ms = idle_ms;
  it->second.max_ms = max_ms;
  return ERROR_SUCCESS;
}

uint32_t Close(uint32_t id, uint32_t owner) {
  auto it = g_notifications.find(id);
  if (it == g_notifications.end() || it->second.target.owner != owner) return ERROR_INVALID_HANDLE;
  g_notifications.erase(it);
  return ERROR_SUCCESS;
}

void CloseAllOf(uint32_t owner) {
  std::erase_if(g_notifications,
                [owner](const auto& entry) { return entry.second.target.owner == owner; });
}

void OnChange(const regstore::Change& change) {
  // Delivery may close notifications (a program that has gone), so collect the ids first.
  std::vector<uint32_t> ids;
  for (auto& [id, n] : g_notifications)
    if (n.key == change.key && n.name == change.name) ids.push_back(id);
  for (uint32_t id : ids) {
    auto it = g_notifications.find(id);
    if (it != g_notifications.end()) Changed(id, it->second, change.after);
  }
}

bool Watches(const std::u16string& key) {
  return std::any_of(g_notifications.begin(), g_notifications.end(),
                     [&](const auto& entry) { return entry.second.key == key; });
}

}  // namespace regbroker
