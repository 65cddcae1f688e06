// phone sms in NUMBER TEXT, phone mms in NUMBER TEXT, phone mail in ACCOUNT FROM SUBJECT,
// phone read sms|mms|mail|all, phone voicemail N: the network and the user of the messaging
// program.
#include <cstdio>
#include <cstdlib>

#include "phone/cli/cli.h"
#include "platform/base/utf.h"

namespace cli {
namespace {

// The shared end of Sms(), Mms() and Mail(). Text messages have no account and pass an empty one;
// a mail passes its subject as the text.
int Arrive(ipc::MessageKind kind, const std::string& account, const std::string& sender,
           const std::string& text) {
  return Ask<ipc::MessageArrive>(
      {kind, utf::ToUtf16(account), utf::ToUtf16(sender), utf::ToUtf16(text)});
}

}  // namespace

int Sms(Args args) {
  // The text has to be a single word to the shell: an unquoted "in 123 hello there" makes four
  // arguments and is refused.
  if (args.size() != 3 || args[0] != "in") return Fail("usage: phone sms in NUMBER TEXT");
  return Arrive(ipc::MessageKind::Sms, "", args[1], args[2]);
}

int Mms(Args args) {
  if (args.size() != 3 || args[0] != "in") return Fail("usage: phone mms in NUMBER TEXT");
  return Arrive(ipc::MessageKind::Mms, "", args[1], args[2]);
}

int Mail(Args args) {
  if (args.size() != 4 || args[0] != "in") return Fail("usage: phone mail in ACCOUNT FROM SUBJECT");
  return Arrive(ipc::MessageKind::Mail, args[1], args[2], args[3]);
}

int Read(Args args) {
  constexpr const char* kUsage = "usage: phone read sms|mms|mail|all";
  if (args.size() != 1) return Fail(kUsage);
  const std::string& kind = args[0];
  // All is the starting value, so the chain below only has to check that "all" was really the word
  // given.
  ipc::MessageKind which = ipc::MessageKind::All;
  if (kind == "sms")
    which = ipc::MessageKind::Sms;
  else if (kind == "mms")
    which = ipc::MessageKind::Mms;
  else if (kind == "mail")
    which = ipc::MessageKind::Mail;
  else if (kind != "all")
    return Fail(kUsage);
  ipc::MessageReadAll::Reply reply;
  // The count is printed only after success; on failure Ask() has already said why.
  if (int rc = Ask<ipc::MessageReadAll>({which}, &reply)) return rc;
  std::printf("{\"read\":%u}\n", reply.count);
  return 0;
}

int Voicemail(Args args) {
  char* end = nullptr;
  unsigned long count = args.size() == 1 ? std::strtoul(args[0].c_str(), &end, 10) : 0;
  // The order matters: end is set only when there is exactly one argument, so the size test must
  // come before *end. strtoul() accepts a minus sign and wraps the number round, hence the test
  // for '-'. 65535 passes and 65536 is refused.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-' || *end != '\0' || count > 0xFFFF)
    return Fail("usage: phone voicemail N  (the voice mails waiting, 0..65535)");
  return Ask<ipc::Voicemail>({uint32_t(count)});
}

int State(Args args) {
  if (args.empty()) return PrintJson<ipc::StateList>();
  if (args.size() != 2) return Fail("usage: phone state [NAME VALUE]  (names: phone state)");
  if (!ConnectAsTool()) return 1;
  // Called directly rather than through Ask(), because two of the error codes get words that name
  // the value; the others go on to Failed().
  ipc::StateSet::Reply reply = ipc::Call<ipc::StateSet>({args[0], utf::ToUtf16(args[1])});
  if (reply.error == ERROR_NOT_FOUND) return Fail("state: no value named " + args[0]);
  if (reply.error == ERROR_INVALID_PARAMETER) return Fail("state: bad value for " + args[0]);
  return Failed(reply.error);
}

}  // namespace cli
