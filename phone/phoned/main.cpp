// phoned: the emulated phone of one device folder. Owns what the programs share (registry,
// windows, display, power, clock, processes) and serves them over the socket in that folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "phone/phoned/device.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/kernel/device_clock.h"

namespace device {

Options& Get() {
  static Options options;
  return options;
}

std::string Path(const std::string& name) { return Get().folder + "/" + name; }

}  // namespace device

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: phoned --device DIR [--profile P] [--uptime MS] [--speed N] [--stepped] "
               "[--headless] [--trace-requests]\n");
}

bool ParseArgs(int argc, char** argv, device::Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--stepped") {
      o.stepped = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--trace-requests") {
      o.trace_requests = true;
    } else if (a == "--device" && (v = value())) {
      o.folder = v;
    } else if (a == "--profile" && (v = value())) {
      o.profile = v;
    } else if (a == "--uptime" && (v = value())) {
      o.uptime_ms = std::strtoull(v, nullptr, 10);
    } else if (a == "--speed" && (v = value())) {
      o.speed_milli = uint32_t(std::strtod(v, nullptr) * 1000);
    } else if (a == "--build" && (v = value())) {
      o.build_dir = v;
    } else {
      return false;
    }
  }
  return !o.folder.empty() && o.speed_milli > 0;
}

// One phoned per device folder: the lock is held for phoned's whole life.
int TakeLock() {
  int fd = ::open(device::Path(ipc::kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return -1;
  std::string pid = std::to_string(::getpid()) + "\n";
  (void)!::ftruncate(fd, 0);
  (void)!::pwrite(fd, pid.data(), pid.size(), 0);
  return fd;
}

int Listen() {
  std::string path = device::Path(ipc::kSocketName);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    std::fprintf(stderr, "phoned: device folder path too long for a socket: %s\n", path.c_str());
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int64_t WallNowMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

namespace families {
void InitAll();
}

int main(int argc, char** argv) {
  device::Options& o = device::Get();
  if (!ParseArgs(argc, argv, o)) {
    Usage();
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::setenv("VARNEL_DEVICE", o.folder.c_str(), 1);  // the platform's file system resolves in it
  ::mkdir(o.folder.c_str(), 0755);
  ::mkdir(device::Path("root").c_str(), 0755);
  int lock = TakeLock();
  if (lock < 0) {
    std::fprintf(stderr, "phoned: the device folder %s is held by another phoned\n",
                 o.folder.c_str());
    return 3;
  }
  if (!device_clock::Publish(device::Path("clock"), o.uptime_ms, WallNowMs(), o.speed_milli,
                             o.stepped, 0)) {
    std::fprintf(stderr, "phoned: cannot create the device clock\n");
    return 1;
  }
  std::remove(device::Path("trace.jsonl").c_str());  // the trace covers one boot
  trace::Open(device::Path("trace.jsonl"));
  families::InitAll();
  server::TraceRequests(o.trace_requests);
  int listen_fd = Listen();
  if (listen_fd < 0) {
    std::fprintf(stderr, "phoned: cannot listen on %s\n", device::Path(ipc::kSocketName).c_str());
    return 1;
  }
  trace::Write("boot", trace::Json().Str("profile", o.profile).Num("uptime", int64_t(o.uptime_ms)));
  int rc = server::Run(listen_fd);
  ::unlink(device::Path(ipc::kSocketName).c_str());
  trace::Write("halt", trace::Json());
  ::close(lock);
  return rc;
}
