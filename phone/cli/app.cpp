// phone app NAME [--class C] [--title T] [--behind]: a stand-in program of the device laid down
// as \Windows\NAME (a device path as given when it has a backslash) and started, with a top-level
// window of that class in front of the others or behind them.
#include <filesystem>

#include "phone/cli/cli.h"

namespace cli {

int App(Args args) {
  if (args.empty() || args[0].empty() || args[0][0] == '-')
    return Fail("usage: phone app NAME [--class C] [--title T] [--behind]");
  std::string path = args[0].find('\\') == std::string::npos ? "\\Windows\\" + args[0] : args[0];
  std::string binary = (std::filesystem::path(BuildDir()) / "phone" / "standin").string();
  if (int rc = Install({"--program", path, binary})) return rc;
  Args run{path};
  run.insert(run.end(), args.begin() + 1, args.end());
  return Run(run);
}

}  // namespace cli
