// phone sensor proximity near|far: something comes to the proximity sensor or goes away.
// phone radio [bt|wifi on|off]: the radios, or one switched as the user would.
#include "phone/cli/cli.h"
#include "platform/base/utf.h"

namespace cli {

int Sensor(Args args) {
  if (args.size() != 2 || args[0] != "proximity" || (args[1] != "near" && args[1] != "far"))
    return Fail("usage: phone sensor proximity near|far");
  return Ask<ipc::SensorProximitySet>({args[1] == "near"});
}

int Radio(Args args) {
  if (args.empty()) {
    ipc::RadioList::Reply reply;
    if (int rc = Ask<ipc::RadioList>({}, &reply)) return rc;
    std::string json = "[";
    for (const ipc::Radio& r : reply.radios) {
      if (json.size() > 1) json += ",";
      json += "{\"type\":" + std::to_string(r.type) + ",\"name\":\"" + utf::ToUtf8(r.name) +
              "\",\"state\":" + std::to_string(r.state) + "}";
    }
    std::printf("%s]\n", json.c_str());
    return 0;
  }
  bool known = args.size() == 2 && (args[0] == "bt" || args[0] == "wifi") &&
               (args[1] == "on" || args[1] == "off");
  if (!known) return Fail("usage: phone radio [bt|wifi on|off]");
  constexpr uint32_t kWifi = 1, kBluetooth = 3;
  return Ask<ipc::RadioSet>(
      {args[0] == "bt" ? kBluetooth : kWifi, args[1] == "on" ? 1u : 0u, true});
}

}  // namespace cli
