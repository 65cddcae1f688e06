// The sensors family: the proximity sensor of the profiles that have one (the "hardware" list's
// "proximity" or "samsungproximity", whose state values the hardware family writes at boot). The
// first lives in the registry (HKLM System\State\Phone "PSensorStatus" 1 while switched on; HKLM
// Software\HTC\Proximity "ProximityDetectStatus" non-zero while something is near); the other
// answers through the maker's library, which tells the programs that watch it of every change.
// `phone sensor proximity near|far` moves something to or from it.
#include <algorithm>
#include <set>
#include <string>

#include "phone/phoned/device.h"
#include "phone/phoned/display.h"
#include "phone/phoned/profile.h"
#include "phone/phoned/registry.h"
#include "phone/phoned/sensors.h"
#include "phone/phoned/server.h"
#include "phone/phoned/telephony.h"
#include "phone/phoned/trace.h"
#include "platform/telephony/tapi.h"

namespace families {
namespace {

enum class Proximity { None, Htc, Samsung };

constexpr char16_t kHtcKey[] = u"Software\\HTC\\Proximity";

Proximity g_sensor = Proximity::None;
bool g_near = false;
std::set<uint32_t> g_watchers;  // programs of the Samsung library's change handler
bool g_call_blanked = false;    // the phone program switched the display off for the sensor

Proximity SensorOfProfile() {
  std::string text;
  if (!profile::Read(device::Get().profile, &text)) return Proximity::None;
  std::vector<std::string> parts = profile::Profile(text).List("hardware");
  auto has = [&](const char* part) {
    return std::find(parts.begin(), parts.end(), part) != parts.end();
  };
  return has("proximity")          ? Proximity::Htc
         : has("samsungproximity") ? Proximity::Samsung
                                   : Proximity::None;
}

// The phone program holds the sensor during a call: near, the display goes off; away, back on.
void FollowDuringCall() {
  bool blank = g_near && telephony::FindIn(LINECALLSTATE_CONNECTED) != nullptr;
  if (blank == g_call_blanked) return;
  g_call_blanked = blank;
  display::PanelOff(blank);
}

ipc::SensorProximitySet::Reply OnSet(server::Client&, const ipc::SensorProximitySet::Args& in) {
  if (g_sensor == Proximity::None) return {.error = ERROR_NOT_SUPPORTED};
  g_near = in.near;
  trace::Write("sensor", trace::Json().Str("proximity", g_near ? "near" : "far"));
  if (g_sensor == Proximity::Htc) {
    registry::SetDword(regstore::kLocalMachine, kHtcKey, u"ProximityDetectStatus", g_near ? 1 : 0);
  } else {
    for (uint32_t pid : std::set<uint32_t>(g_watchers))
      server::SendEventTo<ipc::SensorProximityChanged>(pid, {g_near});
  }
  FollowDuringCall();
  return {};
}

ipc::SensorProximityRead::Reply OnRead(server::Client&, const ipc::SensorProximityRead::Args&) {
  if (g_sensor != Proximity::Samsung) return {.error = ERROR_NOT_SUPPORTED};
  return {.near = g_near};
}

ipc::SensorProximityWatch::Reply OnWatch(server::Client& from,
                                         const ipc::SensorProximityWatch::Args& in) {
  if (g_sensor != Proximity::Samsung) return {.error = ERROR_NOT_SUPPORTED};
  if (in.on)
    g_watchers.insert(from.process_id);
  else
    g_watchers.erase(from.process_id);
  trace::Write("sensor", trace::Json().Num("watcher", from.process_id).Bool("on", in.on));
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
}

}  // namespace families

namespace sensors {

void CallsChanged() { families::FollowDuringCall(); }

}  // namespace sensors
