/*
 * Picks the subcommand by the first word of the command line and hands it the words that follow.
 * One table holds both the function and the usage line of each name, so the lookup and the help
 * text read the same entries. What the function returns becomes the exit status of the process,
 * while a missing or unknown name prints the usage and gives 2.
 */
#include <cstdio>
#include <cstring>
#include <map>

#include "phone/cli/cli.h"

namespace {

// One row of the table. run takes its words by value, so a subcommand can remove the options it
// has read without touching anything of the caller's. usage is printed after "phone " and
// therefore starts with the command's own name.
struct Command {
  int (*run)(cli::Args);
  const char* usage;
};

// A new subcommand needs a row here as well as its declaration in cli.h; without the row main()
// answers its name with the usage text.
const std::map<std::string, Command>& Commands() {
  // Built at the first call and kept until the process ends. Each call returns this same map,
  // which is what lets main() compare an iterator from one call with end() from another.
  static const std::map<std::string, Command> commands = {
      {"boot",
       {cli::Boot, "boot [--profile P] [--uptime MS] [--speed N] [--stepped] [--headless]"}},
      {"halt", {cli::Halt, "halt"}},
      {"reset",
       {cli::Reset, "reset  (the soft reset: every program ends, the device boots again)"}},
      {"trace", {cli::Trace, "trace [--since T]"}},
      {"wait", {cli::Wait, "wait PATTERN [--timeout MS] [--since T]"}},
      {"install", {cli::Install, "install [--profile P] | install --program DEVICEPATH BINARY"}},
      {"run", {cli::Run, "run DEVICEPATH [ARGS...]"}},
      {"reg",
       {cli::Reg, "reg get KEY [NAME] | reg set KEY NAME TYPE DATA|--file F | reg del KEY [NAME]"}},
      {"windows", {cli::Windows, "windows"}},
      {"box", {cli::Box, "box [answer TEXT]"}},
      {"shot", {cli::Shot, "shot FILE.png"}},
      {"rotate", {cli::Rotate, "rotate 0|90|180|270"}},
      {"lose-surfaces", {cli::LoseSurfaces, "lose-surfaces"}},
      {"key",
       {cli::Key,
        "key NAME [--hold MS]  (send end softleft softright volup voldown up down left right "
        "action power home back star hash 0-9)"}},
      {"tap", {cli::Tap, "tap X Y"}},
      {"drag", {cli::Drag, "drag X1 Y1 X2 Y2 [--ms N]"}},
      {"power",
       {cli::Power,
        "power [state | timeout MS [--backlight MS]]  (no argument: the power button)"}},
      {"battery", {cli::Battery, "battery PCT [--ac|--no-ac]"}},
      {"notifications", {cli::Notifications, "notifications"}},
      {"view",
       {cli::View,
        "view [--scale S] [--snapshot FILE.png [--frames N]]  (keys: see the window title)"}},
      {"player",
       {cli::Player,
        "player [install | play TITLE... [--artist A] [--album NAME] [--picture DEVICEPATH] | "
        "pause | stop | quit]"}},
      {"storage",
       {cli::Storage, "storage [BYTES | host]  (the device store's size; host: the host's disk)"}},
      {"clock", {cli::Clock, "clock set YYYY-MM-DDTHH:MM:SS | advance MS | speed N"}},
      {"call",
       {cli::CallCommand,
        "call in NUMBER [--name N] [--withheld|--outofarea] [--data] | answer [ID] | hangup [ID] "
        "[--busy] | out NUMBER [--data] | hold | speaker on|off"}},
      {"calls", {cli::Calls, "calls"}},
      {"contact", {cli::Contact, "contact add NAME NUMBER [--picture FILE] [--email ADDRESS]"}},
      {"sim", {cli::Sim, "sim add NUMBER NAME [--entry N]"}},
      {"volume", {cli::Volume, "volume [wave 0xRRRRLLLL | profile normal|vibrate|silent]"}},
      {"sensor", {cli::Sensor, "sensor proximity near|far"}},
      {"radio", {cli::Radio, "radio [bt|wifi on|off]"}},
      {"start", {cli::StartMenu, "start [lock]  (the 6.5 start menu, or its lock button)"}},
      {"app",
       {cli::App,
        "app NAME [--class C] [--title T] [--behind]  (a stand-in program \\Windows\\NAME)"}},
      {"sms", {cli::Sms, "sms in NUMBER TEXT"}},
      {"mms", {cli::Mms, "mms in NUMBER TEXT"}},
      {"mail",
       {cli::Mail, "mail in ACCOUNT FROM SUBJECT  (FROM: an address, or 'Name <address>')"}},
      {"read",
       {cli::Read, "read sms|mms|mail|all  (the user reads every unread message of a kind)"}},
      {"voicemail", {cli::Voicemail, "voicemail N  (the voice mails waiting)"}},
      {"appt",
       {cli::Appt,
        "appt add START END SUBJECT [--allday] [--location L] [--body B] [--reminder] [--recur "
        "daily|weekly|yearly [--until DATE]] | appt del OID  (times: YYYY-MM-DD[THH:MM[:SS]])"}},
      {"task",
       {cli::Task, "task add SUBJECT [--due DATE] [--important] | task done OID | task del OID"}},
      {"reminder",
       {cli::Reminder,
        "reminder add DESCRIPTION [--time T] [--location L] | reminder dismiss [NAME]"}},
      {"state", {cli::State, "state [NAME VALUE]  (System\\State values: signal, operator, ...)"}},
      {"weather",
       {cli::Weather,
        "weather SOURCE (1..8) [--icon N] [--high N] [--low N] [--current N] [--only-tomorrow] "
        "[--bare] [--text T]"}},
  };
  return commands;
}

int Usage() {
  std::fprintf(stderr,
               "usage: phone COMMAND ...  (the device folder is $VARNEL_DEVICE, else ./device)\n");
  // The map is sorted by name, so the list comes out in alphabetical order however the rows are
  // arranged above.
  for (auto& [name, c] : Commands()) std::fprintf(stderr, "  phone %s\n", c.usage);
  // 2 keeps a wrong command name apart from the 1 that Fail() returns once a subcommand has
  // started.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // This must come before the lookup: without a command word argv[1] is null, and a std::string
  // key cannot be made from it.
  if (argc < 2) return Usage();
  auto it = Commands().find(argv[1]);
  if (it == Commands().end()) return Usage();
  // The program name and the command word are left out: "phone key send --hold 50" calls Key()
  // with {"send", "--hold", "50"}. A subcommand therefore counts its arguments from the word after
  // its own name.
  return it->second.run(cli::Args(argv + 2, argv + argc));
}
