// The radios family: the device's wireless radios as the radio library lists and switches them
// (Wi-Fi, the phone, Bluetooth). Bluetooth and Wi-Fi are on while bit 0 of
// HKLM System\State\Hardware "Bluetooth" and bit 1 of "Wifi" are set, as the shell shows them;
// the phone radio is phoned's own. `phone radio bt|wifi on|off` switches one as the user would.
#include <string>
#include <vector>

#include "phone/phoned/registry.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"

namespace families {
namespace {

constexpr uint32_t kWifi = 1, kPhone = 2, kBluetooth = 3;
constexpr char16_t kHardwareKey[] = u"System\\State\\Hardware";

struct RadioValue {
  uint32_t type;
  const char16_t* name;   // as the library lists it
  const char16_t* value;  // under System\State\Hardware; none for the phone
  uint32_t bit;
};

constexpr RadioValue kRadios[] = {
    {kWifi, u"WLAN", u"Wifi", 0x2},
    {kPhone, u"Phone", nullptr, 0},
    {kBluetooth, u"Bluetooth", u"Bluetooth", 0x1},
};

bool g_phone_on = true;

uint32_t Bits(const RadioValue& r) {
  return registry::GetDword(regstore::kLocalMachine, kHardwareKey, r.value).value_or(0);
}

uint32_t StateOf(const RadioValue& r) {
  if (!r.value) return g_phone_on ? 1 : 0;
  return (Bits(r) & r.bit) ? 1 : 0;
}

const RadioValue* Find(uint32_t type) {
  for (const RadioValue& r : kRadios)
    if (r.type == type) return &r;
  return nullptr;
}

ipc::RadioList::Reply OnList(server::Client&, const ipc::RadioList::Args&) {
  ipc::RadioList::Reply reply;
  for (const RadioValue& r : kRadios)
    reply.radios.push_back(ipc::Radio{r.type, r.name, StateOf(r)});
  return reply;
}

ipc::RadioSet::Reply OnSet(server::Client&, const ipc::RadioSet::Args& in) {
  const RadioValue* r = Find(in.type);
  if (!r) return {.error = ERROR_NOT_FOUND};
  if (in.state > 1) return {.error = ERROR_INVALID_PARAMETER};
  if (!r->value) {
    g_phone_on = in.state != 0;
  } else {
    uint32_t bits = in.state ? Bits(*r) | r->bit : Bits(*r) & ~r->bit;
    if (!registry::SetDword(regstore::kLocalMachine, kHardwareKey, r->value, bits))
      return {.error = ERROR_GEN_FAILURE};
  }
  trace::Write("radio",
               trace::Json().WStr("radio", r->name).Num("state", in.state).Bool("save", in.save));
  return {};
}

}  // namespace

void InitRadios() {
  server::Handle<ipc::RadioList>(OnList);
  server::Handle<ipc::RadioSet>(OnSet);
}

}  // namespace families
