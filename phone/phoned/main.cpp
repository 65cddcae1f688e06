// phoned: the emulated phone of one device folder. Owns what the programs share (registry,
// windows, display, power, clock, processes) and serves them over the socket in that folder.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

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

std::vector<std::string> ResetArguments(const char* phoned, int lock_fd) {
  const Options& o = Get();
  char speed[32];
  std::snprintf(speed, sizeof speed, "%.3f", device_clock::Read().speed_milli / 1000.0);
  std::vector<std::string> args = {phoned,
                                   "--device",
                                   o.folder,
                                   "--profile",
                                   o.profile,
                                   "--speed",
                                   speed,
                                   "--build",
                                   o.build_dir,
                                   "--wall",
                                   std::to_string(device_clock::WallNowMs()),
                                   "--lock-fd",
                                   std::to_string(lock_fd)};
  if (o.stepped) args.push_back("--stepped");
  if (o.headless) args.push_back("--headless");
  if (o.trace_requests) args.push_back("--trace-requests");
  return args;
}

}  // namespace device

namespace {

void Usage() {
  std::fprintf(
      stderr,
      "usage: phoned --device DIR [--profile P] [--uptime MS] [--speed N] [--stepped] "
      "[--headless] [--trace-requests]  (uptime at most 100 years, speed 0.001 to 1000)\n");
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
      char* end = nullptr;
      double ms = std::strtod(v, &end);
      if (*end || !(ms >= 0 && ms <= double(device_clock::kMaxDeviceMs))) return false;
      o.uptime_ms = uint64_t(ms);
    } else if (a == "--speed" && (v = value())) {
      char* end = nullptr;
      double speed = std::strtod(v, &end) * 1000;
      if (*end || !(speed >= device_clock::kMinSpeedMilli && speed <= device_clock::kMaxSpeedMilli))
        return false;
      o.speed_milli = uint32_t(speed);
    } else if (a == "--build" && (v = value())) {
      o.build_dir = v;
    } else if (a == "--wall" && (v = value())) {
      char* end = nullptr;
      o.wall_ms = std::strtoll(v, &end, 10);
      if (*end) return false;
    } else if (a == "--lock-fd" && (v = value())) {
      o.lock_fd = std::atoi(v);
    } else {
      return false;
    }
  }
  return !o.folder.empty() && o.speed_milli > 0;
}

// One phoned per device folder: the lock is held for phoned's whole life, and across a soft
// reset, which hands it on to the phoned that runs next in place.
int TakeLock() {
  int fd = device::Get().lock_fd;
  if (fd < 0) fd = ::open(device::Path(ipc::kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // `phone boot` looks at the lock with a brief shared lock of its own while this starts: a
  // holder that lets go within a moment is that look, not another phoned.
  bool locked = false;
  for (int tries = 0; tries < 100 && !(locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0); ++tries)
    ::usleep(2000);
  if (!locked) return -1;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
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
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The device folder is its owner's alone, whatever the umask of whoever made it: it holds the
// PIN's digest. Everything phoned and the programs make from here on is private too.
void MakePrivate() {
  ::umask(077);
  for (const std::string& folder : {device::Get().folder, device::Path("root")}) {
    ::mkdir(folder.c_str(), 0700);
    ::chmod(folder.c_str(), 0700);
  }
  DIR* dir = ::opendir(device::Get().folder.c_str());
  if (!dir) return;
  while (dirent* e = ::readdir(dir)) {
    struct stat st {};
    std::string path = device::Path(e->d_name);
    if (e->d_name[0] == '.' || ::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    ::chmod(path.c_str(), S_ISDIR(st.st_mode) ? 0700 : 0600);
  }
  ::closedir(dir);
}

// The soft reset: phoned runs itself again in place (the same process, so the folder's lock and
// the pid in it stay), and the device boots anew.
int Reboot(char* self, int lock) {
  ::unlink(device::Path(ipc::kSocketName).c_str());
  ::fcntl(lock, F_SETFD, 0);  // handed on
  std::vector<std::string> args = device::ResetArguments(self, lock);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  std::fprintf(stderr, "phoned: cannot boot again: %s\n", std::strerror(errno));
  return 1;
}

// The tool key of this boot: the phone command and test harnesses read it from the device
// folder (0600, outside root/, so no program of the device reaches it through the platform) and
// show it when they connect.
bool MakeToolKey() {
  unsigned char random[32];
  if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) return false;
  std::string key;
  for (unsigned char b : random) {
    const char* hex = "0123456789abcdef";
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  std::string path = device::Path(ipc::kToolKeyName);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool written = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                 ::write(fd, key.data(), key.size()) == ssize_t(key.size());
  if (fd >= 0) ::close(fd);
  if (written) server::SetToolKey(key);
  return written;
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
  // A process a program starts stays below phoned even when its parent ends, so it is always
  // known as the device's (never a tool); the process loop reaps it.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  ::setenv("VARNEL_DEVICE", o.folder.c_str(), 1);  // the platform's file system resolves in it
  MakePrivate();
  int lock = TakeLock();
  if (lock < 0) {
    std::fprintf(stderr, "phoned: the device folder %s is held by another phoned\n",
                 o.folder.c_str());
    return 3;
  }
  if (!device_clock::Publish(device::Path("clock"), o.uptime_ms, o.wall_ms.value_or(WallNowMs()),
                             o.speed_milli, o.stepped, 0)) {
    std::fprintf(stderr, "phoned: cannot create the device clock in %s: %s\n", o.folder.c_str(),
                 std::strerror(errno));
    return 1;
  }
  trace::Open(device::Path("trace.jsonl"), o.lock_fd >= 0);
  if (!MakeToolKey()) {
    std::fprintf(stderr, "phoned: cannot write the tool key in %s: %s\n", o.folder.c_str(),
                 std::strerror(errno));
    return 1;
  }
  families::InitAll();
  server::TraceRequests(o.trace_requests);
  int listen_fd = Listen();
  if (listen_fd < 0) {
    std::fprintf(stderr, "phoned: cannot listen on %s\n", device::Path(ipc::kSocketName).c_str());
    return 1;
  }
  trace::Write("boot", trace::Json()
                           .Str("profile", o.profile)
                           .Num("uptime", int64_t(o.uptime_ms))
                           .Bool("reset", o.lock_fd >= 0));
  int rc = server::Run(listen_fd);
  ::close(listen_fd);
  if (rc == 0 && server::ResetAsked()) return Reboot(argv[0], lock);
  ::unlink(device::Path(ipc::kSocketName).c_str());
  trace::Write("halt", trace::Json());
  ::close(lock);
  return rc;
}
