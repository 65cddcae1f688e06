// phone call ..., phone calls, phone contact add, phone sim add: the network, the phone program's
// user and the phone's data.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "phone/cli/cli.h"
#include "platform/base/utf.h"

namespace cli {
namespace {

// Builds requests for calls, contacts and SIM entries from the command line and prints the ids in
// the replies. CallCommand reduces its operations to one request made of an operation, a call id,
// a number, a name and flags, which AskCall sends and whose errors it puts into words. The contact
// and SIM commands check their arguments in full before they ask the device for anything. A call
// id or SIM entry of 0 stands for one the user didn't name.
constexpr const char* kCallUsage =
    "usage: phone call in NUMBER [--name NAME] [--withheld|--outofarea] [--data] | answer [ID] | "
    "hangup [ID] [--busy] | out NUMBER [--data] | hold | speaker on|off";
constexpr size_t kMaxPictureBytes = 8u << 20;

// Decimal only. The minus sign is refused by hand because strtoull accepts it and wraps the value
// round. A number too big even for 64 bits comes back as the maximum and fails the 32-bit check.
// Zero is allowed, so callers that can't take it must test for it.
bool Number(const std::string& text, uint32_t* value) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || text[0] == '-' || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *value = uint32_t(v);
  return true;
}

int AskCall(const ipc::PhoneCall::Args& request) {
  ipc::PhoneCall::Reply reply;
  // Connects first so that a failed connection ends here with 1 and isn't mistaken for an error of
  // the call request.
  if (!ConnectAsTool()) return 1;
  reply = ipc::Call<ipc::PhoneCall>(request);
  if (reply.error == ERROR_BUSY) return Fail("the line is busy");
  if (reply.error == ERROR_NOT_FOUND) return Fail("no call for that");
  if (reply.error == ERROR_NOT_SUPPORTED) return Fail("the device has no telephony");
  // The three errors above have messages that fit calls; the others get the general treatment.
  if (int rc = Failed(reply.error)) return rc;
  // A reply with call 0 has no id to show, so nothing is printed and the command still succeeds.
  if (reply.call) std::printf("{\"call\":%u}\n", reply.call);
  return 0;
}

// The call named by an optional ID argument (0: the one the operation means).
bool OptionalCall(const Args& args, uint32_t* call) {
  *call = 0;
  // args[0] is the operation, so one argument means no ID and leaves 0, while "hangup 3" gives 3.
  // A bad ID returns false, and the caller's chain then falls through to the usage message.
  return args.size() == 1 || (args.size() == 2 && Number(args[1], call));
}

}  // namespace

int CallCommand(Args args) {
  std::string name;
  bool has_name = TakeOption(args, "--name", &name);
  bool withheld = TakeFlag(args, "--withheld");
  bool out_of_area = TakeFlag(args, "--outofarea");
  bool data = TakeFlag(args, "--data");
  bool busy = TakeFlag(args, "--busy");
  if (args.empty() || (withheld && out_of_area)) return Fail(kCallUsage);
  // A reference into args, so args must not change from here on; the options are taken out above
  // for that reason too.
  const std::string& op = args[0];
  ipc::PhoneCall::Args request;
  request.flags = (withheld ? ipc::kPhoneCallWithheld : 0) |
                  (out_of_area ? ipc::kPhoneCallOutOfArea : 0) | (data ? ipc::kPhoneCallData : 0) |
                  (busy ? ipc::kPhoneCallBusy : 0);
  // The sizes count the operation word: 2 is the word and one argument.
  if (op == "in" && args.size() == 2) {
    request.op = ipc::PhoneCallOp::In;
    request.number = utf::ToUtf16(args[1]);
    if (has_name) request.name = utf::ToUtf16(name);
  } else if (op == "out" && args.size() == 2 && !has_name) {
    request.op = ipc::PhoneCallOp::Out;
    request.number = utf::ToUtf16(args[1]);
  } else if (op == "answer" && OptionalCall(args, &request.call)) {
    request.op = ipc::PhoneCallOp::Answer;
  } else if (op == "hangup" && OptionalCall(args, &request.call)) {
    request.op = ipc::PhoneCallOp::Hangup;
  } else if (op == "hold" && args.size() == 1) {
    request.op = ipc::PhoneCallOp::Hold;
  } else if (op == "speaker" && args.size() == 2 && (args[1] == "on" || args[1] == "off")) {
    request.op = ipc::PhoneCallOp::Speaker;
    // Replaces the flags gathered above, so only on or off is sent with this operation.
    request.flags = args[1] == "on" ? ipc::kPhoneCallOn : 0;
  } else {
    return Fail(kCallUsage);
  }
  return AskCall(request);
}

int Calls(Args args) {
  if (!args.empty()) return Fail("usage: phone calls");
  return PrintJson<ipc::PhoneCalls>();
}

int Contact(Args args) {
  constexpr const char* kUsage =
      "usage: phone contact add NAME NUMBER [--picture FILE] [--email ADDRESS]";
  std::string picture_file, email;
  bool has_picture = TakeOption(args, "--picture", &picture_file);
  TakeOption(args, "--email", &email);
  if (args.size() != 3 || args[0] != "add" || args[1].empty()) return Fail(kUsage);
  ipc::ContactAdd::Args request{
      utf::ToUtf16(args[1]), utf::ToUtf16(args[2]), utf::ToUtf16(email), {}};
  if (has_picture) {
    // Opened at the end so that tellg gives the file size before anything is read.
    std::ifstream in(picture_file, std::ios::binary | std::ios::ate);
    if (!in) return Fail("cannot read " + picture_file);
    // A file of exactly 8388608 bytes is still accepted.
    if (size_t(in.tellg()) > kMaxPictureBytes) return Fail(picture_file + " is larger than 8 MB");
    // Back to the start, or the read below would begin at the end and give an empty picture.
    in.seekg(0);
    request.picture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ipc::ContactAdd::Reply reply;
  if (int rc = Ask<ipc::ContactAdd>(request, &reply)) return rc;
  std::printf("{\"oid\":%u}\n", reply.oid);
  return 0;
}

int Sim(Args args) {
  constexpr const char* kUsage = "usage: phone sim add NUMBER NAME [--entry N]";
  std::string entry_text;
  uint32_t entry = 0;
  bool has_entry = TakeOption(args, "--entry", &entry_text);
  // An explicit --entry 0 is refused because 0 is what gets sent when the option is absent.
  if (args.size() != 3 || args[0] != "add" ||
      (has_entry && (!Number(entry_text, &entry) || entry == 0)))
    return Fail(kUsage);
  ipc::SimAdd::Reply reply;
  if (int rc = Ask<ipc::SimAdd>({utf::ToUtf16(args[1]), utf::ToUtf16(args[2]), entry}, &reply))
    return rc;
  // Prints the index from the reply, not the entry asked for, so it is also right when no entry
  // was named.
  std::printf("{\"entry\":%u}\n", reply.index);
  return 0;
}

}  // namespace cli
