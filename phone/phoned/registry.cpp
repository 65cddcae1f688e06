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

// Written in lower case because Watched compares it with a path that has been through
// regstore::Fold. A capital letter here would never match. The names in Hidden depend on the same
// folding.
constexpr char16_t kProductRoot[] = u"hkcu\\software\\tolvane";
// The PIN digest: the trace never shows its data.
constexpr char16_t kSecretValue[] = u"savedpassword";
// Nor the text of a message, which the message caches keep as their "Subject".
constexpr const char16_t* kMessageCaches[] = {u"hkcu\\software\\tolvane\\varnel\\sms",
                                              u"hkcu\\software\\tolvane\\varnel\\mms",
                                              u"hkcu\\software\\tolvane\\varnel\\message"};

// Both arguments must already be folded. The PIN's value name is hidden under any key, while
// "subject" is hidden only when the key equals one of the message caches, so a "Subject" value
// elsewhere under the product root is traced with its data.
bool Hidden(const std::u16string& folded_key, const std::u16string& folded_name) {
  if (folded_name == kSecretValue) return true;
  if (folded_name != u"subject") return false;
  for (const char16_t* cache : kMessageCaches)
    if (folded_key == cache) return true;
  return false;
}

// Filled by the observer that InitRegistry installs and emptied by HandChangesToBroker. The queue
// is what lets a write reach the trace before the broker acts on it.
std::vector<regstore::Change> g_changes;  // committed, not yet handed to the broker

bool Watched(const std::u16string& folded_key) {
  std::u16string root = kProductRoot;
  // The prefix must end at a key boundary. The root is 21 characters long, so for
  // "hkcu\software\tolvanex" the character at index 21 is "x", not a backslash, and that sibling
  // key does not count as being under the root.
  bool under_root = folded_key.compare(0, root.size(), root) == 0 &&
                    (folded_key.size() == root.size() || folded_key[root.size()] == u'\\');
  return under_root || regbroker::Watches(folded_key);
}

// A null value stands for a deletion. Called only after the store accepted the change, so failed
// writes leave no line. The path is folded just for the comparisons; the trace shows it as KeyPath
// returns it.
void TraceWrite(uint64_t key, const std::u16string& name, const regstore::Value* value) {
  std::u16string path = regstore::KeyPath(key);
  if (!Watched(regstore::Fold(path))) return;
  trace::Json line;
  line.WStr("key", path).WStr("name", name);
  if (!value) {
    line.Bool("deleted", true);
  } else if (Hidden(regstore::Fold(path), regstore::Fold(name))) {
    // The type is still written, so a reader of the trace sees that the value changed but not what
    // it holds.
    line.Str("type", regtext::TypeName(value->type)).Bool("hidden", true);
  } else {
    line.Str("type", regtext::TypeName(value->type))
        .Raw("data", regtext::DataJson(value->type, value->data));
  }
  trace::Write("reg", line);
}

// The broker hears of changes after the write is in the trace, so a notification's message
// follows its write there.
void HandChangesToBroker() {
  std::vector<regstore::Change> changes;
  // The queue is emptied before the first OnChange call. A change that gets queued while the
  // broker is working lands in g_changes for the next hand-over and cannot invalidate this loop.
  changes.swap(g_changes);
  for (const auto& c : changes) regbroker::OnChange(c);
}

// Writes made by requests and by phoned's own SetDword and SetString both pass through here, which
// gives them the same trace and notifications. The order is store, trace, broker.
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

// Returns the store's error, 0 on success. The trace gets one line for the key named, with no
// value name in it.
uint32_t RemoveKey(uint64_t parent, const std::u16string& path) {
  uint64_t key = 0;
  bool created = false;
  std::u16string shown;
  // The full path is worked out before the delete, because afterwards there is no key left to
  // open. Opening with create set to false keeps this lookup from making a key that did not exist.
  if (regstore::OpenKey(parent, path, false, &key, &created) == ERROR_SUCCESS)
    shown = regstore::KeyPath(key);
  uint32_t error = regstore::DeleteKey(parent, path);
  if (!error && Watched(regstore::Fold(shown)))
    trace::Write("reg", trace::Json().WStr("key", shown).Bool("deleted", true));
  HandChangesToBroker();
  return error;
}

// The hook through which the broker sends a notification out. An empty state means the value does
// not exist.
void Deliver(const regbroker::Target& target, const regstore::State& value) {
  if (target.window) {
    // A window message has room for a number only: a REG_DWORD travels as itself, while a deleted
    // value or one of another type arrives as 0. The user data goes in the last parameter.
    uint32_t dword = 0;
    if (value && value->type == REG_DWORD) std::memcpy(&dword, value->data.data(), 4);
    windows::PostFromDevice(target.hwnd, target.message, dword, target.user_data);
    return;
  }
  // Owners without a window get the whole value along with their token. For a missing value,
  // exists is false and the value field keeps its default.
  ipc::RegistryChanged::Args event{
      .token = target.token, .user_data = target.user_data, .exists = value.has_value()};
  if (value) event.value = {value->type, value->data};
  server::SendEventTo<ipc::RegistryChanged>(target.owner, event);
}

ipc::Value Wire(const regstore::Value& v) { return {v.type, v.data}; }
regstore::Value Stored(const ipc::Value& v) { return {v.type, v.data}; }

// ---- requests

ipc::RegOpen::Reply OnOpen(server::Client&, const ipc::RegOpen::Args& in) {
  ipc::RegOpen::Reply reply;
  bool created = false;
  reply.error = regstore::OpenKey(in.key, in.path, in.create, &reply.key, &created);
  reply.disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return reply;
}

ipc::RegQueryValue::Reply OnQueryValue(server::Client&, const ipc::RegQueryValue::Args& in) {
  regstore::Value value;
  uint32_t error = regstore::QueryValue(in.key, in.name, &value);
  return {.error = error, .value = Wire(value)};
}

ipc::RegSetValue::Reply OnSetValue(server::Client&, const ipc::RegSetValue::Args& in) {
  return {.error = Set(in.key, in.name, Stored(in.value))};
}

ipc::RegDeleteValue::Reply OnDeleteValue(server::Client&, const ipc::RegDeleteValue::Args& in) {
  return {.error = Unset(in.key, in.name)};
}

ipc::RegDeleteKey::Reply OnDeleteKey(server::Client&, const ipc::RegDeleteKey::Args& in) {
  return {.error = RemoveKey(in.key, in.path)};
}

ipc::RegEnumKey::Reply OnEnumKey(server::Client&, const ipc::RegEnumKey::Args& in) {
  ipc::RegEnumKey::Reply reply;
  reply.error = regstore::EnumKey(in.key, in.index, &reply.name);
  return reply;
}

ipc::RegEnumValue::Reply OnEnumValue(server::Client&, const ipc::RegEnumValue::Args& in) {
  ipc::RegEnumValue::Reply reply;
  regstore::Value value;
  reply.error = regstore::EnumValue(in.key, in.index, &reply.name, &value);
  reply.value = Wire(value);
  return reply;
}

// Checks the request, then registers it with the broker together with the value as it stands now.
// Nothing is registered and *id is left alone on any error return.
uint32_t OpenNotification(server::Client& from, const ipc::RegNotifyOpen::Args& in, uint32_t* id) {
  regbroker::Target target;
  target.owner = from.process_id;
  target.window = in.to_window;
  target.hwnd = in.hwnd;
  target.message = in.message;
  target.user_data = in.user_data;
  target.token = in.token;
  std::optional<regbroker::Condition> condition;
  if (in.has_condition) condition = regbroker::Condition{in.comparison, in.mask, in.target};
  if (target.window && target.hwnd == 0) return ERROR_INVALID_PARAMETER;
  if (condition && condition->comparison > REG_CT_LESS_OR_EQUAL) return ERROR_NOT_SUPPORTED;
  uint64_t key = 0;
  bool created = false;
  // The key must exist already; asking for a notification does not create it.
  if (uint32_t error = regstore::OpenKey(in.key, in.path, false, &key, &created)) return error;
  regstore::Value value;
  uint32_t error = regstore::QueryValue(key, in.name, &value);
  // A missing value is no error here: the notification is registered with an empty current state,
  // so it can wait for a value that is yet to be written.
  if (error && error != ERROR_FILE_NOT_FOUND) return error;
  regstore::State current;
  if (!error) current = value;
  *id = regbroker::Register(regstore::Fold(regstore::KeyPath(key)), regstore::Fold(in.name),
                            current, condition, target);
  return ERROR_SUCCESS;
}

ipc::RegNotifyOpen::Reply OnNotifyOpen(server::Client& from, const ipc::RegNotifyOpen::Args& in) {
  ipc::RegNotifyOpen::Reply reply;
  reply.error = OpenNotification(from, in, &reply.id);
  return reply;
}

ipc::RegNotifyBatch::Reply OnNotifyBatch(server::Client& from,
                                         const ipc::RegNotifyBatch::Args& in) {
  // The sender's process id goes with the notification id; it is the same number that
  // OpenNotification stored as the target's owner.
  return {.error = regbroker::Batch(in.id, from.process_id, in.idle_ms, in.max_ms)};
}

ipc::RegNotifyClose::Reply OnNotifyClose(server::Client& from,
                                         const ipc::RegNotifyClose::Args& in) {
  return {.error = regbroker::Close(in.id, from.process_id)};
}

// Opens the key, making it if needed. Returns 0 on failure, which the setters below test before
// they write.
uint64_t CreatedKey(uint64_t hive, const std::u16string& path) {
  uint64_t key = 0;
  bool created = false;
  return regstore::OpenKey(hive, path, true, &key, &created) ? 0 : key;
}

}  // namespace

bool SetDword(uint64_t hive, const std::u16string& key, const std::u16string& name,
              uint32_t value) {
  uint64_t id = CreatedKey(hive, key);
  regstore::Value v{REG_DWORD, std::vector<uint8_t>(4)};
  std::memcpy(v.data.data(), &value, 4);
  return id && Set(id, name, v) == ERROR_SUCCESS;
}

bool SetString(uint64_t hive, const std::u16string& key, const std::u16string& name,
               const std::u16string& text) {
  uint64_t id = CreatedKey(hive, key);
  // The size counts one extra character, and the vector starts zeroed, so the text is stored with
  // its terminator: "ab" takes 6 bytes, the last two being 0.
  regstore::Value v{REG_SZ, std::vector<uint8_t>((text.size() + 1) * 2)};
  std::memcpy(v.data.data(), text.data(), text.size() * 2);
  return id && Set(id, name, v) == ERROR_SUCCESS;
}

// Empty when the key or value is missing, and also when the value is not a REG_DWORD of exactly 4
// bytes, so callers can fall back with value_or.
std::optional<uint32_t> GetDword(uint64_t hive, const std::u16string& key,
                                 const std::u16string& name) {
  uint64_t id = 0;
  bool created = false;
  regstore::Value value;
  if (regstore::OpenKey(hive, key, false, &id, &created) != 0) return std::nullopt;
  if (regstore::QueryValue(id, name, &value) != 0 || value.type != REG_DWORD ||
      value.data.size() != 4)
    return std::nullopt;
  uint32_t v;
  std::memcpy(&v, value.data.data(), 4);
  return v;
}

std::optional<std::u16string> GetString(uint64_t hive, const std::u16string& key,
                                        const std::u16string& name) {
  uint64_t id = 0;
  bool created = false;
  regstore::Value value;
  if (regstore::OpenKey(hive, key, false, &id, &created) != 0) return std::nullopt;
  if (regstore::QueryValue(id, name, &value) != 0 || value.type != REG_SZ) return std::nullopt;
  // Halving the byte count drops an odd last byte. The text then ends at the first null character,
  // so the 6 bytes stored for "ab" read back as "ab"; data without a terminator is returned whole.
  std::u16string text(value.data.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), value.data.data(), text.size() * 2);
  return text.substr(0, text.find(u'\0'));
}

// False also when the key or the value was not there to delete.
bool DeleteValue(uint64_t hive, const std::u16string& key, const std::u16string& name) {
  uint64_t id = 0;
  bool created = false;
  return regstore::OpenKey(hive, key, false, &id, &created) == ERROR_SUCCESS &&
         Unset(id, name) == ERROR_SUCCESS;
}

bool DeleteKey(uint64_t hive, const std::u16string& key) {
  return RemoveKey(hive, key) == ERROR_SUCCESS;
}

}  // namespace registry

namespace families {

void InitRegistry() {
  std::string error;
  // The store must be open before anything else here. If it fails, phoned exits with status 1
  // before any handler is registered.
  if (!regstore::Open(device::Path("registry.db"), &error)) {
    std::fprintf(stderr,
                 "phoned: cannot open the registry %s: %s; the device is not started over it "
                 "(restore it, or remove it to start the device afresh)\n",
                 device::Path("registry.db").c_str(), error.c_str());
    std::exit(1);
  }
  regstore::SetObserver([](const regstore::Change& c) { registry::g_changes.push_back(c); });
  // The broker gets its way out, its clock and its timer from here; the due times it passes to
  // server::At are meant on the same clock as NowMs.
  regbroker::SetHooks(
      {registry::Deliver, [] { return device_clock::NowMs(); },
       [](uint64_t due, std::function<void()> fn) { server::At(due, std::move(fn)); }});
  server::Handle<ipc::RegOpen>(registry::OnOpen);
  server::Handle<ipc::RegQueryValue>(registry::OnQueryValue);
  server::Handle<ipc::RegSetValue>(registry::OnSetValue);
  server::Handle<ipc::RegDeleteValue>(registry::OnDeleteValue);
  server::Handle<ipc::RegDeleteKey>(registry::OnDeleteKey);
  server::Handle<ipc::RegEnumKey>(registry::OnEnumKey);
  server::Handle<ipc::RegEnumValue>(registry::OnEnumValue);
  server::Handle<ipc::RegNotifyOpen>(registry::OnNotifyOpen);
  server::Handle<ipc::RegNotifyBatch>(registry::OnNotifyBatch);
  server::Handle<ipc::RegNotifyClose>(registry::OnNotifyClose);
  // Notifications end with the connection of the process that owns them, so the broker does not
  // keep targets for clients that have gone.
  server::OnDisconnect([](server::Client& c) { regbroker::CloseAllOf(c.process_id); });
  server::OnHalt(regstore::Close);
}

}  // namespace families
