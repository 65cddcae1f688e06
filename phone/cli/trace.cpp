// phone trace / phone wait / phone clock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
std::string OlderTracePath() { return DeviceFolder() + "/trace.1.jsonl"; }

// Reads the lines added to the trace since the last call; returns false when nothing is new.
// phoned moves a full trace to trace.1.jsonl and starts a new one: the reader finishes the file
// it has, then goes on with the new one. It starts with the older file's lines.
struct TraceReader {
  TraceReader() {
    fd = ::open(OlderTracePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fd = ::open(TracePath().c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~TraceReader() {
    if (fd >= 0) ::close(fd);
  }
  bool Next(std::string* line) {
    for (;;) {
      size_t end = pending.find('\n');
      if (end != std::string::npos) {
        *line = pending.substr(0, end);
        pending.erase(0, end + 1);
        return true;
      }
      if (!Read() && !FollowNewFile()) return false;
    }
  }

 private:
  bool Read() {
    char buf[65536];
    ssize_t n = fd < 0 ? 0 : ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    pending.append(buf, size_t(n));
    return true;
  }
  // At the end of the file read: true when trace.jsonl is now another file (or was not open).
  bool FollowNewFile() {
    struct stat now {
    }, mine{};
    if (::stat(TracePath().c_str(), &now) != 0) return false;
    if (fd >= 0 && ::fstat(fd, &mine) == 0 && mine.st_ino == now.st_ino &&
        mine.st_dev == now.st_dev)
      return false;
    int next = ::open(TracePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (next < 0) return false;
    if (fd >= 0) ::close(fd);
    fd = next;
    pending.clear();  // a line cut by the move is not whole
    return true;
  }
  int fd = -1;
  std::string pending;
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
  int64_t timeout_ms =
      TakeOption(args, "--timeout", &timeout_text) ? std::atoll(timeout_text.c_str()) : 10000;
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

// A clock request; the device refuses a value its clock cannot hold.
template <class R>
int AskClock(const typename R::Args& request, const std::string& what) {
  uint32_t error = ipc::Call<R>(request).error;
  if (error == ERROR_INVALID_PARAMETER)
    return Fail("clock " + what + ": out of the device clock's range");
  return Failed(error);
}

int Clock(Args args) {
  if (args.size() != 2) return Fail("clock: set YYYY-MM-DDTHH:MM:SS | advance MS | speed N");
  if (!ConnectAsTool()) return Fail("the device is not booted");
  char* end = nullptr;
  if (args[0] == "set") {
    std::tm tm{};
    const char* rest = strptime(args[1].c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    if (!rest || *rest) return Fail("clock set: bad time " + args[1]);
    return AskClock<ipc::ClockSet>({int64_t(timegm(&tm)) * 1000}, "set");
  }
  if (args[0] == "advance") {
    errno = 0;
    uint64_t ms = std::strtoull(args[1].c_str(), &end, 10);
    if (*end || args[1].empty() || args[1][0] == '-' || errno == ERANGE)
      return Fail("clock advance: bad milliseconds " + args[1]);
    return AskClock<ipc::ClockAdvance>({ms}, "advance");
  }
  if (args[0] == "speed") {
    double speed = std::strtod(args[1].c_str(), &end);
    if (*end || !(speed > 0)) return Fail("clock speed: must be a positive number");
    if (speed > 1e9) return Fail("clock speed: out of the device clock's range");
    return AskClock<ipc::ClockSpeed>({uint32_t(speed * 1000)}, "speed");
  }
  return Fail("clock: unknown " + args[0]);
}

}  // namespace cli
