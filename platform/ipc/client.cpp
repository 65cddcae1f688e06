#include "platform/ipc/client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/utf.h"
#include "platform/ipc/channel.h"
#include "platform/ipc/frames.h"
#include "platform/kernel/device_clock.h"

namespace ipc {
namespace {

struct Pending {
  bool done = false;
  bool ok = false;
  std::vector<uint8_t> reply;
};

// One connection to one phoned: the socket (its end is the device's end) and the channel the
// frames travel through. Its reader and watcher threads hold it until they end.
struct Link {
  int socket = -1;
  SharedMemory channel;
  SharedMemory device_bell;
  ChannelLayout* layout = nullptr;
  Pipe to_phoned;    // written by the program's threads, under Connection::write_lock
  Pipe to_program;   // read by the reader thread
  FrameBuffer in;
  std::atomic<bool> gone{false};
  ~Link() {
    if (socket >= 0) ::close(socket);
  }
};

struct Connection {
  std::mutex lock;  // guards everything below but the handlers and what the link's threads own
  std::condition_variable replied;
  std::mutex write_lock;
  std::shared_ptr<Link> link;
  bool tried = false;
  bool alive = false;
  uint32_t next_seq = 1;
  uint32_t process_id = 0;
  std::map<uint32_t, Pending*> pending;
  std::atomic<EventHandler> handlers[1024] = {};
  bool reconnect = false;  // a connection was up before: a new device may be behind the socket
  std::u16string device_path;
  std::u16string command_line;
};

Connection& Conn() {
  static Connection* c = new Connection;  // lives until exit: the link's threads use it
  return *c;
}

// A program of the device (phoned started it) ends with its device; a tool or a test process
// connects again to whatever device comes up next.
bool IsDeviceProgram() { return std::getenv("VARNEL_DEVICE_PROGRAM") != nullptr; }

void DefaultQuit(Reader&) { ::_exit(0); }

bool WriteFrame(Connection& c, uint16_t type, uint16_t flags, uint32_t seq, const Writer& w) {
  std::shared_ptr<Link> link;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    link = c.link;
  }
  if (!link || link->gone) return false;
  FrameHeader h{uint32_t(w.bytes().size()), type, flags, seq};
  std::lock_guard<std::mutex> guard(c.write_lock);
  return link->to_phoned.Write(h, w.bytes(), -1) && !link->gone;
}

// The link is gone: every waiting call fails, and the next request connects again (the device may
// have been halted and booted anew). A program of the device ends instead.
void Disconnect(Connection& c, const std::shared_ptr<Link>& link) {
  if (IsDeviceProgram()) {
    std::fprintf(stderr, "varnel: the device's phoned is gone; this program ends\n");
    ::_exit(1);
  }
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.link != link) return;
  c.link.reset();
  c.alive = false;
  c.tried = false;
  c.reconnect = true;
  for (auto& [seq, p] : c.pending) p->done = true;
  c.pending.clear();
  c.replied.notify_all();
}

// A frame from phoned, on the reader thread.
void Take(Connection& c, const FrameHeader& h, const uint8_t* body) {
  if (h.flags & kIsReply) {
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.pending.find(h.seq);
    if (it == c.pending.end()) return;
    it->second->reply.assign(body, body + h.size);
    it->second->ok = true;
    it->second->done = true;
    c.pending.erase(it);
    c.replied.notify_all();
  } else if (h.flags & kIsEvent) {
    EventHandler handler = h.type < 1024 ? c.handlers[h.type].load() : nullptr;
    if (!handler) return;
    Reader r(body, h.size);
    handler(r);
  }
}

// The reader thread: takes what phoned writes into the channel, sleeping on the program's bell.
void ReaderLoop(std::shared_ptr<Link> link) {
  Connection& c = Conn();
  Bell& bell = link->layout->program_bell;
  FrameHeader h;
  const uint8_t* body = nullptr;
  for (;;) {
    uint32_t seen = bell.Seen();
    size_t taken = 0;
    if (!link->to_program.Read(&link->in, kPipeBytes, &taken)) break;
    while (link->in.Next(&h, &body)) Take(c, h, body);
    if (link->in.broken()) break;
    if (taken) continue;
    if (link->gone) break;
    bell.Wait(seen, -1);
  }
  link->gone = true;
  Disconnect(c, link);
}

// The watcher thread: nothing comes over the socket after the Hello's reply; its end is the
// device's end (or phoned cutting this program off). What phoned wrote before is read first.
void WatchLoop(std::shared_ptr<Link> link) {
  char byte;
  while (::recv(link->socket, &byte, 1, 0) > 0) {
  }
  link->gone = true;
  link->layout->program_bell.Ring();
  link->layout->to_phoned.room.Ring();  // a writer waiting for room gives up
}

std::string HostPathOfSelf() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Says Hello over the socket and maps the channel that comes with the reply, under c.lock.
std::shared_ptr<Link> SayHello(Connection& c, int fd) {
  if (c.device_path.empty()) {
    const char* exe = std::getenv("VARNEL_EXE");
    c.device_path = utf::ToUtf16(exe ? exe : HostPathOfSelf());
  }
  if (c.command_line.empty()) {
    const char* args = std::getenv("VARNEL_ARGS");
    if (args) c.command_line = utf::ToUtf16(args);
  }
  if (!c.handlers[uint16_t(Event::Quit)].load()) c.handlers[uint16_t(Event::Quit)] = DefaultQuit;
  Hello::Args hello{.host_pid = uint32_t(::getpid()), .device_path = c.device_path, .command_line = c.command_line};
  Writer out = Encode(hello);
  FrameHeader sent{uint32_t(out.bytes().size()), uint16_t(Request::Hello), kWantsReply, c.next_seq++};
  if (!SendFrame(fd, sent, out.bytes(), -1)) return nullptr;
  auto link = std::make_shared<Link>();
  std::vector<int> files;
  FrameHeader h{};
  const uint8_t* body = nullptr;
  while (!link->in.Next(&h, &body))
    if (link->in.broken() || link->in.ReadFrom(fd, &files) == FrameBuffer::Received::Closed) break;
  Hello::Reply reply;
  Reader r(body, body ? h.size : 0);
  bool ok = body && Decode(r, reply) && !reply.error && files.size() == 2 &&
            link->channel.Map(files[0], sizeof(ChannelLayout)) && link->device_bell.Map(files[1], sizeof(Bell));
  for (size_t i = ok ? 2 : 0; i < files.size(); ++i) ::close(files[i]);
  if (!ok) return nullptr;
  link->in = FrameBuffer();
  link->socket = fd;
  link->layout = static_cast<ChannelLayout*>(link->channel.address());
  link->to_phoned = Pipe(&link->layout->to_phoned, link->layout->to_phoned_data,
                         static_cast<Bell*>(link->device_bell.address()), &link->gone);
  link->to_program = Pipe(&link->layout->to_program, link->layout->to_program_data, &link->layout->program_bell);
  c.process_id = reply.process_id;
  return link;
}

void Open(Connection& c) {
  c.tried = true;
  std::string path = DeviceFolder() + "/" + kSocketName;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  std::shared_ptr<Link> link;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) link = SayHello(c, fd);
  if (!link) {
    ::close(fd);
    return;
  }
  if (c.reconnect) device_clock::Attach(DeviceFolder() + "/clock");
  c.link = link;
  c.alive = true;
  std::thread(ReaderLoop, link).detach();
  std::thread(WatchLoop, link).detach();
}

}  // namespace

std::string DeviceFolder() {
  const char* dev = std::getenv("VARNEL_DEVICE");
  return dev && *dev ? std::string(dev) : std::string("device");
}

bool Connected() {
  Connection& c = Conn();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.tried) Open(c);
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

void SetIdentity(const std::u16string& device_path, const std::u16string& command_line) {
  Connection& c = Conn();
  std::lock_guard<std::mutex> guard(c.lock);
  c.device_path = device_path;
  c.command_line = command_line;
}

}  // namespace ipc
