// phone windows / phone box [answer TEXT].
#include <cstdio>

#include "phone/cli/cli.h"
#include "platform/base/utf.h"

namespace cli {

int PrintJson(ipc::Request request) {
  if (!ConnectAsTool()) return 1;
  std::vector<uint8_t> reply;
  if (!ipc::Call(request, ipc::Writer(), &reply)) return Fail("the device did not answer");
  ipc::Reader r(reply);
  std::printf("%s\n", r.Str().c_str());
  return 0;
}

int Windows(Args) { return PrintJson(ipc::Request::WindowTable); }

int Box(Args args) {
  if (args.empty()) return PrintJson(ipc::Request::WindowBoxList);
  if (args.size() != 2 || args[0] != "answer") return Fail("usage: phone box [answer TEXT]");
  if (!ConnectAsTool()) return 1;
  ipc::Writer w;
  w.WStr(utf::ToUtf16(args[1]));
  std::vector<uint8_t> reply;
  if (!ipc::Call(ipc::Request::WindowBoxAnswer, w, &reply)) return Fail("the device did not answer");
  ipc::Reader r(reply);
  if (!r.U32()) return Fail("no open box has the button \"" + args[1] + "\"");
  return 0;
}

}  // namespace cli
