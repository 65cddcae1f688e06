// phone volume [wave 0xRRRRLLLL | profile normal|vibrate|silent]: the device's wave-out volume,
// the ring level and the sound profile; with arguments, one of them set as the user would.
#include <cstdlib>

#include "phone/cli/cli.h"
#include "platform/sound/sound.h"

namespace cli {

int Volume(Args args) {
  constexpr const char* kUsage =
      "usage: phone volume [wave 0xRRRRLLLL | profile normal|vibrate|silent]";
  if (args.empty()) return PrintJson<ipc::SoundState>();
  if (args.size() != 2) return Fail(kUsage);
  if (args[0] == "wave") {
    char* end = nullptr;
    unsigned long long volume = std::strtoull(args[1].c_str(), &end, 0);
    if (args[1].empty() || *end != '\0' || volume > 0xFFFFFFFFull) return Fail(kUsage);
    return Ask<ipc::SoundVolume>({true, uint32_t(volume)});
  }
  if (args[0] != "profile") return Fail(kUsage);
  const std::string& name = args[1];
  SND_SOUNDTYPE type = SND_SOUNDTYPE_FILE;  // none of the three
  if (name == "normal") type = SND_SOUNDTYPE_ON;
  if (name == "vibrate") type = SND_SOUNDTYPE_VIBRATE;
  if (name == "silent") type = SND_SOUNDTYPE_NONE;
  if (type == SND_SOUNDTYPE_FILE) return Fail(kUsage);
  return Ask<ipc::SoundProfile>({true, uint32_t(type)});
}

}  // namespace cli
