// Processes: programs of the device run as ordinary host processes started by phoned. A device
// program file (".exe" under root/) is a stub naming the built binary it stands for:
//   varnel-exe:/abs/path/to/binary
// phoned starts only binaries of the build it belongs to (phoned is BUILD/phone/phoned): a stub
// that a program wrote cannot make it run any other host command. It starts the binary with the
// device in its environment, tracks it until it ends, and ends
// every program at halt. At boot it runs the start-up entries in \Windows\StartUp.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "phone/phoned/device.h"
#include "phone/phoned/process.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/threads.h"

extern char** environ;

namespace families {
namespace {

constexpr const char kStubMarker[] = "varnel-exe:";
constexpr uint32_t kErrorBadExeFormat = 193;

// A program phoned started. Only phoned's loop reaps it, so while it is listed its pid is its
// own (running, or ended and not yet reaped): a signal to that pid never reaches another process.
struct Program {
  std::u16string device_path;
  std::u16string command_line;
  uint32_t parent = 0;
  std::optional<uint32_t> terminated_with;  // TerminateProcess's exit code, once asked
};

std::map<uint32_t, Program> g_programs;     // running, by process id
std::map<uint32_t, uint32_t> g_exit_codes;  // ended, by process id

std::string Narrow(const std::u16string& s) { return trace::Utf8(s); }

// A small file of the device (a program stub, a shortcut), through the platform's file calls,
// which open nothing but regular files: a FIFO in its place never blocks phoned.
bool ReadDeviceFile(const std::u16string& device_path, std::string* text) {
  constexpr size_t kMaxBytes = 64 * 1024;
  FILE* file = _wfopen(device_path.c_str(), u"rb");
  if (!file) return false;
  text->resize(kMaxBytes);
  text->resize(std::fread(text->data(), 1, kMaxBytes, file));
  std::fclose(file);
  return true;
}

// The build phoned belongs to, and the device folder, each with its final slash.
const std::string& BuildTree() {
  static const std::string* tree = new std::string(
      std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/");
  return *tree;
}
const std::string& DeviceTree() {
  static const std::string* tree =
      new std::string(std::filesystem::canonical(device::Get().folder).string() + "/");
  return *tree;
}

// A binary phoned may run: one of its build, never a file of the device (which programs write).
bool MayRun(const std::filesystem::path& binary) {
  std::error_code ec;
  const std::string path = binary.string();
  return std::filesystem::is_regular_file(binary, ec) && path.rfind(BuildTree(), 0) == 0 &&
         path.rfind(DeviceTree(), 0) != 0;
}

// The host binary a device program file stands for; empty with the error when it is not one.
std::string BinaryOf(const std::u16string& device_path, uint32_t* error) {
  std::string line;
  if (!ReadDeviceFile(device_path, &line)) {
    *error = 2;  // ERROR_FILE_NOT_FOUND
    return {};
  }
  line = line.substr(0, line.find('\n'));
  *error = kErrorBadExeFormat;
  if (line.rfind(kStubMarker, 0) != 0) return {};
  std::error_code ec;
  std::filesystem::path binary =
      std::filesystem::canonical(line.substr(sizeof kStubMarker - 1), ec);
  if (ec || !MayRun(binary)) return {};
  *error = 0;
  return binary.string();
}

void Exited(uint32_t pid, uint32_t code) {
  auto it = g_programs.find(pid);
  if (it == g_programs.end()) return;
  if (it->second.terminated_with) code = *it->second.terminated_with;
  trace::Write(
      "exit", trace::Json().Num("pid", pid).WStr("path", it->second.device_path).Num("code", code));
  g_programs.erase(it);
  g_exit_codes[pid] = code;
  server::ForEachClient([&](server::Client& c) {
    server::SendEvent<ipc::ProcessExited>(c, {pid, code});
  });
}

// Programs started so far; the reaper sleeps on it while there is no child to wait for.
struct Spawns {
  std::mutex lock;
  std::condition_variable started;
  uint64_t count = 0;
};

Spawns& GetSpawns() {
  static Spawns* spawns = new Spawns;  // the reaper thread uses it until exit
  return *spawns;
}

void CountSpawn() {
  Spawns& s = GetSpawns();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.count;
  }
  s.started.notify_all();
}

// On the loop: reaps an ended program (if nobody did yet) and tells of its exit.
void Reap(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) != pid) return;
  uint32_t code = WIFEXITED(status) ? uint32_t(WEXITSTATUS(status)) : 0xC0000005u;  // a crash
  Exited(uint32_t(pid), code);
}

// Watches for ended children on its own thread without reaping them, and has the loop reap each
// one before it looks again.
void ReaperLoop() {
  Spawns& spawns = GetSpawns();
  for (;;) {
    uint64_t spawned;
    {
      std::lock_guard<std::mutex> guard(spawns.lock);
      spawned = spawns.count;
    }
    siginfo_t ended{};
    if (::waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT) !=
        0) {  // no child now: wait for the next start
      std::unique_lock<std::mutex> guard(spawns.lock);
      spawns.started.wait(guard, [&] { return spawns.count != spawned; });
      continue;
    }
    pid_t pid = ended.si_pid;
    auto reaped = std::make_shared<std::promise<void>>();
    std::future<void> done = reaped->get_future();
    server::Post([pid, reaped] {
      Reap(pid);
      reaped->set_value();
    });
    done.wait();
  }
}

}  // namespace

// Starts a device program; returns the error (0 on success) and the process id.
uint32_t StartProgram(const std::u16string& device_path, const std::u16string& command_line,
                      uint32_t show, uint32_t parent, uint32_t* process_id) {
  uint32_t error = 0;
  std::string binary = BinaryOf(device_path, &error);
  if (binary.empty()) {
    // A program the device does not have: the request still shows in the trace.
    error = error ? error : 2;
    trace::Write("start-failed", trace::Json()
                                     .WStr("path", device_path)
                                     .WStr("args", command_line)
                                     .Num("error", error)
                                     .Num("parent", parent));
    return error;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("VARNEL_", 0) != 0) env.push_back(v);
  }
  env.push_back("VARNEL_DEVICE=" + device::Get().folder);
  env.push_back("VARNEL_EXE=" + Narrow(device_path));
  env.push_back("VARNEL_ARGS=" + Narrow(command_line));
  env.push_back("VARNEL_SHOW=" + std::to_string(show));
  env.push_back("VARNEL_DEVICE_PROGRAM=1");  // it ends when its connection to phoned does
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string arg0 = binary;
  char* argv[] = {arg0.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string log = device::Path("programs.log");
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return kErrorBadExeFormat;
  CountSpawn();
  g_programs[uint32_t(pid)] = Program{device_path, command_line, parent, std::nullopt};
  trace::Write("start", trace::Json()
                            .Num("pid", pid)
                            .WStr("path", device_path)
                            .WStr("args", command_line)
                            .Num("parent", parent));
  *process_id = uint32_t(pid);
  return 0;
}

namespace {

ipc::CreateProcess::Reply OnCreateProcess(server::Client& from,
                                          const ipc::CreateProcess::Args& in) {
  ipc::CreateProcess::Reply reply;
  reply.error = StartProgram(in.device_path, in.command_line, in.show,
                             from.is_tool ? 0 : from.process_id, &reply.process_id);
  return reply;
}

ipc::TerminateProcess::Reply OnTerminateProcess(server::Client&,
                                                const ipc::TerminateProcess::Args& in) {
  auto it = g_programs.find(in.process_id);
  if (it == g_programs.end()) return {.error = ERROR_INVALID_HANDLE};
  it->second.terminated_with = in.exit_code;
  ::kill(pid_t(in.process_id), SIGKILL);
  return {};
}

ipc::ProcessInfo::Reply OnProcessInfo(server::Client&, const ipc::ProcessInfo::Args& in) {
  auto it = g_programs.find(in.process_id);
  if (it == g_programs.end()) return {.error = ERROR_INVALID_HANDLE};
  return {.device_path = it->second.device_path};
}

ipc::ProcessState::Reply OnProcessState(server::Client&, const ipc::ProcessState::Args& in) {
  if (g_programs.count(in.process_id)) return {.running = true, .exit_code = STILL_ACTIVE};
  auto ended = g_exit_codes.find(in.process_id);
  return {.exit_code = ended == g_exit_codes.end() ? 0 : ended->second};
}

// The identity of a connection's process: a program phoned started.
bool ProgramOf(uint32_t pid, std::u16string* device_path, std::u16string* command_line) {
  auto it = g_programs.find(pid);
  if (it == g_programs.end()) return false;
  if (device_path) *device_path = it->second.device_path;
  if (command_line) *command_line = it->second.command_line;
  return true;
}

// Ends every program: a polite quit went out with the halt; whatever is left is killed.
void OnHalt() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  for (auto& [pid, p] : g_programs) ::kill(pid_t(pid), SIGTERM);
  for (auto& [pid, p] : g_programs) {
    while (::kill(pid_t(pid), 0) == 0 && std::chrono::steady_clock::now() < deadline) {
      int status;
      if (::waitpid(pid_t(pid), &status, WNOHANG) == pid_t(pid)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid_t(pid), SIGKILL);
    int status;
    ::waitpid(pid_t(pid), &status, 0);
  }
  std::vector<uint32_t> pids;
  for (auto& [pid, p] : g_programs) pids.push_back(pid);
  for (uint32_t pid : pids) Exited(pid, 0);
}

// A start-up entry is a shortcut: "N#\"\\path\\program.exe\" args" or "N#\\path\\program.exe".
bool ParseShortcut(const std::string& text, std::u16string* path, std::u16string* args) {
  size_t hash = text.find('#');
  if (hash == std::string::npos) return false;
  std::string rest = text.substr(hash + 1);
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == ' '))
    rest.pop_back();
  std::string p, a;
  if (!rest.empty() && rest[0] == '"') {
    size_t end = rest.find('"', 1);
    if (end == std::string::npos) return false;
    p = rest.substr(1, end - 1);
    a = rest.substr(end + 1);
  } else {
    size_t space = rest.find(' ');
    p = rest.substr(0, space);
    if (space != std::string::npos) a = rest.substr(space + 1);
  }
  while (!a.empty() && a[0] == ' ') a.erase(0, 1);
  *path = utf::ToUtf16(p);
  *args = utf::ToUtf16(a);
  return !p.empty();
}

void RunStartupEntries() {
  std::string folder;
  if (!device_fs::ToHostPath(u"\\Windows\\StartUp", &folder, false)) return;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".lnk") == 0)
      names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string text;
    std::u16string path, args;
    uint32_t pid = 0;
    if (ReadDeviceFile(u"\\Windows\\StartUp\\" + utf::ToUtf16(name), &text) &&
        ParseShortcut(text, &path, &args))
      StartProgram(path, args, 1, 0, &pid);
  }
}

}  // namespace

void InitProcesses() {
  server::Handle<ipc::CreateProcess>(OnCreateProcess);
  server::Handle<ipc::TerminateProcess>(OnTerminateProcess);
  server::Handle<ipc::ProcessInfo>(OnProcessInfo);
  server::Handle<ipc::ProcessState>(OnProcessState);
  server::IdentifyProgramsWith(ProgramOf);
  server::OnHalt(OnHalt);
  std::thread(ReaperLoop).detach();
  server::At(0, RunStartupEntries);
}

}  // namespace families
