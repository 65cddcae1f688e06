// phone windows / phone box [answer TEXT].
#include <cstdio>

#include "phone/cli/cli.h"
#include "platform/base/utf.h"

namespace cli {

int Windows(Args) { return PrintJson<ipc::WindowTable>(); }

int Box(Args args) {
  // With no arguments the open boxes are printed as JSON. Otherwise exactly two are needed, so a
  // button text with spaces must reach here as one argument.
  if (args.empty()) return PrintJson<ipc::WindowBoxList>();
  if (args.size() != 2 || args[0] != "answer") return Fail("usage: phone box [answer TEXT]");
  if (!ConnectAsTool()) return 1;
  uint32_t error = ipc::Call<ipc::WindowBoxAnswer>({utf::ToUtf16(args[1])}).error;
  // This code alone gets a message naming the button asked for.
  if (error == ERROR_NOT_FOUND) return Fail("no open box has the button \"" + args[1] + "\"");
  return Failed(error);
}

}  // namespace cli
