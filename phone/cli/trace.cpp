// phone trace / phone wait / phone clock.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <thread>

#include "phone/cli/cli.h"

namespace cli {
namespace {

// Every trace line starts with {"t":N,
int64_t LineTime(const std::string& line) {
  const char* p = std::strstr(line.c_str(), "\"t\":");
  return p ? std::atoll(p + 4) : -1;
}

std::string TracePath() { return DeviceFolder() + "/trace.jsonl"; }

// Reads the lines added to the trace since the last call; returns false when nothing is new.
struct TraceReader {
  std::ifstream in;
  std::string partial;
  bool Next(std::string* line) {
    if (!in.is_open()) in.open(TracePath());
    if (!in.is_open()) return false;
    std::string chunk;
    if (!std::getline(in, chunk)) {
      in.clear();
      return false;
    }
    if (in.eof()) {  // a line still being written
      partial += chunk;
      in.clear();
      return false;
    }
    *line = partial + chunk;
    partial.clear();
    return true;
  }
};

}  // namespace

int Trace(Args args) {
  std::string since;
  int64_t from = TakeOption(args, "--since", &since) ? std::atoll(since.c_str()) : 0;
  TraceReader reader;
  std::string line;
  while (reader.Next(&line))
    if (LineTime(line) >= from) std::printf("%s\n", line.c_str());
  return 0;
}

// phone wait PATTERN: the first trace line (at or after --since) that the regular expression
// PATTERN matches is printed; exit 1 after --timeout ms (default 10000) without one.
int Wait(Args args) {
  std::string timeout_text, since;
  int64_t timeout_ms = TakeOption(args, "--timeout", &timeout_text) ? std::atoll(timeout_text.c_str()) : 10000;
  int64_t from = TakeOption(args, "--since", &since) ? std::atoll(since.c_str()) : 0;
  if (args.size() != 1) return Fail("wait: give one PATTERN");
  std::regex pattern;
  try {
    pattern = std::regex(args[0]);
  } catch (const std::regex_error&) {
    return Fail("wait: bad pattern " + args[0]);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  TraceReader reader;
  std::string line;
  for (;;) {
    while (reader.Next(&line)) {
      if (LineTime(line) >= from && std::regex_search(line, pattern)) {
        std::printf("%s\n", line.c_str());
        return 0;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) return Fail("wait: timed out for " + args[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int Clock(Args args) {
  if (args.size() != 2) return Fail("clock: set YYYY-MM-DDTHH:MM:SS | advance MS | speed N");
  if (!ConnectAsTool()) return Fail("the device is not booted");
  if (args[0] == "set") {
    std::tm tm{};
    if (!strptime(args[1].c_str(), "%Y-%m-%dT%H:%M:%S", &tm)) return Fail("clock set: bad time " + args[1]);
    return Ask<ipc::ClockSet>({int64_t(timegm(&tm)) * 1000});
  }
  if (args[0] == "advance") return Ask<ipc::ClockAdvance>({std::strtoull(args[1].c_str(), nullptr, 10)});
  if (args[0] == "speed") {
    double speed = std::atof(args[1].c_str());
    if (speed <= 0) return Fail("clock speed: must be positive");
    return Ask<ipc::ClockSpeed>({uint32_t(speed * 1000)});
  }
  return Fail("clock: unknown " + args[0]);
}

}  // namespace cli
