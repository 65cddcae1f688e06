// The device clock: phoned publishes it in shared memory (the file "clock" in the device folder);
// every program derives GetTickCount, the wall time, Sleep, waits and timers from it.
// Device time runs at `speed` times host time from an anchor, or (stepped mode) only when
// phoned moves it. Without a device (plain unit tests) a process-local clock is used.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace device_clock {

constexpr uint64_t kMagic = 0x4B434F4C43564156ull;  // "VAVCLOCK"

// Laid out in the shared file. Written only by phoned, under the seqlock `sequence`.
struct Shared {
  uint64_t magic;
  std::atomic<uint64_t> sequence;          // odd while phoned writes
  std::atomic<int64_t> anchor_host_ns;     // host CLOCK_MONOTONIC at the anchor
  std::atomic<uint64_t> anchor_device_ms;  // device ms since boot at the anchor
  std::atomic<int64_t> wall_at_boot_ms;    // UTC ms since 1970 at device ms 0
  std::atomic<uint32_t> speed_milli;       // 1000 = real time
  std::atomic<uint32_t> stepped;           // 1: device time moves only when phoned advances it
  std::atomic<int32_t>
      timezone_bias_min;  // UTC = local + bias (minutes), as the platform counts it
  std::atomic<uint32_t> reserved;
};

struct Snapshot {
  int64_t anchor_host_ns;
  uint64_t anchor_device_ms;
  int64_t wall_at_boot_ms;
  uint32_t speed_milli;
  bool stepped;
  int32_t timezone_bias_min;
};

int64_t HostNowNs();  // host monotonic clock
Snapshot Read();      // consistent copy of the clock
uint64_t NowMs();     // device milliseconds since boot
int64_t WallNowMs();  // UTC milliseconds since 1970
int32_t TimezoneBiasMin();

// The host moment at which the device reaches `device_ms` at the clock's current speed (now when
// it has), or nothing in stepped mode. A change of speed or a step moves it: see OnChange.
std::optional<std::chrono::steady_clock::time_point> HostDeadline(uint64_t device_ms);

// Called after this process changed or attached the clock and, through the connection, after
// phoned changed it: waits on device time look at their deadlines again.
void OnChange(void (*listener)());
void Changed();  // runs the listener

// What the clock accepts: a device runs at most a century (GetTickCount wraps long before), its
// calendar is 1601 to 9999, and it runs between a thousandth and a thousand times real time.
// Within these, no sum or product of the clock's arithmetic can overflow.
constexpr uint64_t kMaxDeviceMs = 100ull * 365 * 24 * 3600 * 1000;
constexpr int64_t kMinWallMs = -11644473600000;  // 1601-01-01T00:00:00Z
constexpr int64_t kMaxWallMs = 253402300799999;  // 9999-12-31T23:59:59.999Z
constexpr uint32_t kMinSpeedMilli = 1;
constexpr uint32_t kMaxSpeedMilli = 1000000;

// phoned's side: create or update the shared clock of a device folder. Each refuses (false) a
// value outside the limits above, and a change that would take the clock outside them.
bool Publish(const std::string& path, uint64_t uptime_ms, int64_t wall_now_ms, uint32_t speed_milli,
             bool stepped, int32_t timezone_bias_min);
bool SetWall(int64_t wall_now_ms);  // the wall clock now reads this (device ms unchanged)
bool Advance(uint64_t ms);          // moves device time forward (any mode)
bool SetSpeed(uint32_t speed_milli);

// Follows the clock file at `path` from now on (the connection does this when it reaches a device
// booted anew; without a call the clock of $VARNEL_DEVICE is mapped at first use).
void Attach(const std::string& path);

}  // namespace device_clock
