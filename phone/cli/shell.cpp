// phone notifications.
#include "phone/cli/cli.h"

namespace cli {

int Notifications(Args args) {
  if (!args.empty()) return Fail("usage: phone notifications");
  return PrintJson<ipc::ShellNoteList>();
}

}  // namespace cli
