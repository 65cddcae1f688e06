// phone start [lock]: the 6.5 start menu opened, or its lock button pressed.
#include "phone/cli/cli.h"

namespace cli {

int StartMenu(Args args) {
  bool lock = args.size() == 1 && args[0] == "lock";
  if (!args.empty() && !lock) return Fail("usage: phone start [lock]");
  return Ask<ipc::ShellStartMenu>({lock});
}

}  // namespace cli
