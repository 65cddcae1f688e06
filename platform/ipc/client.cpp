#include "platform/ipc/client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/utf.h"
#include "platform/kernel/device_clock.h"


namespace ipc {
namespace {

struct Pending {
  bool done = false;
  bool ok = false;
  std::vector<uint8_t> reply;
};

struct Connection {
  std::mutex lock;  // guards everything below but the socket's reads
  std::condition_variable replied;
  std::mutex write_lock;
  int fd = -1;
  bool tried = false;
  bool alive = false;
  uint32_t next_seq = 1;
  uint32_t process_id = 0;
  std::map<uint32_t, Pending*> pending;
  std::atomic<EventHandler> handlers[1024] = {};
  bool reconnect = false;  // a connection was up before: a new device may be behind the socket
  std::u16string tool_name;  // "@phone": the phone command or a test harness
};

Connection& Conn() {
  static Connection* c = new Connection;  // lives until exit: the reader thread uses it
  return *c;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::recv(fd, p, size, 0);
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool WriteFrame(Connection& c, uint16_t type, uint16_t flags, uint32_t seq, const Writer& w) {
  FrameHeader h{uint32_t(w.bytes().size()), type, flags, seq};
  std::lock_guard<std::mutex> guard(c.write_lock);
  return WriteAll(c.fd, &h, sizeof h) && WriteAll(c.fd, w.bytes().data(), w.bytes().size());
}

void DefaultQuit(Reader&) { ::_exit(0); }

// The connection on `fd` is gone: every waiting call fails, and the next request connects again
// (the device may have been halted and booted anew).
void Disconnect(Connection& c, int fd) {
  {
    std::lock_guard<std::mutex> write_guard(c.write_lock);
    ::close(fd);
    c.fd = -1;
  }
  std::lock_guard<std::mutex> guard(c.lock);
  c.alive = false;
  c.tried = false;
  c.reconnect = true;
  for (auto& [seq, p] : c.pending) p->done = true;
  c.pending.clear();
  c.replied.notify_all();
}

// Reads the connection on `fd` (its own: c->fd changes only under the write lock) until it ends.
void ReaderLoop(Connection* c, int fd) {
  for (;;) {
    FrameHeader h{};
    if (!ReadAll(fd, &h, sizeof h) || h.size > kMaxFrame) break;
    std::vector<uint8_t> body(h.size);
    if (!ReadAll(fd, body.data(), body.size())) break;
    if (h.flags & kIsReply) {
      std::lock_guard<std::mutex> guard(c->lock);
      auto it = c->pending.find(h.seq);
      if (it == c->pending.end()) continue;
      it->second->reply = std::move(body);
      it->second->ok = true;
      it->second->done = true;
      c->pending.erase(it);
      c->replied.notify_all();
    } else if (h.flags & kIsEvent) {
      EventHandler handler = h.type < 1024 ? c->handlers[h.type].load() : nullptr;
      if (!handler) continue;
      Reader r(body);
      handler(r);
    }
  }
  Disconnect(*c, fd);
}


// Connects and says Hello, under c.lock. False leaves no socket open.
// The device's tool key, which only the device's owner can read (empty when there is none).
std::vector<uint8_t> ToolKey() {
  std::ifstream in(DeviceFolder() + "/" + kToolKeyName, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// phoned knows a program by its process; a tool shows the device's key.
bool SayHello(Connection& c, int fd) {
  if (!c.handlers[uint16_t(Event::Quit)].load()) c.handlers[uint16_t(Event::Quit)] = DefaultQuit;
  Hello::Args hello;
  if (!c.tool_name.empty()) hello = {.tool_name = c.tool_name, .tool_key = ToolKey()};
  uint32_t seq = c.next_seq++;
  if (!WriteFrame(c, uint16_t(Request::Hello), kWantsReply, seq, Encode(hello))) return false;
  FrameHeader h{};
  std::vector<uint8_t> body;
  if (!ReadAll(fd, &h, sizeof h) || h.size > kMaxFrame) return false;
  body.resize(h.size);
  if (!ReadAll(fd, body.data(), body.size())) return false;
  Hello::Reply reply;
  if (!Decode(body, reply) || reply.error) return false;
  c.process_id = reply.process_id;
  return true;
}

// Connects, under c.lock. False leaves no socket open.
bool Open(Connection& c) {
  std::string path = DeviceFolder() + "/" + kSocketName;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return false;
  }
  {
    std::lock_guard<std::mutex> write_guard(c.write_lock);
    c.fd = fd;
  }
  if (!SayHello(c, fd)) {
    std::lock_guard<std::mutex> write_guard(c.write_lock);
    ::close(fd);
    c.fd = -1;
    return false;
  }
  if (c.reconnect) device_clock::Attach(DeviceFolder() + "/clock");
  std::thread(ReaderLoop, &c, fd).detach();
  return true;
}

}  // namespace

std::string DeviceFolder() {
  const char* dev = std::getenv("VARNEL_DEVICE");
  return dev && *dev ? std::string(dev) : std::string("device");
}

// A process that never reached the device tries once; one whose device went away (halted, or in
// a soft reset) tries again at each call until it finds the device booted anew.
bool Connected() {
  Connection& c = Conn();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.tried) {
    c.alive = Open(c);
    c.tried = c.alive || !c.reconnect;
  }
  return c.alive;
}

bool CallFrame(uint16_t type, const Writer& payload, std::vector<uint8_t>* reply) {
  if (!Connected()) return false;
  Connection& c = Conn();
  Pending pending;
  uint32_t seq;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.alive) return false;
    seq = c.next_seq++;
    c.pending[seq] = &pending;
  }
  if (!WriteFrame(c, type, kWantsReply, seq, payload)) {
    std::lock_guard<std::mutex> guard(c.lock);
    c.pending.erase(seq);
    return false;
  }
  std::unique_lock<std::mutex> guard(c.lock);
  c.replied.wait(guard, [&] { return pending.done; });
  if (pending.ok && reply) *reply = std::move(pending.reply);
  return pending.ok;
}

bool SendFrame(uint16_t type, const Writer& payload) {
  if (!Connected()) return false;
  return WriteFrame(Conn(), type, 0, 0, payload);
}

void SetFrameHandler(uint16_t event_type, EventHandler handler) {
  Connection& c = Conn();
  std::lock_guard<std::mutex> guard(c.lock);
  if (event_type < 1024) c.handlers[event_type].store(handler);
}

uint32_t ProcessId() {
  if (!Connected()) return 0;
  return Conn().process_id;
}

void ActAsTool(const std::u16string& name) {
  Connection& c = Conn();
  std::lock_guard<std::mutex> guard(c.lock);
  c.tool_name = name;
}

}  // namespace ipc
