/*
 * Moves bytes through a ring buffer in shared memory, and makes or maps that memory. The writer
 * copies bytes in, then stores its count; the reader checks that count, copies the bytes out,
 * stores its own count and rings the room bell. Counts only grow, and their remainder by
 * kPipeBytes is the position in the ring. Both sides publish a count only after their copy, so
 * neither touches bytes the other is still using.
 */
#include "platform/ipc/channel.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

namespace ipc {

void FutexWait(std::atomic<uint32_t>* word, uint32_t seen, int64_t timeout_ns) {
  // Not the private futex variant, since the word may be shared between processes. The kernel
  // rechecks `seen` before sleeping, so an earlier ring is not lost.
  timespec timeout{time_t(timeout_ns / 1000000000), long(timeout_ns % 1000000000)};
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, seen,
            timeout_ns < 0 ? nullptr : &timeout, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>* word) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// ---- pipes

bool Pipe::WritePart(const uint8_t* data, size_t size, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (size > 0) {
    // Read before the count: a reader that makes room after this line changes the bell, and the
    // wait below returns at once.
    uint32_t seen = counts_->room.Seen();
    uint64_t taken = counts_->taken.load();
    if (taken > written_ || written_ - taken > kPipeBytes) return false;
    size_t room = kPipeBytes - size_t(written_ - taken);
    if (room == 0) {
      if (gone_ && gone_->load()) return false;
      int left = timeout_ms;
      if (timeout_ms >= 0) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // The cast rounds down, so 1 is added: with 0.4 ms left it waits 1 ms instead of spinning
        // on 0.
        left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
      }
      // Without this, a frame larger than the pipe would stall: Write rings only at its end.
      reader_.Ring();  // what is there already may not have been announced
      counts_->room.Wait(seen, left);
      continue;
    }
    size_t at = size_t(written_ % kPipeBytes);
    // Stops at the ring's end: at position 262140 at most 4 bytes fit, and the next pass starts at
    // 0.
    size_t n = std::min({size, room, kPipeBytes - at});
    std::memcpy(data_ + at, data, n);
    written_ += n;
    counts_->written.store(written_);
    data += n;
    size -= n;
  }
  return true;
}

bool Pipe::Write(const FrameHeader& header, const std::vector<uint8_t>& payload, int timeout_ms) {
  bool ok = WritePart(reinterpret_cast<const uint8_t*>(&header), sizeof header, timeout_ms) &&
            WritePart(payload.data(), payload.size(), timeout_ms);
  reader_.Ring();
  return ok;
}

bool Pipe::Read(FrameBuffer* into, size_t most, size_t* read) {
  *read = 0;
  uint64_t written = counts_->written.load();
  if (written < taken_ || written - taken_ > kPipeBytes) return false;
  while (taken_ < written && *read < most) {
    size_t at = size_t(taken_ % kPipeBytes);
    size_t n = std::min({size_t(written - taken_), kPipeBytes - at, most - *read});
    into->Add(data_ + at, n);
    taken_ += n;
    *read += n;
  }
  if (*read > 0) {
    counts_->taken.store(taken_);
    counts_->room.Ring();
  }
  return true;
}

// ---- shared memory

SharedMemory::~SharedMemory() {
  if (address_) ::munmap(address_, size_);
  if (fd_ >= 0) ::close(fd_);
}

bool SharedMemory::Create(const char* name, size_t size) {
  int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return false;
  // The size is set first because the grow seal would refuse it afterwards.
  if (::ftruncate(fd, off_t(size)) != 0 ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    ::close(fd);
    return false;
  }
  return Map(fd, size);
}

bool SharedMemory::Map(int fd, size_t size) {
  struct stat st {};
  // Touching pages past the file's end raises SIGBUS, so a file that is too short is refused.
  if (::fstat(fd, &st) != 0 || size_t(st.st_size) < size) {
    ::close(fd);
    return false;
  }
  void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  address_ = address;
  size_ = size;
  return true;
}

}  // namespace ipc
