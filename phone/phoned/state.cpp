// The device's own System\State values that programs watch through the state and notification
// broker and that no other family keeps: the radio's signal, operator and data connection, the
// connection count, Bluetooth, Wi-Fi, the headset and the cradle, ActiveSync, call forwarding. Each
// boot starts them afresh; `phone state NAME VALUE` changes one as the device would.
#include <cstring>
#include <string>

#include "phone/phoned/registry.h"
#include "phone/phoned/registry_store.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/base/utf.h"
#include "platform/registry/registry.h"
#include "platform/registry/value_text.h"

namespace families {
namespace {

struct StateValue {
  const char* name;  // as `phone state` knows it
  uint64_t hive;
  const char16_t* key;
  const char16_t* value;
  DWORD type;  // REG_DWORD or REG_SZ
  const char16_t* at_boot;
};

constexpr uint64_t kHklm = regstore::kLocalMachine;
constexpr uint64_t kHkcu = regstore::kCurrentUser;

constexpr StateValue kStateValues[] = {
    {"signal", kHklm, u"System\\State\\Phone", u"Signal Strength Raw", REG_DWORD, u"75"},
    {"operator", kHklm, u"System\\State\\Phone", u"Current Operator Name", REG_SZ, u"Carrier"},
    {"cellular", kHklm, u"System\\State\\Phone", u"Cellular System Connected", REG_DWORD, u"0"},
    {"connections", kHklm, u"System\\State\\Connections", u"Count", REG_DWORD, u"0"},
    {"bluetooth", kHklm, u"System\\State\\Hardware", u"Bluetooth", REG_DWORD, u"0"},
    {"wifi", kHklm, u"System\\State\\Hardware", u"Wifi", REG_DWORD, u"0"},
    {"headset", kHklm, u"System\\State\\Hardware", u"Headset", REG_DWORD, u"0"},
    {"cradled", kHklm, u"System\\State\\Hardware", u"Cradled", REG_DWORD, u"0"},
    {"activesync", kHklm, u"System\\State\\ActiveSync", u"Synchronizing", REG_DWORD, u"0"},
    {"callforward", kHklm, u"Drivers\\BuiltIn\\RIL", u"CFU_State", REG_DWORD, u"0"},
};

// Keys that the device's own programs keep values under (the phone program, the clock), present
// from the first boot so that programs can watch them before anything is written.
constexpr struct {
  uint64_t hive;
  const char16_t* key;
} kDeviceKeys[] = {
    {kHkcu, u"System\\State\\Phone"},
    {kHkcu, u"System\\State\\Shell\\Alarms"},
    {kHkcu, u"ControlPanel\\Notifications\\ShellOverrides"},
};

constexpr size_t kMaxTextChars = 256;  // an operator name is short; the registry keeps no more

const StateValue* Find(const std::string& name) {
  for (const StateValue& v : kStateValues)
    if (name == v.name) return &v;
  return nullptr;
}

uint32_t Write(const StateValue& v, const std::u16string& text) {
  if (v.type == REG_SZ) {
    if (text.size() > kMaxTextChars || text.find(u'\0') != std::u16string::npos)
      return ERROR_INVALID_PARAMETER;
    return registry::SetString(v.hive, v.key, v.value, text) ? 0 : ERROR_GEN_FAILURE;
  }
  std::vector<uint8_t> data;
  std::string error;
  if (!regtext::ParseData(REG_DWORD, utf::ToUtf8(text), &data, &error))
    return ERROR_INVALID_PARAMETER;
  DWORD number = 0;
  std::memcpy(&number, data.data(), 4);
  return registry::SetDword(v.hive, v.key, v.value, number) ? 0 : ERROR_GEN_FAILURE;
}

std::string CurrentJson(const StateValue& v) {
  uint64_t key = 0;
  bool created = false;
  regstore::Value value;
  if (regstore::OpenKey(v.hive, v.key, false, &key, &created) ||
      regstore::QueryValue(key, v.value, &value))
    return "null";
  return regtext::DataJson(value.type, value.data);
}

uint32_t Set(const std::string& name, const std::u16string& text) {
  const StateValue* v = Find(name);
  if (!v) return ERROR_NOT_FOUND;
  uint32_t error = Write(*v, text);
  if (!error) trace::Write("state", trace::Json().Str("name", v->name).WStr("value", text));
  return error;
}

ipc::StateSet::Reply OnStateSet(server::Client&, const ipc::StateSet::Args& in) {
  return {.error = Set(in.name, in.value)};
}

ipc::StateList::Reply OnStateList(server::Client&, const ipc::StateList::Args&) {
  std::string json = "{";
  for (const StateValue& v : kStateValues) {
    std::u16string hive = v.hive == kHklm ? u"HKLM\\" : u"HKCU\\";
    trace::Json j;
    j.WStr("key", hive + v.key).WStr("name", v.value).Raw("value", CurrentJson(v));
    if (json.size() > 1) json += ',';
    json += trace::Quote(v.name);
    json += ":{";
    json += j.members();
    json += '}';
  }
  return {.json = json + "}"};
}

}  // namespace

void InitState() {
  for (const StateValue& v : kStateValues) Write(v, v.at_boot);
  for (const auto& k : kDeviceKeys) {
    uint64_t key = 0;
    bool created = false;
    regstore::OpenKey(k.hive, k.key, true, &key, &created);
  }
  server::Handle<ipc::StateSet>(OnStateSet);
  server::Handle<ipc::StateList>(OnStateList);
}

}  // namespace families
