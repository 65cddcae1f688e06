#include "phone/phoned/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "phone/phoned/trace.h"
#include "platform/kernel/device_clock.h"

namespace server {
namespace {

struct Connection {
  Client client;
  std::vector<uint8_t> in;  // bytes received, not yet a whole frame
  bool hello = false;
  bool refused = false;     // a Hello that was refused: the connection ends
  uint32_t peer_pid = 0;    // from the kernel (SO_PEERCRED)
};

std::map<uint16_t, FrameHandler> g_handlers;
std::vector<void (*)(Client&)> g_on_connect;
std::vector<void (*)(Client&)> g_on_disconnect;
std::vector<void (*)()> g_on_halt;
std::map<int, std::unique_ptr<Connection>> g_connections;  // by fd
std::multimap<uint64_t, std::function<void()>> g_timers;   // by device ms
std::mutex g_posted_lock;
std::vector<std::function<void()>> g_posted;
int g_wake[2] = {-1, -1};
bool g_stop = false;
bool g_reset = false;
std::string g_tool_key;
ProgramOf g_program_of = nullptr;
bool g_tracing = false;
bool g_quiet = false;

// Sockets are non-blocking: a program that stops reading gets a little time, then is cut off
// rather than stopping the whole device.
constexpr int kWriteTimeoutMs = 2000;

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  while (size > 0) {
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd pfd{fd, POLLOUT, 0};
      ::poll(&pfd, 1, 50);
      continue;
    }
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

void WriteFrame(Client& to, uint16_t type, uint16_t flags, uint32_t seq, const ipc::Writer& out) {
  ipc::FrameHeader h{uint32_t(out.bytes().size()), type, flags, seq};
  if (WriteAll(to.fd, &h, sizeof h) && WriteAll(to.fd, out.bytes().data(), out.bytes().size())) return;
  ::shutdown(to.fd, SHUT_RDWR);  // a frame half written: the loop drops this program next turn
}

// Every reply begins with its error: one with nothing after it answers any request.
ipc::Writer ErrorOnly(uint32_t error) {
  ipc::Writer out;
  out.U32(error);
  return out;
}

// The key compared in constant time.
bool KeyMatches(const std::vector<uint8_t>& key) {
  if (g_tool_key.empty() || key.size() != g_tool_key.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < key.size(); ++i) differ |= static_cast<unsigned char>(key[i] ^ uint8_t(g_tool_key[i]));
  return differ == 0;
}

// The host parent of a process, 0 when it cannot be read.
uint32_t ParentOf(uint32_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');  // the name may hold spaces and parentheses
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 1));
  std::string state;
  uint32_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// A device program or a process it started behind the device's back.
bool OfAProgram(uint32_t pid) {
  for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = ParentOf(pid))
    if (g_program_of && g_program_of(pid, nullptr, nullptr)) return true;
  return false;
}

// Who is talking on a connection: the kernel's peer, never what the connection claims. False
// for a process that is neither phoned's program nor a tool with the device's key.
bool Identify(Connection& c, const ipc::Hello::Args& hello) {
  Client& client = c.client;
  client.process_id = c.peer_pid;
  client.is_tool = false;
  if (g_program_of && g_program_of(c.peer_pid, &client.device_path, &client.command_line)) return true;
  bool named = !hello.tool_name.empty() && hello.tool_name[0] == u'@';
  if (!named || !KeyMatches(hello.tool_key) || OfAProgram(c.peer_pid)) return false;
  client.is_tool = true;
  client.device_path = hello.tool_name;
  return true;
}

void Hello(Connection& c, uint32_t seq, ipc::Reader& in) {
  ipc::Hello::Args hello;
  if (!ipc::Decode(in, hello)) return RefuseMalformed(c.client, seq, uint16_t(ipc::Request::Hello));
  if (!Identify(c, hello)) {
    trace::Write("refused", trace::Json().Num("pid", c.peer_pid).WStr("claimed", hello.tool_name));
    ReplyFrame(c.client, seq, uint16_t(ipc::Request::Hello), ErrorOnly(ERROR_ACCESS_DENIED));
    c.refused = true;
    return;
  }
  c.hello = true;
  if (g_tracing) TraceLine(c.client, "<-", ipc::Hello::kName, ipc::Describe(hello));
  ipc::Hello::Reply reply{.process_id = c.client.process_id};
  if (g_tracing) TraceLine(c.client, "->", ipc::Hello::kName, ipc::Describe(reply));
  ReplyFrame(c.client, seq, uint16_t(ipc::Request::Hello), ipc::Encode(reply));
  for (auto* fn : g_on_connect) fn(c.client);
}

void Dispatch(Connection& c, const ipc::FrameHeader& h, const uint8_t* body) {
  ipc::Reader in(body, h.size);
  uint32_t seq = (h.flags & ipc::kWantsReply) ? h.seq : 0;
  if (h.type == uint16_t(ipc::Request::Hello)) {
    Hello(c, seq, in);
    return;
  }
  if (!c.hello) return;
  if (ipc::IsToolOnly(h.type) && !c.client.is_tool) {
    const char* name = ipc::RequestName(h.type);
    trace::Write("refused", trace::Json().Num("pid", c.client.process_id).Str("request", name ? name : "?"));
    ReplyFrame(c.client, seq, h.type, ErrorOnly(ERROR_ACCESS_DENIED));
    return;
  }
  auto it = g_handlers.find(h.type);
  if (it == g_handlers.end()) {
    trace::Write("error", trace::Json().Str("text", "unknown request").Num("type", h.type));
    ReplyFrame(c.client, seq, h.type, ErrorOnly(ERROR_INVALID_FUNCTION));
    return;
  }
  it->second(c.client, seq, in);
}

// Returns false when the connection is finished.
bool ReadFrom(Connection& c) {
  uint8_t buf[65536];
  ssize_t n = ::recv(c.client.fd, buf, sizeof buf, 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  c.in.insert(c.in.end(), buf, buf + n);
  size_t used = 0;
  while (c.in.size() - used >= sizeof(ipc::FrameHeader)) {
    ipc::FrameHeader h;
    std::memcpy(&h, c.in.data() + used, sizeof h);
    if (h.size > ipc::kMaxFrame) return false;
    if (c.in.size() - used - sizeof h < h.size) break;
    Dispatch(c, h, c.in.data() + used + sizeof h);
    if (c.refused) return false;
    used += sizeof h + h.size;
    if (g_connections.find(c.client.fd) == g_connections.end()) return true;
  }
  c.in.erase(c.in.begin(), c.in.begin() + long(used));
  return true;
}

void Drop(int fd) {
  auto it = g_connections.find(fd);
  if (it == g_connections.end()) return;
  std::unique_ptr<Connection> c = std::move(it->second);
  g_connections.erase(it);
  if (c->hello)
    for (auto* fn : g_on_disconnect) fn(c->client);
  ::close(fd);
}

void RunDueTimers() {
  uint64_t now = device_clock::NowMs();
  while (!g_timers.empty() && g_timers.begin()->first <= now) {
    auto fn = std::move(g_timers.begin()->second);
    g_timers.erase(g_timers.begin());
    fn();
  }
}

void RunPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> guard(g_posted_lock);
    work.swap(g_posted);
  }
  for (auto& fn : work) fn();
}

// Until the next timer is due, in host time; null (no timeout) without one, or in stepped mode,
// where only a request moves the clock.
const timespec* PollTimeout(timespec* storage) {
  if (g_timers.empty()) return nullptr;
  auto deadline = device_clock::HostDeadline(g_timers.begin()->first);
  if (!deadline) return nullptr;
  auto left = std::max(*deadline - std::chrono::steady_clock::now(), std::chrono::nanoseconds(0));
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  *storage = timespec{time_t(ns / 1000000000), long(ns % 1000000000)};
  return storage;
}

}  // namespace

void HandleFrame(uint16_t type, FrameHandler handler) { g_handlers[type] = handler; }
void OnConnect(void (*callback)(Client&)) { g_on_connect.push_back(callback); }
void OnDisconnect(void (*callback)(Client&)) { g_on_disconnect.push_back(callback); }

void ReplyFrame(Client& to, uint32_t seq, uint16_t type, const ipc::Writer& out) {
  if (seq == 0) return;
  WriteFrame(to, type, ipc::kIsReply, seq, out);
}

void RefuseMalformed(Client& from, uint32_t seq, uint16_t type) {
  const char* name = ipc::RequestName(type);
  trace::Write("error", trace::Json().Str("text", "malformed request").Str("request", name ? name : "?"));
  if (g_tracing) TraceLine(from, "<-", name ? name : "?", "(malformed)");
  ReplyFrame(from, seq, type, ErrorOnly(ERROR_INVALID_PARAMETER));
}

void SendEventFrame(Client& to, uint16_t type, const ipc::Writer& out) {
  WriteFrame(to, type, ipc::kIsEvent, 0, out);
}

void TraceRequests(bool on) { g_tracing = on; }
void QuietRequests(bool on) { g_quiet = on; }
bool Tracing() { return g_tracing; }

void TraceLine(const Client& c, const char* direction, const char* name, const std::string& fields) {
  std::string line = "phoned: " + std::to_string(c.process_id) + " " + direction + " " + name;
  if (!g_quiet && !fields.empty()) line += " " + fields;
  std::fprintf(stderr, "%s\n", line.c_str());
}

Client* FindClient(uint32_t process_id) {
  for (auto& [fd, c] : g_connections)
    if (c->hello && c->client.process_id == process_id) return &c->client;
  return nullptr;
}

void ForEachClient(const std::function<void(Client&)>& fn) {
  std::vector<int> fds;
  for (auto& [fd, c] : g_connections)
    if (c->hello) fds.push_back(fd);
  for (int fd : fds) {
    auto it = g_connections.find(fd);
    if (it != g_connections.end()) fn(it->second->client);
  }
}

void At(uint64_t device_ms, std::function<void()> fn) { g_timers.emplace(device_ms, std::move(fn)); }

void Post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> guard(g_posted_lock);
    g_posted.push_back(std::move(fn));
  }
  char b = 1;
  if (g_wake[1] >= 0) (void)!::write(g_wake[1], &b, 1);
}

void OnHalt(void (*callback)()) { g_on_halt.push_back(callback); }

void Halt() {
  ForEachClient([](Client& c) {
    if (!c.is_tool) SendEvent<ipc::Quit>(c, {});
  });
  for (auto* fn : g_on_halt) fn();
  RequestStop();
}

void SetToolKey(const std::string& key) { g_tool_key = key; }
void IdentifyProgramsWith(ProgramOf program_of) { g_program_of = program_of; }

void Reset() {
  g_reset = true;
  Halt();
}

bool ResetAsked() { return g_reset; }

void RequestStop() { g_stop = true; }

int Run(int listen_fd) {
  if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  while (!g_stop) {
    std::vector<pollfd> fds;
    fds.push_back({listen_fd, POLLIN, 0});
    fds.push_back({g_wake[0], POLLIN, 0});
    for (auto& [fd, c] : g_connections) fds.push_back({fd, POLLIN, 0});
    timespec timeout;
    int ready = ::ppoll(fds.data(), fds.size(), PollTimeout(&timeout), nullptr);
    if (ready < 0 && errno != EINTR) return 1;
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (::read(g_wake[0], drain, sizeof drain) > 0) {
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto it = g_connections.find(fds[i].fd);
      if (it == g_connections.end()) continue;
      if (!ReadFrom(*it->second)) Drop(fds[i].fd);
    }
    if (fds[0].revents & POLLIN) {
      int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      ucred peer{};
      socklen_t size = sizeof peer;
      bool known = fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
      if (known && peer.uid == ::geteuid()) {  // only the device's owner reaches it at all
        auto c = std::make_unique<Connection>();
        c->client.fd = fd;
        c->peer_pid = uint32_t(peer.pid);
        g_connections[fd] = std::move(c);
      } else if (fd >= 0) {
        ::close(fd);
      }
    }
    RunPosted();
    RunDueTimers();
  }
  return 0;
}

}  // namespace server
