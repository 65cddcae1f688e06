// The frames between a program and phoned travel through memory they share, not through the
// socket: each connection has a channel (made by phoned at the Hello and handed to the program
// with the reply) holding one byte pipe each way. The reader of a pipe sleeps on a futex word, a
// bell, which the writer rings after writing: phoned's bell is one for the whole device. In a
// program every wait sleeps on the channel's waiters' bell, so phoned wakes the thread that waits
// (which takes in what came); only when no thread waits does it ring the reader thread's bell.
// The socket stays the connection's life: its end is the end of the program or of phoned.
//
// Either side may be hostile to the other: each keeps its own count of what it wrote or read and
// takes the other's counts only within the pipe's size; the memory is sealed at its size.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/ipc/frames.h"

namespace ipc {

// Sleeps while *word still holds `seen`, for at most `timeout_ns` (negative: no limit); it may
// return early. Wake wakes every sleeper.
void FutexWait(std::atomic<uint32_t>* word, uint32_t seen, int64_t timeout_ns);
void FutexWake(std::atomic<uint32_t>* word);

// A bell: rung after the thing it announces is in memory, waited on with what it read before
// looking.
struct Bell {
  std::atomic<uint32_t> rung{0};
  uint32_t Seen() const { return rung.load(); }
  void Bump() { rung.fetch_add(1); }  // for whoever looks next: nobody sleeps on it
  void Ring() {
    Bump();
    FutexWake(&rung);
  }
  void Wait(uint32_t seen, int timeout_ms) {
    FutexWait(&rung, seen, timeout_ms < 0 ? -1 : int64_t(timeout_ms) * 1000000);
  }
};

// Who is told that a pipe has something: the bell its reader sleeps on while `sleepers` counts
// any sleeping there (in a program, the threads that wait); else the reader thread's bell, or for
// phoned, nobody needs waking.
struct Doorbell {
  Bell* bell = nullptr;
  std::atomic<int32_t>* sleepers = nullptr;
  Bell* when_none_sleeps = nullptr;
  void Ring() const {
    if (sleepers->load() > 0)
      bell->Ring();
    else if (when_none_sleeps)
      when_none_sleeps->Ring();
    else
      bell->Bump();
  }
};

// phoned's bell, one for the device: every program rings it after writing to phoned.
struct DeviceBell {
  Bell bell;
  std::atomic<int32_t> sleepers{0};  // 1 while phoned's loop sleeps
};

// The counts of one pipe, in the shared memory.
struct PipeCounts {
  std::atomic<uint64_t> written{0};  // bytes ever written (the writer's to change)
  std::atomic<uint64_t> taken{0};    // bytes ever read (the reader's to change)
  Bell room;                         // rung by the reader after it read, for a writer waiting on it
};

constexpr size_t kPipeBytes = 256 * 1024;

// One end of a pipe.
class Pipe {
 public:
  Pipe() = default;
  // A writer waiting for room gives up once *gone is set (and the room bell rung).
  Pipe(PipeCounts* counts, uint8_t* data, Doorbell reader, const std::atomic<bool>* gone = nullptr)
      : counts_(counts), data_(data), reader_(reader), gone_(gone) {}

  // Writes a frame, waiting for room while the pipe is full, and rings the reader's bell; false
  // when no room came for timeout_ms (-1: no limit) or the reader is gone, or when the reader's
  // count is not one a reader could have.
  bool Write(const FrameHeader& header, const std::vector<uint8_t>& payload, int timeout_ms);
  // Moves what is waiting (at most `most` bytes) into *into, and *read says how much; false when
  // the writer's count is not one a writer could have.
  bool Read(FrameBuffer* into, size_t most, size_t* read);
  // Nothing waits in it; from any thread at the reading end.
  bool Empty() const { return counts_->written.load() == counts_->taken.load(); }

 private:
  bool WritePart(const uint8_t* data, size_t size, int timeout_ms);

  PipeCounts* counts_ = nullptr;
  uint8_t* data_ = nullptr;
  Doorbell reader_;
  const std::atomic<bool>* gone_ = nullptr;
  uint64_t written_ = 0;  // this end's own counts
  uint64_t taken_ = 0;
};

// The shared memory of one connection.
struct ChannelLayout {
  Bell waiters_bell;                 // the program's waiting threads sleep on it
  std::atomic<int32_t> sleepers{0};  // how many do (the program's count)
  Bell reader_bell;                  // the program's reader thread sleeps on it
  PipeCounts to_program;
  PipeCounts to_phoned;
  alignas(64) uint8_t to_program_data[kPipeBytes];
  alignas(64) uint8_t to_phoned_data[kPipeBytes];
};

// A mapping of a memory file: made sealed at its size (phoned), or mapped from a file descriptor
// received (the program). Closes the descriptor and unmaps when it goes.
class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  bool Create(const char* name, size_t size);
  bool Map(int fd, size_t size);  // takes the descriptor
  int fd() const { return fd_; }
  void* address() const { return address_; }

 private:
  int fd_ = -1;
  void* address_ = nullptr;
  size_t size_ = 0;
};

}  // namespace ipc
