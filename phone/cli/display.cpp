// phone shot FILE.png, phone rotate DEGREES, phone lose-surfaces.
#include <cstdio>
#include <cstdlib>

#include "phone/cli/cli.h"
#include "phone/viewer/picture.h"
#include "platform/display/display.h"
#include "platform/display/panel.h"

namespace cli {

int Shot(Args args) {
  if (args.size() != 1) return Fail("usage: phone shot FILE.png");
  if (!ConnectAsTool()) return 1;
  panel::Mapping p;
  // The picture is read straight from the panel file in the device folder, not asked for over the
  // connection.
  if (!p.Open(DeviceFolder() + "/" + panel::kFileName)) return Fail("the device has no panel");
  picture::Rgb seen = picture::Seen(p);
  if (!picture::WritePng(args[0], seen.width, seen.height, seen.pixels))
    return Fail("cannot write " + args[0]);
  // The picture is written whether or not the panel is lit; "on" tells the two apart.
  std::printf("{\"file\": \"%s\", \"width\": %d, \"height\": %d, \"on\": %s}\n", args[0].c_str(),
              int(seen.width), int(seen.height), seen.lit ? "true" : "false");
  return 0;
}

int Rotate(Args args) {
  // Only digits get through to atoi(), so "-90" and "90x" are refused. 0xFF stands both for a word
  // that is no number and for an angle without an orientation code, which lets one check cover
  // both.
  bool number = args.size() == 1 && !args[0].empty() &&
                args[0].find_first_not_of("0123456789") == std::string::npos;
  uint32_t code = number ? panel::OrientationOfDegrees(std::atoi(args[0].c_str())) : 0xFF;
  if (code == 0xFF) return Fail("usage: phone rotate 0|90|180|270");
  if (!ConnectAsTool()) return 1;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  // dmFields names the members that count, so the zeros in the rest of mode change nothing.
  mode.dmFields = DM_DISPLAYORIENTATION;
  mode.dmDisplayOrientation = code;
  if (ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr) != DISP_CHANGE_SUCCESSFUL)
    return Fail("the display cannot turn to " + args[0]);
  return 0;
}

int LoseSurfaces(Args args) {
  if (!args.empty()) return Fail("usage: phone lose-surfaces");
  return Ask<ipc::DisplayLoseSurfaces>({});
}

}  // namespace cli
