#include "platform/ipc/client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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
// frames travel through. Its reader and watcher threads, and whoever sleeps on its bell, hold it.
struct Link {
  int socket = -1;
  SharedMemory channel;
  SharedMemory device_bell;
  ChannelLayout* layout = nullptr;
  Pipe to_phoned;   // written by the program's threads, under Connection::write_lock
  Pipe to_program;  // read by one thread at a time, the one that set `taking`
  FrameBuffer in;
  std::atomic<bool> taking{false};
  std::atomic<bool> gone{false};
  ~Link() {
    if (socket >= 0) ::close(socket);
  }
};

// Before there is a device the waits sleep on a bell of the program's own.
struct LocalWaits {
  Bell bell;
  std::atomic<int32_t> sleepers{0};
};

struct Connection {
  std::mutex lock;  // guards everything below but the handlers and what the link's threads own
  std::mutex write_lock;
  std::mutex link_lock;  // a leaf: guards `link` for the waits, which hold other locks
  std::shared_ptr<Link> link;
  LocalWaits local;
  bool tried = false;
  bool alive = false;
  uint32_t next_seq = 1;
  uint32_t process_id = 0;
  std::map<uint32_t, Pending*> pending;
  std::atomic<EventHandler> handlers[1024] = {};
  bool reconnect = false;    // a connection was up before: a new device may be behind the socket
  std::u16string tool_name;  // "@phone": the phone command or a test harness
};

Connection& Conn() {
  static Connection* c = new Connection;  // lives until exit: the link's threads use it
  return *c;
}

std::shared_ptr<Link> CurrentLink(Connection& c) {
  std::lock_guard<std::mutex> guard(c.link_lock);
  return c.link;
}

void SetLink(Connection& c, std::shared_ptr<Link> link) {
  {
    std::lock_guard<std::mutex> guard(c.link_lock);
    c.link = std::move(link);
  }
  c.local.bell.Ring();  // whoever sleeps on the other bell looks again
}

Bell& WaitersBell(const std::shared_ptr<Link>& link) {
  return link ? link->layout->waiters_bell : Conn().local.bell;
}

std::atomic<int32_t>& Sleepers(const std::shared_ptr<Link>& link) {
  return link ? link->layout->sleepers : Conn().local.sleepers;
}

// A program of the device (phoned started it) ends with its connection, whatever ended it (a
// halt, a soft reset, phoned cutting it off); a tool connects again at its next call, to the
// device booted anew.
bool IsDeviceProgram() { return std::getenv("VARNEL_DEVICE_PROGRAM") != nullptr; }

void DefaultQuit(Reader&) { ::_exit(0); }

bool WriteFrame(Connection& c, uint16_t type, uint16_t flags, uint32_t seq, const Writer& w) {
  std::shared_ptr<Link> link = CurrentLink(c);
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
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (CurrentLink(c) != link) return;
    SetLink(c, nullptr);
    c.alive = false;
    c.tried = false;
    c.reconnect = true;
    for (auto& [seq, p] : c.pending) p->done = true;
    c.pending.clear();
  }
  link->layout->waiters_bell.Ring();
}

// A frame from phoned, on the thread that takes it in.
void Take(Connection& c, const FrameHeader& h, const uint8_t* body) {
  if (h.flags & kIsReply) {
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.pending.find(h.seq);
    if (it == c.pending.end()) return;
    it->second->reply.assign(body, body + h.size);
    it->second->ok = true;
    it->second->done = true;
    c.pending.erase(it);
    WakeWaiters();
  } else if (h.flags & kIsEvent) {
    EventHandler handler = h.type < 1024 ? c.handlers[h.type].load() : nullptr;
    if (!handler) return;
    Reader r(body, h.size);
    handler(r);
  }
}

// Takes in what phoned wrote, unless another thread is at it (or this one, further up); true when
// there was something.
bool TakeIn(Link& link) {
  bool took = false;
  for (;;) {
    bool expected = false;
    if (!link.taking.compare_exchange_strong(expected, true)) return took;
    size_t taken = 0;
    FrameHeader h;
    const uint8_t* body = nullptr;
    bool ok = link.to_program.Read(&link.in, kPipeBytes, &taken);
    while (ok && link.in.Next(&h, &body)) Take(Conn(), h, body);
    if (!ok || link.in.broken()) link.gone = true;
    link.taking = false;
    took = took || taken > 0;
    // What came after the last read and before `taking` was put back is nobody's yet.
    if (link.gone || link.to_program.Empty()) return took;
  }
}

// The reader thread: takes in what phoned writes while no thread of the program waits, and what
// it wrote before the end.
void ReaderLoop(std::shared_ptr<Link> link) {
  Bell& bell = link->layout->reader_bell;
  for (;;) {
    uint32_t seen = bell.Seen();
    bool gone = link->gone;
    TakeIn(*link);
    if (gone) break;
    if (!link->gone) bell.Wait(seen, -1);
  }
  Disconnect(Conn(), link);
}

// The watcher thread: nothing comes over the socket after the Hello's reply; its end is the
// device's end (or phoned cutting this program off). What phoned wrote before is read first.
void WatchLoop(std::shared_ptr<Link> link) {
  char byte;
  while (::recv(link->socket, &byte, 1, 0) > 0) {
  }
  link->gone = true;
  link->layout->reader_bell.Ring();
  link->layout->waiters_bell.Ring();
  link->layout->to_phoned.room.Ring();  // a writer waiting for room gives up
}

// The device's tool key, which only the device's owner can read (empty when there is none).
std::vector<uint8_t> ToolKey() {
  std::ifstream in(DeviceFolder() + "/" + kToolKeyName, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Says Hello over the socket and maps the channel that comes with the reply, under c.lock. phoned
// knows a program by its process; a tool shows the device's key.
std::shared_ptr<Link> SayHello(Connection& c, int fd) {
  if (!c.handlers[uint16_t(Event::Quit)].load()) c.handlers[uint16_t(Event::Quit)] = DefaultQuit;
  Hello::Args hello;
  if (!c.tool_name.empty()) hello = {.tool_name = c.tool_name, .tool_key = ToolKey()};
  Writer out = Encode(hello);
  FrameHeader sent{uint32_t(out.bytes().size()), uint16_t(Request::Hello), kWantsReply,
                   c.next_seq++};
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
            link->channel.Map(files[0], sizeof(ChannelLayout)) &&
            link->device_bell.Map(files[1], sizeof(DeviceBell));
  for (size_t i = ok ? 2 : 0; i < files.size(); ++i) ::close(files[i]);
  if (!ok) return nullptr;
  link->in = FrameBuffer();
  link->socket = fd;
  link->layout = static_cast<ChannelLayout*>(link->channel.address());
  auto* device = static_cast<DeviceBell*>(link->device_bell.address());
  link->to_phoned = Pipe(&link->layout->to_phoned, link->layout->to_phoned_data,
                         {&device->bell, &device->sleepers}, &link->gone);
  link->to_program = Pipe(&link->layout->to_program, link->layout->to_program_data, {});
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
  SetLink(c, link);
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
  // A program whose device went away keeps trying: the device may be booted again.
  if (!c.tried || (c.reconnect && !c.alive)) Open(c);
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
  while (!pending.done) SleepUnlocked(guard, std::nullopt);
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

void WakeWaiters() {
  std::shared_ptr<Link> link = CurrentLink(Conn());
  Bell& bell = WaitersBell(link);
  bell.rung.fetch_add(1);
  if (Sleepers(link).load() > 0) FutexWake(&bell.rung);
}

void SleepUnlocked(std::unique_lock<std::mutex>& lock,
                   std::optional<std::chrono::nanoseconds> timeout) {
  std::shared_ptr<Link> link = CurrentLink(Conn());  // held while its bell is slept on
  Bell& bell = WaitersBell(link);
  std::atomic<int32_t>& sleepers = Sleepers(link);
  uint32_t seen = bell.Seen();
  sleepers.fetch_add(1);
  lock.unlock();
  int64_t timeout_ns =
      timeout ? std::max<int64_t>(timeout->count(), 0) : -1;  // a deadline past: none
  if (!link || !TakeIn(*link)) FutexWait(&bell.rung, seen, timeout_ns);
  sleepers.fetch_sub(1);
  if (link) TakeIn(*link);  // phoned may have written while this thread counted as waiting
  lock.lock();
}

}  // namespace ipc
