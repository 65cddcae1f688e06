// The sensors family: the proximity sensor of the profiles that have one ("proximity": "htc" or
// "samsung"). The HTC sensor lives in the registry (HKLM System\State\Phone "PSensorStatus" 1
// while switched on; HKLM Software\HTC\Proximity "ProximityDetectStatus" non-zero while something
// is near); the Samsung one answers through the maker's library, which tells the programs that
// watch it of every change. `phone sensor proximity near|far` moves something to or from it.
#include <set>
#include <string>

#include "phone/phoned/display.h"
#include "phone/phoned/registry.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"

namespace families {
namespace {

enum class Proximity { None, Htc, Samsung };

constexpr char16_t kPhoneStateKey[] = u"System\\State\\Phone";
constexpr char16_t kHtcKey[] = u"Software\\HTC\\Proximity";
constexpr char16_t kSamsungKey[] = u"System\\State\\SAMSUNG\\ProxSensor";

Proximity g_sensor = Proximity::None;
bool g_near = false;
std::set<uint32_t> g_watchers;  // programs of the Samsung library's change handler

Proximity SensorOfProfile() {
  std::string kind = display::ProfileText("proximity", "");
  return kind == "htc" ? Proximity::Htc : kind == "samsung" ? Proximity::Samsung : Proximity::None;
}

ipc::SensorProximitySet::Reply OnSet(server::Client& from, const ipc::SensorProximitySet::Args& in) {
  if (!from.is_tool) return {.error = ERROR_ACCESS_DENIED};
  if (g_sensor == Proximity::None) return {.error = ERROR_NOT_SUPPORTED};
  g_near = in.near;
  trace::Write("sensor", trace::Json().Str("proximity", g_near ? "near" : "far"));
  if (g_sensor == Proximity::Htc) {
    registry::SetDword(regstore::kLocalMachine, kHtcKey, u"ProximityDetectStatus", g_near ? 1 : 0);
  } else {
    for (uint32_t pid : std::set<uint32_t>(g_watchers))
      server::SendEventTo<ipc::SensorProximityChanged>(pid, {g_near});
  }
  return {};
}

ipc::SensorProximityRead::Reply OnRead(server::Client&, const ipc::SensorProximityRead::Args&) {
  if (g_sensor != Proximity::Samsung) return {.error = ERROR_NOT_SUPPORTED};
  return {.near = g_near};
}

ipc::SensorProximityWatch::Reply OnWatch(server::Client& from, const ipc::SensorProximityWatch::Args& in) {
  if (g_sensor != Proximity::Samsung) return {.error = ERROR_NOT_SUPPORTED};
  if (in.on)
    g_watchers.insert(from.process_id);
  else
    g_watchers.erase(from.process_id);
  return {};
}

void OnProgramGone(server::Client& c) { g_watchers.erase(c.process_id); }

}  // namespace

void InitSensors() {
  server::Handle<ipc::SensorProximitySet>(OnSet);
  server::Handle<ipc::SensorProximityRead>(OnRead);
  server::Handle<ipc::SensorProximityWatch>(OnWatch);
  server::OnDisconnect(OnProgramGone);
  g_sensor = SensorOfProfile();
  // Each boot starts with nothing near and the HTC sensor switched off.
  if (g_sensor == Proximity::Htc) {
    registry::SetDword(regstore::kLocalMachine, kPhoneStateKey, u"PSensorStatus", 0);
    registry::SetDword(regstore::kLocalMachine, kHtcKey, u"ProximityDetectStatus", 0);
  } else if (g_sensor == Proximity::Samsung) {
    registry::SetDword(regstore::kLocalMachine, kSamsungKey, u"IsStart", 1);
  }
}

}  // namespace families
