/*
 * Keeps a table of named objects, found by id or by name, and relays event changes to the
 * processes that hold them. Opening a name joins the existing object or creates it, and records
 * the caller as a holder. A signal updates the stored state and then goes out to the holders.
 * Closing, or losing the connection, removes the holder, and the object goes with its last one.
 * The two maps change together: OnOpen adds to both and Drop removes from both.
 */
#include "phone/phoned/named.h"

#include <map>

#include "phone/phoned/server.h"

namespace named {
namespace {

constexpr uint8_t kEvent = 1;
constexpr uint8_t kSet = 1, kReset = 2, kPulse = 3;

struct Named {
  std::u16string name;
  uint8_t kind = 0;
  bool manual = false;
  bool signaled = false;
  std::map<uint32_t, int> holders;  // process id -> programs' local objects (0 or 1)
};

std::map<uint32_t, Named> g_objects;           // by id
std::map<std::u16string, uint32_t> g_by_name;  // names are compared exactly
uint32_t g_next_id = 1;

void Broadcast(uint32_t id, const Named& n, uint8_t op) {
  for (auto& [pid, count] : n.holders) server::SendEventTo<ipc::NamedChanged>(pid, {id, op});
}

void Apply(uint32_t id, uint8_t op) {
  auto it = g_objects.find(id);
  if (it == g_objects.end() || it->second.kind != kEvent) return;
  // A pulse stores false just as a reset does: a program that opens the event later finds it
  // unsignalled, and the present holders learn of the pulse from op.
  it->second.signaled = op == kSet;
  Broadcast(id, it->second, op);
}

void Drop(uint32_t id, uint32_t pid) {
  auto it = g_objects.find(id);
  if (it == g_objects.end()) return;
  it->second.holders.erase(pid);
  if (!it->second.holders.empty()) return;
  // The name goes first, while the entry it is read from still exists.
  g_by_name.erase(it->second.name);
  g_objects.erase(it);
}

ipc::NamedOpen::Reply OnOpen(server::Client& from, const ipc::NamedOpen::Args& in) {
  if (in.name.empty()) return {.error = ERROR_INVALID_PARAMETER};
  auto found = g_by_name.find(in.name);
  if (found != g_by_name.end()) {
    Named& n = g_objects[found->second];
    // A name belongs to one kind at a time; on a mismatch the caller does not become a holder.
    if (n.kind != in.kind) return {.error = ERROR_INVALID_HANDLE, .existed = true};
    n.holders[from.process_id] = 1;
    return {.id = found->second, .existed = true, .signalled = n.signaled};
  }
  uint32_t id = g_next_id++;
  Named& n = g_objects[id];
  n.name = in.name;
  n.kind = in.kind;
  n.manual = in.manual_reset;
  n.signaled = in.initially_signalled;
  n.holders[from.process_id] = 1;
  g_by_name[in.name] = id;
  return {.id = id, .signalled = in.initially_signalled};
}

// Answered after the change went out to every holder.
ipc::NamedSignal::Reply OnSignal(server::Client&, const ipc::NamedSignal::Args& in) {
  if (in.op != kSet && in.op != kReset && in.op != kPulse)
    return {.error = ERROR_INVALID_PARAMETER};
  Apply(in.id, in.op);
  return {};
}

void OnClose(server::Client& from, const ipc::NamedClose::Args& in) {
  Drop(in.id, from.process_id);
}

// A program that ends lets go of every name it held (its single-instance mutex included).
void OnDisconnect(server::Client& c) {
  // The ids are gathered first because Drop can erase from g_objects, which would invalidate the
  // iterator of a loop over it.
  std::vector<uint32_t> held;
  for (auto& [id, n] : g_objects)
    if (n.holders.count(c.process_id)) held.push_back(id);
  for (uint32_t id : held) Drop(id, c.process_id);
}

}  // namespace

bool SetEvent(const std::u16string& name) {
  auto found = g_by_name.find(name);
  if (found == g_by_name.end()) return false;
  Apply(found->second, kSet);
  return true;
}

}  // namespace named

namespace families {

void InitNamed() {
  server::Handle<ipc::NamedOpen>(named::OnOpen);
  server::Handle<ipc::NamedSignal>(named::OnSignal);
  server::Handle<ipc::NamedClose>(named::OnClose);
  server::OnDisconnect(named::OnDisconnect);
}

}  // namespace families
