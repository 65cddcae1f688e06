// phone boot / phone halt / phone reset: start, end and soft-reset the device's phoned. Boot
// and halt are idempotent.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "phone/cli/cli.h"
#include "platform/kernel/process.h"

namespace cli {
namespace {

// 0 when no phoned holds the folder, else the pid written in the lock file.
int HolderPid(const std::string& folder) {
  std::string path = folder + "/" + ipc::kLockName;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int holder = 0;
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
  } else {
    char buf[32] = {};
    if (::pread(fd, buf, sizeof buf - 1, 0) > 0) holder = std::atoi(buf);
    if (holder <= 0) holder = -1;
  }
  ::close(fd);
  return holder;
}

// A process that has ended but not been reaped yet (phoned's parent is gone) counts as ended.
bool Alive(int pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

bool SocketAnswers(const std::string& folder) {
  std::string path = folder + "/" + ipc::kSocketName;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

std::string LogTail(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

pid_t SpawnPhoned(const std::string& folder, const Args& options) {
  std::string phoned = BuildDir() + "/phone/phoned";
  std::vector<std::string> argv = {phoned, "--device", folder, "--build", BuildDir()};
  argv.insert(argv.end(), options.begin(), options.end());
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setsid();
  int null_fd = ::open("/dev/null", O_RDONLY);
  int log_fd = ::open((folder + "/phoned.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ::dup2(null_fd, 0);
  ::dup2(log_fd, 1);
  ::dup2(log_fd, 2);
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  ::execv(phoned.c_str(), cargv.data());
  std::fprintf(stderr, "phoned: cannot run %s\n", phoned.c_str());
  ::_exit(127);
}

}  // namespace

int Boot(Args args) {
  ::umask(077);  // the device folder is its owner's alone (it holds the PIN's digest)
  std::string folder = DeviceFolder();
  ::mkdir(folder.c_str(), 0700);
  if (HolderPid(folder) != 0 && SocketAnswers(folder)) {
    std::printf("{\"device\": \"%s\", \"already\": true}\n", folder.c_str());
    return 0;
  }
  const char* known[] = {"--profile", "--uptime", "--speed"};
  Args options;
  for (const char* name : known) {
    std::string v;
    if (TakeOption(args, name, &v)) options.insert(options.end(), {name, v});
  }
  for (const char* flag : {"--stepped", "--headless", "--trace-requests"})
    if (TakeFlag(args, flag)) options.push_back(flag);
  if (!args.empty()) return Fail("boot: unknown option " + args[0]);

  pid_t pid = SpawnPhoned(folder, options);
  if (pid < 0) return Fail("boot: cannot start phoned");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      std::string why = LogTail(folder + "/phoned.log");
      return Fail("boot failed: " + (why.empty() ? std::string("phoned ended") : why));
    }
    if (HolderPid(folder) == pid && SocketAnswers(folder) && ConnectAsTool()) {
      ipc::Call<ipc::Ping>();
      std::printf("{\"device\": \"%s\", \"pid\": %d}\n", folder.c_str(), int(pid));
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  return Fail("boot: phoned did not come up");
}

// phone reset: the soft reset. phoned answers, ends every program and runs itself again in place
// (the same pid); this waits until the device booted anew answers.
int Reset(Args args) {
  if (!args.empty()) return Fail("reset: no options");
  std::string folder = DeviceFolder();
  int holder = HolderPid(folder);
  if (holder == 0 || !ConnectAsTool()) return Fail("the device is not booted");
  if (int rc = Failed(ipc::Call<ipc::Reset>({EWX_REBOOT}).error)) return rc;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  auto answers = [] { return ipc::Call<ipc::Ping>().error == ERROR_SUCCESS; };
  // The connection to the device that is ending goes first; then the new boot answers.
  while (answers())
    if (std::chrono::steady_clock::now() > deadline) return Fail("reset: the device did not end");
  while (!answers()) {
    if (std::chrono::steady_clock::now() > deadline || HolderPid(folder) == 0)  // it ended
      return Fail("reset failed: " + LogTail(folder + "/phoned.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("{\"device\": \"%s\", \"pid\": %d, \"reset\": true}\n", folder.c_str(), holder);
  return 0;
}

int Halt(Args) {
  std::string folder = DeviceFolder();
  int holder = HolderPid(folder);
  if (holder == 0) return 0;
  if (ConnectAsTool()) ipc::Send<ipc::Halt>();  // a stuck phoned is killed below
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (HolderPid(folder) != 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      if (holder > 0) ::kill(holder, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (HolderPid(folder) != 0) return Fail("halt: phoned does not end");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The lock goes a moment before the process: wait until it is gone too.
  for (int i = 0; holder > 0 && i < 400 && Alive(holder); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return 0;
}

}  // namespace cli
