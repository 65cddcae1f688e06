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

std::map<uint32_t, Named> g_objects;          // by id
std::map<std::u16string, uint32_t> g_by_name;  // names are compared exactly
uint32_t g_next_id = 1;

void Broadcast(uint32_t id, const Named& n, uint8_t op) {
  ipc::Writer w;
  w.U32(id).U8(op);
  for (auto& [pid, count] : n.holders) server::SendEventTo(pid, ipc::Event::NamedChanged, w);
}

void Apply(uint32_t id, uint8_t op) {
  auto it = g_objects.find(id);
  if (it == g_objects.end() || it->second.kind != kEvent) return;
  it->second.signaled = op == kSet;
  Broadcast(id, it->second, op);
}

void Drop(uint32_t id, uint32_t pid) {
  auto it = g_objects.find(id);
  if (it == g_objects.end()) return;
  it->second.holders.erase(pid);
  if (!it->second.holders.empty()) return;
  g_by_name.erase(it->second.name);
  g_objects.erase(it);
}

void OnOpen(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint8_t kind = in.U8();
  bool manual = in.U8() != 0;
  bool initial = in.U8() != 0;
  std::u16string name = in.WStr();
  ipc::Writer out;
  if (in.failed() || name.empty()) {
    out.U32(0).U8(0).U8(0);
    server::Reply(from, seq, out);
    return;
  }
  auto found = g_by_name.find(name);
  if (found != g_by_name.end()) {
    Named& n = g_objects[found->second];
    if (n.kind != kind) {
      out.U32(0).U8(1).U8(0);
    } else {
      n.holders[from.process_id] = 1;
      out.U32(found->second).U8(1).U8(n.signaled);
    }
    server::Reply(from, seq, out);
    return;
  }
  uint32_t id = g_next_id++;
  Named& n = g_objects[id];
  n.name = name;
  n.kind = kind;
  n.manual = manual;
  n.signaled = initial;
  n.holders[from.process_id] = 1;
  g_by_name[name] = id;
  out.U32(id).U8(0).U8(initial);
  server::Reply(from, seq, out);
}

void OnSignal(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint32_t id = in.U32();
  uint8_t op = in.U8();
  if (!in.failed() && (op == kSet || op == kReset || op == kPulse)) Apply(id, op);
  server::Reply(from, seq, ipc::Writer());  // after the change went out to every holder
}

void OnClose(server::Client& from, uint32_t, ipc::Reader& in) {
  uint32_t id = in.U32();
  if (!in.failed()) Drop(id, from.process_id);
}

// A program that ends lets go of every name it held (its single-instance mutex included).
void OnDisconnect(server::Client& c) {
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
  server::Handle(ipc::Request::NamedOpen, named::OnOpen);
  server::Handle(ipc::Request::NamedSignal, named::OnSignal);
  server::Handle(ipc::Request::NamedClose, named::OnClose);
  server::OnDisconnect(named::OnDisconnect);
}

}  // namespace families
