// phone power [state | timeout MS [--backlight MS]], phone battery PCT [--ac|--no-ac].
#include <cstdio>
#include <cstdlib>

#include "phone/cli/cli.h"

namespace cli {
namespace {

// Accepts a decimal count that fits 32 bits and writes *ms only on success, so a caller's default
// survives a refusal.
bool Milliseconds(const std::string& text, uint32_t* ms) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  // strtoull turns "-1" into a huge positive number instead of failing, hence the test for a minus
  // sign. Overflow saturates above 0xFFFFFFFF and is refused too.
  if (text.empty() || text[0] == '-' || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *ms = uint32_t(v);
  return true;
}

}  // namespace

int Power(Args args) {
  constexpr const char* kUsage = "usage: phone power [state | timeout MS [--backlight MS]]";
  if (args.empty()) return Ask<ipc::PowerButton>({});
  if (args.size() == 1 && args[0] == "state") return PrintJson<ipc::PowerState>();
  std::string backlight_text;
  bool has_backlight = TakeOption(args, "--backlight", &backlight_text);
  uint32_t display = 0, backlight = 0;
  if (args.size() != 2 || args[0] != "timeout" || !Milliseconds(args[1], &display) ||
      (has_backlight && !Milliseconds(backlight_text, &backlight)))
    return Fail(kUsage);
  // has_backlight travels with the value, so a backlight time of 0 differs from none given.
  return Ask<ipc::PowerTimeouts>({display, has_backlight, backlight});
}

int Battery(Args args) {
  bool ac = TakeFlag(args, "--ac");
  bool no_ac = TakeFlag(args, "--no-ac");
  char* end = nullptr;
  long percent = args.size() == 1 ? std::strtol(args[0].c_str(), &end, 10) : -1;
  // The size test must come first: with another count strtol never ran and end is still null.
  if (args.size() != 1 || *end != '\0' || args[0].empty() || percent < 0 || percent > 100 ||
      (ac && no_ac))
    return Fail("usage: phone battery PCT [--ac|--no-ac]  (PCT 0..100)");
  return Ask<ipc::PowerBattery>({uint32_t(percent), uint8_t(ac ? 1 : no_ac ? 0 : 2)});
}

}  // namespace cli
