#include <cstdio>
#include <cstring>
#include <map>

#include "phone/cli/cli.h"

namespace {

struct Command {
  int (*run)(cli::Args);
  const char* usage;
};

const std::map<std::string, Command>& Commands() {
  static const std::map<std::string, Command> commands = {
      {"boot", {cli::Boot, "boot [--profile P] [--uptime MS] [--speed N] [--stepped] [--headless]"}},
      {"halt", {cli::Halt, "halt"}},
      {"trace", {cli::Trace, "trace [--since T]"}},
      {"wait", {cli::Wait, "wait PATTERN [--timeout MS] [--since T]"}},
      {"clock", {cli::Clock, "clock set YYYY-MM-DDTHH:MM:SS | advance MS | speed N"}},
  };
  return commands;
}

int Usage() {
  std::fprintf(stderr, "usage: phone COMMAND ...  (the device folder is $VARNEL_DEVICE, else ./device)\n");
  for (auto& [name, c] : Commands()) std::fprintf(stderr, "  phone %s\n", c.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  auto it = Commands().find(argv[1]);
  if (it == Commands().end()) return Usage();
  return it->second.run(cli::Args(argv + 2, argv + argc));
}
