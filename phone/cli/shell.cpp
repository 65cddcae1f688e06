// phone notifications: the shell's notifications, then the time notifications of the user
// notification database, in one JSON array.
#include "phone/cli/cli.h"

namespace cli {

int Notifications(Args args) {
  if (!args.empty()) return Fail("usage: phone notifications");
  ipc::ShellNoteList::Reply shown;
  ipc::TimeNoteList::Reply timed;
  if (int rc = Ask<ipc::ShellNoteList>({}, &shown)) return rc;
  if (int rc = Ask<ipc::TimeNoteList>({}, &timed)) return rc;
  // Both are arrays: "[a,b]" and "[c]" make "[a,b,c]".
  std::string inner = timed.json.substr(1, timed.json.size() - 2);
  std::string list = shown.json.substr(0, shown.json.size() - 1);
  if (!inner.empty()) list += (list.size() > 1 ? "," : "") + inner;
  std::printf("%s]\n", list.c_str());
  return 0;
}

}  // namespace cli
