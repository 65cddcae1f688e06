// The registry family: requests over the store, the broker's deliveries, and the trace of writes
// under watched keys. Watched are HKCU\Software\Tolvane with everything below it, and every key
// that some notification is registered on.
#include "phone/phoned/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "phone/phoned/device.h"
#include "phone/phoned/registry_broker.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "phone/phoned/window_post.h"
#include "platform/kernel/device_clock.h"
#include "platform/registry/registry.h"
#include "platform/registry/value_text.h"


namespace registry {
namespace {

constexpr char16_t kProductRoot[] = u"hkcu\\software\\tolvane";
// The PIN digest: the trace never shows its data.
constexpr char16_t kSecretValue[] = u"savedpassword";

std::vector<regstore::Change> g_changes;  // committed, not yet handed to the broker

bool Watched(const std::u16string& folded_key) {
  std::u16string root = kProductRoot;
  bool under_root = folded_key.compare(0, root.size(), root) == 0 &&
                    (folded_key.size() == root.size() || folded_key[root.size()] == u'\\');
  return under_root || regbroker::Watches(folded_key);
}

void TraceWrite(uint64_t key, const std::u16string& name, const regstore::Value* value) {
  std::u16string path = regstore::KeyPath(key);
  if (!Watched(regstore::Fold(path))) return;
  trace::Json line;
  line.WStr("key", path).WStr("name", name);
  if (!value) {
    line.Bool("deleted", true);
  } else if (regstore::Fold(name) == kSecretValue) {
    line.Str("type", regtext::TypeName(value->type)).Bool("hidden", true);
  } else {
    line.Str("type", regtext::TypeName(value->type)).Raw("data", regtext::DataJson(value->type, value->data));
  }
  trace::Write("reg", line);
}

// The broker hears of changes after the write is in the trace, so a notification's message
// follows its write there.
void HandChangesToBroker() {
  std::vector<regstore::Change> changes;
  changes.swap(g_changes);
  for (const auto& c : changes) regbroker::OnChange(c);
}

uint32_t Set(uint64_t key, const std::u16string& name, const regstore::Value& value) {
  uint32_t error = regstore::SetValue(key, name, value);
  if (!error) TraceWrite(key, name, &value);
  HandChangesToBroker();
  return error;
}

uint32_t Unset(uint64_t key, const std::u16string& name) {
  uint32_t error = regstore::DeleteValue(key, name);
  if (!error) TraceWrite(key, name, nullptr);
  HandChangesToBroker();
  return error;
}

uint32_t RemoveKey(uint64_t parent, const std::u16string& path) {
  uint64_t key = 0;
  bool created = false;
  std::u16string shown;
  if (regstore::OpenKey(parent, path, false, &key, &created) == ERROR_SUCCESS) shown = regstore::KeyPath(key);
  uint32_t error = regstore::DeleteKey(parent, path);
  if (!error && Watched(regstore::Fold(shown)))
    trace::Write("reg", trace::Json().WStr("key", shown).Bool("deleted", true));
  HandChangesToBroker();
  return error;
}

void Deliver(const regbroker::Target& target, const regstore::State& value) {
  if (target.window) {
    uint32_t dword = 0;
    if (value && value->type == REG_DWORD) std::memcpy(&dword, value->data.data(), 4);
    windows::PostFromDevice(target.hwnd, target.message, dword, target.user_data);
    return;
  }
  ipc::Writer event;
  event.U64(target.token).U32(target.user_data).U8(value ? 1 : 0);
  event.U32(value ? value->type : 0).Bytes(value ? value->data.data() : nullptr, value ? value->data.size() : 0);
  server::SendEventTo(target.owner, ipc::Event::RegistryChanged, event);
}

void WriteValue(ipc::Writer& out, const regstore::Value& v) { out.U32(v.type).Bytes(v.data.data(), v.data.size()); }

regstore::Value ReadValue(ipc::Reader& in) {
  regstore::Value v;
  v.type = in.U32();
  v.data = in.Bytes();
  return v;
}

// ---- requests

void OnOpen(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint64_t parent = in.U64();
  std::u16string path = in.WStr();
  bool create = in.U8() != 0;
  uint64_t key = 0;
  bool created = false;
  uint32_t error = in.failed() ? ERROR_INVALID_PARAMETER : regstore::OpenKey(parent, path, create, &key, &created);
  ipc::Writer out;
  out.U32(error).U64(key).U32(created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY);
  server::Reply(from, seq, out);
}

void OnQueryValue(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint64_t key = in.U64();
  std::u16string name = in.WStr();
  regstore::Value value;
  uint32_t error = in.failed() ? ERROR_INVALID_PARAMETER : regstore::QueryValue(key, name, &value);
  ipc::Writer out;
  out.U32(error);
  WriteValue(out, value);
  server::Reply(from, seq, out);
}

void OnSetValue(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint64_t key = in.U64();
  std::u16string name = in.WStr();
  regstore::Value value = ReadValue(in);
  uint32_t error = in.failed() ? ERROR_INVALID_PARAMETER : Set(key, name, value);
  server::Reply(from, seq, ipc::Writer().U32(error));
}

void OnDeleteValue(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint64_t key = in.U64();
  std::u16string name = in.WStr();
  uint32_t error = in.failed() ? ERROR_INVALID_PARAMETER : Unset(key, name);
  server::Reply(from, seq, ipc::Writer().U32(error));
}

void OnDeleteKey(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint64_t parent = in.U64();
  std::u16string path = in.WStr();
  uint32_t error = in.failed() ? ERROR_INVALID_PARAMETER : RemoveKey(parent, path);
  server::Reply(from, seq, ipc::Writer().U32(error));
}

void OnEnumKey(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint64_t key = in.U64();
  uint32_t index = in.U32();
  std::u16string name;
  uint32_t error = in.failed() ? ERROR_INVALID_PARAMETER : regstore::EnumKey(key, index, &name);
  server::Reply(from, seq, ipc::Writer().U32(error).WStr(name));
}

void OnEnumValue(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint64_t key = in.U64();
  uint32_t index = in.U32();
  std::u16string name;
  regstore::Value value;
  uint32_t error = in.failed() ? ERROR_INVALID_PARAMETER : regstore::EnumValue(key, index, &name, &value);
  ipc::Writer out;
  out.U32(error).WStr(name);
  WriteValue(out, value);
  server::Reply(from, seq, out);
}

uint32_t OpenNotification(server::Client& from, ipc::Reader& in, uint32_t* id) {
  uint64_t parent = in.U64();
  std::u16string path = in.WStr();
  std::u16string name = in.WStr();
  regbroker::Target target;
  target.owner = from.process_id;
  target.window = in.U8() != 0;
  target.hwnd = in.U32();
  target.message = in.U32();
  target.user_data = in.U32();
  target.token = in.U64();
  std::optional<regbroker::Condition> condition;
  if (in.U8()) condition = regbroker::Condition{in.U32(), in.U32(), in.U32()};
  if (in.failed() || (target.window && target.hwnd == 0)) return ERROR_INVALID_PARAMETER;
  if (condition && condition->comparison > REG_CT_LESS_OR_EQUAL) return ERROR_NOT_SUPPORTED;
  uint64_t key = 0;
  bool created = false;
  if (uint32_t error = regstore::OpenKey(parent, path, false, &key, &created)) return error;
  regstore::Value value;
  uint32_t error = regstore::QueryValue(key, name, &value);
  if (error && error != ERROR_FILE_NOT_FOUND) return error;
  regstore::State current;
  if (!error) current = value;
  *id = regbroker::Register(regstore::Fold(regstore::KeyPath(key)), regstore::Fold(name), current, condition, target);
  return ERROR_SUCCESS;
}

void OnNotifyOpen(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint32_t id = 0;
  uint32_t error = OpenNotification(from, in, &id);
  server::Reply(from, seq, ipc::Writer().U32(error).U32(id));
}

void OnNotifyBatch(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint32_t id = in.U32();
  uint32_t idle_ms = in.U32();
  uint32_t max_ms = in.U32();
  uint32_t error = in.failed() ? ERROR_INVALID_PARAMETER : regbroker::Batch(id, from.process_id, idle_ms, max_ms);
  server::Reply(from, seq, ipc::Writer().U32(error));
}

void OnNotifyClose(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint32_t id = in.U32();
  uint32_t error = in.failed() ? ERROR_INVALID_PARAMETER : regbroker::Close(id, from.process_id);
  server::Reply(from, seq, ipc::Writer().U32(error));
}

uint64_t CreatedKey(uint64_t hive, const std::u16string& path) {
  uint64_t key = 0;
  bool created = false;
  return regstore::OpenKey(hive, path, true, &key, &created) ? 0 : key;
}

}  // namespace

bool SetDword(uint64_t hive, const std::u16string& key, const std::u16string& name, uint32_t value) {
  uint64_t id = CreatedKey(hive, key);
  regstore::Value v{REG_DWORD, std::vector<uint8_t>(4)};
  std::memcpy(v.data.data(), &value, 4);
  return id && Set(id, name, v) == ERROR_SUCCESS;
}

bool SetString(uint64_t hive, const std::u16string& key, const std::u16string& name,
               const std::u16string& text) {
  uint64_t id = CreatedKey(hive, key);
  regstore::Value v{REG_SZ, std::vector<uint8_t>((text.size() + 1) * 2)};
  std::memcpy(v.data.data(), text.data(), text.size() * 2);
  return id && Set(id, name, v) == ERROR_SUCCESS;
}

bool DeleteValue(uint64_t hive, const std::u16string& key, const std::u16string& name) {
  uint64_t id = 0;
  bool created = false;
  return regstore::OpenKey(hive, key, false, &id, &created) == ERROR_SUCCESS && Unset(id, name) == ERROR_SUCCESS;
}

}  // namespace registry

namespace families {

void InitRegistry() {
  std::string error;
  if (!regstore::Open(device::Path("registry.db"), &error)) {
    std::fprintf(stderr,
                 "phoned: cannot open the registry %s: %s; the device is not started over it "
                 "(restore it, or remove it to start the device afresh)\n",
                 device::Path("registry.db").c_str(), error.c_str());
    std::exit(1);
  }
  regstore::SetObserver([](const regstore::Change& c) { registry::g_changes.push_back(c); });
  regbroker::SetHooks({registry::Deliver, [] { return device_clock::NowMs(); },
                       [](uint64_t due, std::function<void()> fn) { server::At(due, std::move(fn)); }});
  server::Handle(ipc::Request::RegOpen, registry::OnOpen);
  server::Handle(ipc::Request::RegQueryValue, registry::OnQueryValue);
  server::Handle(ipc::Request::RegSetValue, registry::OnSetValue);
  server::Handle(ipc::Request::RegDeleteValue, registry::OnDeleteValue);
  server::Handle(ipc::Request::RegDeleteKey, registry::OnDeleteKey);
  server::Handle(ipc::Request::RegEnumKey, registry::OnEnumKey);
  server::Handle(ipc::Request::RegEnumValue, registry::OnEnumValue);
  server::Handle(ipc::Request::RegNotifyOpen, registry::OnNotifyOpen);
  server::Handle(ipc::Request::RegNotifyBatch, registry::OnNotifyBatch);
  server::Handle(ipc::Request::RegNotifyClose, registry::OnNotifyClose);
  server::OnDisconnect([](server::Client& c) { regbroker::CloseAllOf(c.process_id); });
  server::OnHalt(regstore::Close);
}

}  // namespace families
