#include "phone/phoned/server.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "phone/phoned/trace.h"
#include "platform/ipc/channel.h"
#include "platform/ipc/frames.h"
#include "platform/kernel/device_clock.h"

namespace server {
namespace {

// A connected program. Until its Hello its frames come over the socket; with the reply it gets
// its channel, and from then on its frames travel through the channel's pipes and its socket only
// tells when it is gone.
struct Connection {
  Client client;
  uint32_t serial = 0;         // tells a connection from a later one on the same descriptor
  ipc::FrameBuffer socket_in;  // before the Hello
  ipc::FrameBuffer in;         // from the channel
  ipc::SharedMemory channel;
  ipc::Pipe to_program;
  ipc::Pipe to_phoned;
  bool hello = false;
  bool cut = false;  // it stopped reading: nothing more is written to it
};

std::map<uint16_t, FrameHandler> g_handlers;
std::vector<void (*)(Client&)> g_on_connect;
std::vector<void (*)(Client&)> g_on_disconnect;
std::vector<void (*)()> g_on_halt;
std::map<int, std::unique_ptr<Connection>> g_connections;  // by fd
std::multimap<uint64_t, std::function<void()>> g_timers;   // by device ms
std::mutex g_posted_lock;                                  // guards the two below
std::vector<std::function<void()>> g_posted;
std::vector<uint64_t> g_socket_events;  // from the watcher: a socket's serial and descriptor
int g_epoll = -1;
int g_listen = -1;
uint32_t g_next_serial = 1;
bool g_stop = false;
bool g_reset = false;
std::string g_tool_key;
ProgramOf g_program_of = nullptr;
bool g_tracing = false;
bool g_quiet = false;

// A program that stops reading gets a little time, then is cut off rather than stopping the
// whole device.
constexpr int kWriteTimeoutMs = 2000;
// What the loop takes from one program in one turn, so that none keeps the others waiting.
constexpr size_t kTurnBytes = 64 * 1024;
constexpr auto kAwaitBriefly = std::chrono::microseconds(50);

// phoned's bell, shared with every program: rung with each frame written to phoned, and by the
// watcher and Post.
struct PhonedBell {
  ipc::SharedMemory memory;
  ipc::DeviceBell* shared = nullptr;
  ipc::Bell* bell = nullptr;
};

PhonedBell& TheBell() {
  static PhonedBell* made = [] {
    auto* b = new PhonedBell;
    if (b->memory.Create("varnel-bell", sizeof(ipc::DeviceBell))) {
      b->shared = new (b->memory.address()) ipc::DeviceBell;
      b->bell = &b->shared->bell;
    }
    return b;
  }();
  return *made;
}

void WriteFrame(Client& to, uint16_t type, uint16_t flags, uint32_t seq, const ipc::Writer& out) {
  auto it = g_connections.find(to.fd);
  if (it == g_connections.end() || it->second->cut) return;
  Connection& c = *it->second;
  ipc::FrameHeader h{uint32_t(out.bytes().size()), type, flags, seq};
  bool written = c.hello ? c.to_program.Write(h, out.bytes(), kWriteTimeoutMs)
                         : ipc::SendFrame(to.fd, h, out.bytes(), kWriteTimeoutMs);
  if (written) return;
  c.cut = true;  // a frame half written: the watcher sees the end and the loop drops it
  ::shutdown(to.fd, SHUT_RDWR);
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
  for (size_t i = 0; i < key.size(); ++i)
    differ |= static_cast<unsigned char>(key[i] ^ uint8_t(g_tool_key[i]));
  return differ == 0;
}

// The host parent of a process; 0 when it cannot be read (it may have ended meanwhile).
uint32_t ParentOf(uint32_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[1024];
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = 0;
  const char* close = std::strrchr(text, ')');  // the name may hold spaces and parentheses
  char state = 0;
  unsigned parent = 0;
  if (!close || std::sscanf(close + 1, " %c %u", &state, &parent) != 2) return 0;
  return parent;
}

constexpr int kMaxAncestors = 4096;
constexpr int kWalks = 3;

enum class Lineage { Device, Host, Unknown };

// Up from `pid` to the first program or phoned itself (the device's), or to the host's top.
Lineage WalkUp(uint32_t pid) {
  const uint32_t phoned = uint32_t(::getpid());
  for (int depth = 0; pid > 1; ++depth) {
    if (pid == phoned || (g_program_of && g_program_of(pid, nullptr, nullptr)))
      return Lineage::Device;
    if (depth == kMaxAncestors) return Lineage::Device;  // deeper than any host's tree
    pid = ParentOf(pid);
    if (pid == 0) return Lineage::Unknown;
  }
  return Lineage::Host;
}

// A device program or a process it started behind the device's back: one below phoned, which
// keeps the orphans of programs as its own children. A walk that meets an ancestor that has just
// ended starts again (its orphan has its new parent by then); one that never completes is taken
// as the device's.
bool OfAProgram(uint32_t pid) {
  for (int walk = 0; walk < kWalks; ++walk) {
    Lineage lineage = WalkUp(pid);
    if (lineage != Lineage::Unknown) return lineage == Lineage::Device;
  }
  return true;
}

// Who is talking on a connection: the kernel's peer on its socket (pid and uid), never what the
// Hello claims. False for another user's process, and for one that is neither a program phoned
// started nor a tool with the device's key.
bool Identify(Client& client, const ipc::Hello::Args& hello) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(client.fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  client.process_id = uint32_t(peer.pid);
  client.is_tool = false;
  if (peer.uid != ::geteuid()) return false;
  if (g_program_of && g_program_of(client.process_id, &client.device_path, &client.command_line))
    return true;
  bool named = !hello.tool_name.empty() && hello.tool_name[0] == u'@';
  if (!named || !KeyMatches(hello.tool_key) || OfAProgram(client.process_id)) return false;
  client.is_tool = true;
  client.device_path = hello.tool_name;
  return true;
}

// The channel for a program that said Hello; false when the memory cannot be had.
bool OpenChannel(Connection& c) {
  if (!TheBell().bell || !c.channel.Create("varnel-channel", sizeof(ipc::ChannelLayout)))
    return false;
  auto* layout = new (c.channel.address()) ipc::ChannelLayout;
  c.to_program = ipc::Pipe(&layout->to_program, layout->to_program_data,
                           {&layout->waiters_bell, &layout->sleepers, &layout->reader_bell});
  c.to_phoned = ipc::Pipe(&layout->to_phoned, layout->to_phoned_data,
                          {TheBell().bell, &TheBell().shared->sleepers});
  return true;
}

void Hello(Connection& c, uint32_t seq, ipc::Reader& in) {
  ipc::Hello::Args hello;
  if (!ipc::Decode(in, hello) || c.hello)
    return RefuseMalformed(c.client, seq, uint16_t(ipc::Request::Hello));
  bool known = Identify(c.client, hello);
  if (g_tracing) TraceLine(c.client, "<-", ipc::Hello::kName, ipc::Describe(hello));
  ipc::Hello::Reply reply{.process_id = c.client.process_id};
  if (!known) {
    trace::Write("refused",
                 trace::Json().Num("pid", c.client.process_id).WStr("claimed", hello.tool_name));
    reply = {.error = ERROR_ACCESS_DENIED};
  } else if (!OpenChannel(c)) {
    reply = {.error = ERROR_NOT_ENOUGH_MEMORY};
  }
  if (g_tracing) TraceLine(c.client, "->", ipc::Hello::kName, ipc::Describe(reply));
  ipc::FrameHeader h{0, uint16_t(ipc::Request::Hello), ipc::kIsReply, seq};
  ipc::Writer out = ipc::Encode(reply);
  h.size = uint32_t(out.bytes().size());
  std::vector<int> files;
  if (!reply.error) files = {c.channel.fd(), TheBell().memory.fd()};
  if (!ipc::SendFrameWithFiles(c.client.fd, h, out.bytes(), files) || reply.error) {
    ::shutdown(c.client.fd, SHUT_RDWR);
    return;
  }
  c.hello = true;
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
    trace::Write("refused",
                 trace::Json().Num("pid", c.client.process_id).Str("request", name ? name : "?"));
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

// Dispatches every whole frame in `in`; false when the connection is finished (gone already, or
// a frame was too large).
bool DispatchAll(Connection& c, ipc::FrameBuffer& in) {
  int fd = c.client.fd;
  ipc::FrameHeader h;
  const uint8_t* body = nullptr;
  while (in.Next(&h, &body)) {
    Dispatch(c, h, body);
    if (g_connections.find(fd) == g_connections.end()) return false;
  }
  return !in.broken();
}

// Takes up to `most` bytes from the program's pipe; returns how many, or -1 when its counts are
// not a writer's (the connection is then finished).
long TakeFromChannel(Connection& c, size_t most) {
  size_t taken = 0;
  if (!c.to_phoned.Read(&c.in, most, &taken)) return -1;
  if (taken && !DispatchAll(c, c.in)) return -1;
  return long(taken);
}

// The watcher reports the socket once, until it is watched again.
void Watch(const Connection& c, int how) {
  epoll_event e{};
  e.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
  e.data.u64 = uint64_t(c.serial) << 32 | uint32_t(c.client.fd);
  ::epoll_ctl(g_epoll, how, c.client.fd, &e);
}

void Drop(int fd) {
  auto it = g_connections.find(fd);
  if (it == g_connections.end()) return;
  std::unique_ptr<Connection> c = std::move(it->second);
  g_connections.erase(it);
  ::epoll_ctl(g_epoll, EPOLL_CTL_DEL, fd, nullptr);
  if (c->hello)
    for (auto* fn : g_on_disconnect) fn(c->client);
  ::close(fd);
}

void AcceptAll() {
  for (;;) {
    int fd = ::accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) break;
    auto c = std::make_unique<Connection>();
    c->client.fd = fd;
    c->serial = g_next_serial++;
    Watch(*c, EPOLL_CTL_ADD);
    g_connections[fd] = std::move(c);
  }
  epoll_event e{};
  e.events = EPOLLIN | EPOLLONESHOT;
  e.data.u64 = uint32_t(g_listen);
  ::epoll_ctl(g_epoll, EPOLL_CTL_MOD, g_listen, &e);
}

// A socket the watcher saw: before the Hello its frames, after it the program's end (what it
// wrote to phoned before it went is taken first).
void SocketEvent(uint64_t event) {
  int fd = int(uint32_t(event));
  if (fd == g_listen) return AcceptAll();
  auto it = g_connections.find(fd);
  if (it == g_connections.end() || it->second->serial != uint32_t(event >> 32)) return;
  Connection& c = *it->second;
  if (!c.hello) {
    if (c.socket_in.ReadFrom(fd) == ipc::FrameBuffer::Received::Closed ||
        !DispatchAll(c, c.socket_in))
      return Drop(fd);
    return Watch(c, EPOLL_CTL_MOD);
  }
  while (TakeFromChannel(c, kTurnBytes) > 0) {
  }
  Drop(fd);
}

// The watcher thread: sockets that can be read (a new connection, a Hello, an end) go to the loop.
void WatchSockets() {
  epoll_event events[32];
  for (;;) {
    int n = ::epoll_wait(g_epoll, events, 32, -1);
    if (n <= 0) continue;
    {
      std::lock_guard<std::mutex> guard(g_posted_lock);
      for (int i = 0; i < n; ++i) g_socket_events.push_back(events[i].data.u64);
    }
    TheBell().bell->Ring();
  }
}

bool HandleSocketEvents() {
  std::vector<uint64_t> events;
  {
    std::lock_guard<std::mutex> guard(g_posted_lock);
    events.swap(g_socket_events);
  }
  for (uint64_t e : events) SocketEvent(e);
  return !events.empty();
}

// One turn over every program's pipe; true when any had something.
bool ReadChannels() {
  std::vector<int> fds;
  for (auto& [fd, c] : g_connections)
    if (c->hello) fds.push_back(fd);
  bool busy = false;
  for (int fd : fds) {
    auto it = g_connections.find(fd);
    if (it == g_connections.end()) continue;
    long taken = TakeFromChannel(*it->second, kTurnBytes);
    if (taken < 0) Drop(fd);
    busy = busy || taken != 0;
  }
  return busy;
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
// Until the first timer's deadline in host time; -1 without one, or in stepped mode, where the
// clock moves only when phoned is told to move it.
int64_t SleepNs() {
  if (g_timers.empty()) return -1;
  auto deadline = device_clock::HostDeadline(g_timers.begin()->first);
  if (!deadline) return -1;
  auto left = std::max(*deadline - std::chrono::steady_clock::now(), std::chrono::nanoseconds(0));
  return std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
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
  trace::Write("error",
               trace::Json().Str("text", "malformed request").Str("request", name ? name : "?"));
  if (g_tracing) TraceLine(from, "<-", name ? name : "?", "(malformed)");
  ReplyFrame(from, seq, type, ErrorOnly(ERROR_INVALID_PARAMETER));
}

void SendEventFrame(Client& to, uint16_t type, const ipc::Writer& out) {
  WriteFrame(to, type, ipc::kIsEvent, 0, out);
}

void TraceRequests(bool on) { g_tracing = on; }
void QuietRequests(bool on) { g_quiet = on; }
bool Tracing() { return g_tracing; }

void TraceLine(const Client& c, const char* direction, const char* name,
               const std::string& fields) {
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

void At(uint64_t device_ms, std::function<void()> fn) {
  g_timers.emplace(device_ms, std::move(fn));
}

void Post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> guard(g_posted_lock);
    g_posted.push_back(std::move(fn));
  }
  if (TheBell().bell) TheBell().bell->Ring();
}

void OnHalt(void (*callback)()) { g_on_halt.push_back(callback); }

void Halt() {
  ForEachClient([](Client& c) {
    if (!c.is_tool) SendEvent<ipc::Quit>(c, {});
  });
  trace::Flush();  // the programs' ends may take a while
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

// After a turn with work another request often follows within microseconds (the answer to what
// was just handed on): looking for it a little while is cheaper than a sleep and a wake-up.
bool AwaitBriefly(uint32_t seen) {
  auto until = std::chrono::steady_clock::now() + kAwaitBriefly;
  while (std::chrono::steady_clock::now() < until)
    if (TheBell().bell->Seen() != seen) return true;
  return false;
}

int Run(int listen_fd) {
  g_listen = listen_fd;
  ::fcntl(listen_fd, F_SETFL,
          ::fcntl(listen_fd, F_GETFL) | O_NONBLOCK);  // accepts until none waits
  g_epoll = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event e{};
  e.events = EPOLLIN | EPOLLONESHOT;
  e.data.u64 = uint32_t(listen_fd);
  if (!TheBell().bell || g_epoll < 0 || ::epoll_ctl(g_epoll, EPOLL_CTL_ADD, listen_fd, &e) != 0)
    return 1;
  std::thread(WatchSockets).detach();
  while (!g_stop) {
    uint32_t seen = TheBell().bell->Seen();
    bool busy = HandleSocketEvents();
    busy = ReadChannels() || busy;
    RunPosted();
    RunDueTimers();
    if (busy) continue;
    trace::Flush();
    if (AwaitBriefly(seen)) continue;
    TheBell().shared->sleepers = 1;
    ipc::FutexWait(&TheBell().bell->rung, seen, SleepNs());
    TheBell().shared->sleepers = 0;
  }
  return 0;
}

}  // namespace server
