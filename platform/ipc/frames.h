// Frames on a connection's socket (the Hello and its reply) and in its channel's pipes, for both
// ends: one frame (header and payload) goes out in one system call where the socket takes it
// whole, and what arrives is read in as much as is there and taken apart into whole frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ipc/protocol.h"

namespace ipc {

// Sends a frame. A non-blocking socket that stays full for timeout_ms fails it (and a failure may
// leave part of the frame sent: the connection is then of no more use).
bool SendFrame(int fd, const FrameHeader& header, const std::vector<uint8_t>& payload,
               int timeout_ms);
// The same with file descriptors passed along (SCM_RIGHTS), on a blocking socket.
bool SendFrameWithFiles(int fd, const FrameHeader& header, const std::vector<uint8_t>& payload,
                        const std::vector<int>& files);

// The bytes a connection has received, taken as whole frames.
class FrameBuffer {
 public:
  enum class Received { Some, Nothing, Closed };  // Nothing: interrupted, or no byte waiting
  Received ReadFrom(int fd, std::vector<int>* files = nullptr);  // one recv of what is there, and
                                                                 // the descriptors passed with it
  void Add(const uint8_t* data, size_t size);

  // The next whole frame at the front: its header, and its payload (valid until the next call).
  // False when no whole frame is there yet, or when a header announced more than kMaxFrame.
  bool Next(FrameHeader* header, const uint8_t** payload);
  bool broken() const { return broken_; }  // a header announced more than kMaxFrame

 private:
  std::vector<uint8_t> bytes_;
  size_t start_ = 0;  // bytes before it were handed out already
  bool broken_ = false;
};

}  // namespace ipc
