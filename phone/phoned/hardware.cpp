// The hardware family: what the device's make has besides its display, as the state values that
// the programs probe tell of it. The profile's "hardware" list names the parts: "proximity" (the
// proximity sensor's state values), "samsungproximity" (the other maker's sensor, read through
// its library), "stylus" (the stylus slot), "slidekeyboard" (a slide-out keyboard), "htcendkey"
// (the maker's long-press End key setting). Written at each boot.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "phone/phoned/device.h"
#include "phone/phoned/profile.h"
#include "phone/phoned/registry.h"

namespace profile {

bool Read(const std::string& name, std::string* text) {
  namespace fs = std::filesystem;
  if (name.find('/') != std::string::npos) return false;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  std::ifstream in(exe.parent_path() / "profiles" / (name + ".json"));
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace profile

namespace hardware {
namespace {

struct Part {
  const char* name;
  uint64_t hive;
  const char16_t* key;
  const char16_t* value;
  uint32_t state;
};

constexpr Part kParts[] = {
    {"proximity", regstore::kLocalMachine, u"System\\State\\Phone", u"PSensorStatus", 0},
    {"proximity", regstore::kLocalMachine, u"Software\\HTC\\Proximity", u"ProximityDetectStatus",
     0},
    {"samsungproximity", regstore::kLocalMachine, u"System\\State\\SAMSUNG\\ProxSensor", u"IsStart",
     1},
    {"stylus", regstore::kCurrentUser, u"ControlPanel\\Keybd", u"StylusOutStatus", 0},
    {"slidekeyboard", regstore::kLocalMachine, u"System\\GDI\\Rotation", u"SlideKey", 0},
    {"htcendkey", regstore::kCurrentUser, u"Software\\HTC\\LongPressEndKey", u"AutoExecute", 0},
};

}  // namespace
}  // namespace hardware

namespace families {

void InitHardware() {
  std::string text;
  if (!profile::Read(device::Get().profile, &text)) return;
  std::vector<std::string> parts = profile::Profile(text).List("hardware");
  for (const hardware::Part& part : hardware::kParts) {
    bool present = std::find(parts.begin(), parts.end(), std::string(part.name)) != parts.end();
    if (present)
      registry::SetDword(part.hive, part.key, part.value, part.state);
    else
      registry::DeleteValue(part.hive, part.key, part.value);
  }
}

}  // namespace families
