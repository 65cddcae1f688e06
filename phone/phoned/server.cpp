#include "phone/phoned/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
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
};

std::map<uint16_t, Handler> g_handlers;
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

void Hello(Connection& c, uint32_t seq, ipc::Reader& in) {
  uint32_t host_pid = in.U32();
  c.client.device_path = in.WStr();
  c.client.command_line = in.WStr();
  c.client.process_id = host_pid;
  c.client.is_tool = !c.client.device_path.empty() && c.client.device_path[0] == u'@';
  c.hello = true;
  ipc::Writer out;
  out.U32(c.client.process_id).U32(0);
  Reply(c.client, seq, out);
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
  auto it = g_handlers.find(h.type);
  if (it == g_handlers.end()) {
    trace::Write("error", trace::Json().Str("text", "unknown request").Num("type", h.type));
    Reply(c.client, seq, ipc::Writer());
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

int PollTimeoutMs() {
  if (g_timers.empty()) return 200;
  auto slice = device_clock::WaitSlice(g_timers.begin()->first);
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(slice).count()) + 1;
}

}  // namespace

void Handle(ipc::Request type, Handler handler) { g_handlers[uint16_t(type)] = handler; }
void OnConnect(void (*callback)(Client&)) { g_on_connect.push_back(callback); }
void OnDisconnect(void (*callback)(Client&)) { g_on_disconnect.push_back(callback); }

void Reply(Client& to, uint32_t seq, const ipc::Writer& out) {
  if (seq == 0) return;
  WriteFrame(to, 0, ipc::kIsReply, seq, out);
}

void ReplyError(Client& to, uint32_t seq, uint32_t error) {
  ipc::Writer out;
  out.U32(error);
  Reply(to, seq, out);
}

bool ReplyTo(uint32_t process_id, uint32_t seq, const ipc::Writer& out) {
  Client* c = FindClient(process_id);
  if (!c) return false;
  Reply(*c, seq, out);
  return true;
}

void SendEvent(Client& to, ipc::Event type, const ipc::Writer& out) {
  WriteFrame(to, uint16_t(type), ipc::kIsEvent, 0, out);
}

bool SendEventTo(uint32_t process_id, ipc::Event type, const ipc::Writer& out) {
  Client* c = FindClient(process_id);
  if (!c) return false;
  SendEvent(*c, type, out);
  return true;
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
    if (!c.is_tool) SendEvent(c, ipc::Event::Quit, ipc::Writer());
  });
  for (auto* fn : g_on_halt) fn();
  RequestStop();
}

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
    int ready = ::poll(fds.data(), fds.size(), PollTimeoutMs());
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
      if (fd >= 0) {
        auto c = std::make_unique<Connection>();
        c->client.fd = fd;
        g_connections[fd] = std::move(c);
      }
    }
    RunPosted();
    RunDueTimers();
  }
  return 0;
}

}  // namespace server
