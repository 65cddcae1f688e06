/*
 * Turns the host's monotonic clock into device time by adding the scaled host time since an anchor
 * to the device time at that anchor. Readers copy the mapped clock under a sequence count and
 * calculate from the copy, retrying if a write came between. A writer makes the count odd, changes
 * the fields, makes it even again and then runs the listener. Which clock is in force is settled
 * once at first use, unless Publish or Attach has already chosen one.
 */
#include "platform/kernel/device_clock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace device_clock {
namespace {

std::atomic<Shared*> g_shared{nullptr};
std::atomic<void (*)()> g_listener{nullptr};  // mapped clock, or the local one
// Set by Publish, whose mapping is writable, and cleared by Attach. Write refuses while it is
// false, because a store through a read-only mapping would fault; the process-local clock
// therefore cannot be changed either.
bool g_writable = false;
// Publish and Attach spend this flag on an empty function, so that a later first read does not
// replace their clock with the one from the environment.
std::once_flag g_attach_once;
Shared g_local;

int64_t WallClockMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Anchors device ms 0 at the present moment, so the wall time at boot is simply the current wall
// time. The pointer is set last, once the fields are filled.
void InitLocal() {
  g_local.magic = kMagic;
  g_local.anchor_host_ns = HostNowNs();
  g_local.anchor_device_ms = 0;
  g_local.wall_at_boot_ms = WallClockMs();
  g_local.speed_milli = 1000;
  g_local.stepped = 0;
  g_local.timezone_bias_min = 0;
  g_shared = &g_local;
}

// Returns null when the file cannot be mapped. A reader also needs the full size and the magic,
// while the writer skips the magic check because a new file holds zeros until Publish fills it.
Shared* MapFile(const std::string& path, bool writable) {
  int fd =
      open(path.c_str(), writable ? (O_RDWR | O_CREAT | O_CLOEXEC) : (O_RDONLY | O_CLOEXEC), 0600);
  if (fd < 0) return nullptr;
  // Its blocks reserved: a full disk must not turn a write through the mapping into SIGBUS.
  if (int error = writable ? posix_fallocate(fd, 0, sizeof(Shared)) : 0) {
    close(fd);
    errno = error;
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Shared))) {
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, sizeof(Shared), writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                 fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (p == MAP_FAILED) return nullptr;
  auto* shared = static_cast<Shared*>(p);
  if (!writable && shared->magic != kMagic) {
    munmap(p, sizeof(Shared));
    return nullptr;
  }
  return shared;
}

void AttachFromEnvironment() {
  const char* dev = std::getenv("VARNEL_DEVICE");
  if (dev && *dev) g_shared = MapFile(std::string(dev) + "/clock", false);
  if (!g_shared.load()) InitLocal();
}

Shared* Clock() {
  std::call_once(g_attach_once, [] {
    if (!g_shared.load()) AttachFromEnvironment();
  });
  return g_shared.load();
}

// Host time before the anchor counts as the anchor, so the result never falls below it. At
// speed_milli 2000, 1500000 ns after the anchor give 1500000 * 2000 / 1000 / 1000000 = 3 ms. The
// product needs 128 bits: a century in nanoseconds times the top speed exceeds 64.
uint64_t DeviceMsAt(const Snapshot& s, int64_t host_ns) {
  if (s.stepped || host_ns <= s.anchor_host_ns) return s.anchor_device_ms;
  __int128 elapsed = host_ns - s.anchor_host_ns;
  return s.anchor_device_ms + uint64_t(elapsed * s.speed_milli / 1000 / 1000000);
}

bool WallInRange(int64_t wall_ms) { return wall_ms >= kMinWallMs && wall_ms <= kMaxWallMs; }
bool SpeedInRange(uint32_t speed_milli) {
  return speed_milli >= kMinSpeedMilli && speed_milli <= kMaxSpeedMilli;
}

// Writer side: every change goes through one seqlock section.
template <typename F>
bool Write(F change) {
  Shared* c = Clock();
  if (!g_writable) return false;
  // The count is odd from here until the second increment, which makes readers wait or retry. The
  // listener runs after that, so it can read the clock without spinning on this write.
  c->sequence.fetch_add(1, std::memory_order_acq_rel);
  change(*c);
  c->sequence.fetch_add(1, std::memory_order_acq_rel);
  Changed();
  return true;
}

// Moves the anchor to now without moving device time. Without it, doubling the speed 10 s after
// the anchor would also rescale those 10 s and make the device jump to 20 s.
void Reanchor(Shared& c) {
  Snapshot s{c.anchor_host_ns.load(), c.anchor_device_ms.load(), c.wall_at_boot_ms.load(),
             c.speed_milli.load(),    c.stepped.load() != 0,     c.timezone_bias_min.load()};
  int64_t now = HostNowNs();
  c.anchor_device_ms = DeviceMsAt(s, now);
  c.anchor_host_ns = now;
}

}  // namespace

int64_t HostNowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

Snapshot Read() {
  Shared* c = Clock();
  for (;;) {
    uint64_t before = c->sequence.load(std::memory_order_acquire);
    if (before & 1) {
      std::this_thread::yield();
      continue;
    }
    // Acquire loads keep the second look at the sequence after them (a fence would do the same,
    // but ThreadSanitizer does not follow fences).
    constexpr auto kAcquire = std::memory_order_acquire;
    Snapshot s{c->anchor_host_ns.load(kAcquire),  c->anchor_device_ms.load(kAcquire),
               c->wall_at_boot_ms.load(kAcquire), c->speed_milli.load(kAcquire),
               c->stepped.load(kAcquire) != 0,    c->timezone_bias_min.load(kAcquire)};
    // An unchanged count means no write overlapped the loads; otherwise the fields may be mixed
    // and are read again.
    if (c->sequence.load(std::memory_order_relaxed) == before) return s;
  }
}

uint64_t NowMs() { return DeviceMsAt(Read(), HostNowNs()); }

int64_t WallNowMs() {
  // One snapshot serves both terms, so a change in between cannot pair an old boot time with a new
  // anchor.
  Snapshot s = Read();
  return s.wall_at_boot_ms + int64_t(DeviceMsAt(s, HostNowNs()));
}

int32_t TimezoneBiasMin() { return Read().timezone_bias_min; }

std::optional<std::chrono::steady_clock::time_point> HostDeadline(uint64_t device_ms) {
  Snapshot s = Read();
  if (s.stepped || s.speed_milli == 0) return std::nullopt;
  int64_t host_ns = s.anchor_host_ns;
  if (device_ms > s.anchor_device_ms) {
    // The first host nanosecond at which DeviceMsAt reaches device_ms (rounded up).
    __int128 ahead = __int128(device_ms - s.anchor_device_ms) * 1000 * 1000000;
    // For 1 ms ahead at speed_milli 3000 this gives 333334 ns; at 333333 ns DeviceMsAt would still
    // return the old millisecond and a waiter would wake too early.
    host_ns += int64_t((ahead + s.speed_milli - 1) / s.speed_milli);
  }
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(host_ns));
}

void OnChange(void (*listener)()) { g_listener = listener; }

void Changed() {
  if (auto listener = g_listener.load()) listener();
}

bool Publish(const std::string& path, uint64_t uptime_ms, int64_t wall_now_ms, uint32_t speed_milli,
             bool stepped, int32_t timezone_bias_min) {
  if (uptime_ms > kMaxDeviceMs || !WallInRange(wall_now_ms) || !SpeedInRange(speed_milli)) {
    errno = EINVAL;
    return false;
  }
  Shared* c = MapFile(path, true);
  if (!c) return false;
  std::call_once(g_attach_once, [] {});
  g_shared = c;
  g_writable = true;
  c->sequence.fetch_add(1, std::memory_order_acq_rel);
  // A count left odd by an interrupted write became even just above, so 1 goes to 2 and then 3
  // here, and the last increment ends at 4.
  if (!(c->sequence.load() & 1)) c->sequence.fetch_add(1);  // a fresh file starts even
  c->anchor_host_ns = HostNowNs();
  c->anchor_device_ms = uptime_ms;
  c->wall_at_boot_ms = wall_now_ms - int64_t(uptime_ms);
  c->speed_milli = speed_milli;
  c->stepped = stepped ? 1 : 0;
  c->timezone_bias_min = timezone_bias_min;
  c->magic = kMagic;
  c->sequence.fetch_add(1, std::memory_order_acq_rel);
  Changed();
  return true;
}

bool SetWall(int64_t wall_now_ms) {
  if (!WallInRange(wall_now_ms)) return false;
  uint64_t now = NowMs();
  return Write([&](Shared& c) { c.wall_at_boot_ms = wall_now_ms - int64_t(now); });
}

bool Advance(uint64_t ms) {
  Snapshot s = Read();
  uint64_t now = DeviceMsAt(s, HostNowNs());
  // The min keeps the unsigned subtraction from wrapping once the device is past its limit; then
  // only an advance of 0 passes.
  if (ms > kMaxDeviceMs - std::min(now, kMaxDeviceMs) ||
      !WallInRange(s.wall_at_boot_ms + int64_t(now + ms)))
    return false;
  return Write([&](Shared& c) {
    Reanchor(c);
    c.anchor_device_ms = c.anchor_device_ms + ms;
  });
}

bool SetSpeed(uint32_t speed_milli) {
  if (!SpeedInRange(speed_milli)) return false;
  return Write([&](Shared& c) {
    Reanchor(c);
    c.speed_milli = speed_milli;
  });
}

void Attach(const std::string& path) {
  std::call_once(g_attach_once, [] {});
  // A clock mapped before stays mapped: threads may still be reading it.
  if (Shared* mapped = MapFile(path, false)) {
    g_shared = mapped;
    g_writable = false;
  } else if (!g_shared.load()) {
    InitLocal();
  }
  Changed();
}
}  // namespace device_clock
