#include "platform/ipc/frames.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace ipc {

bool SendFrame(int fd, const FrameHeader& header, const std::vector<uint8_t>& payload, int timeout_ms) {
  iovec parts[2] = {{const_cast<FrameHeader*>(&header), sizeof header},
                    {const_cast<uint8_t*>(payload.data()), payload.size()}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = payload.empty() ? 1 : 2;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (message.msg_iovlen > 0) {
    ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (timeout_ms >= 0 && std::chrono::steady_clock::now() > deadline) return false;
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, 50);
      continue;
    }
    if (n <= 0) return false;
    size_t sent = size_t(n);
    while (message.msg_iovlen > 0 && sent >= message.msg_iov->iov_len) {
      sent -= message.msg_iov->iov_len;
      ++message.msg_iov;
      --message.msg_iovlen;
    }
    if (message.msg_iovlen > 0) {
      message.msg_iov->iov_base = static_cast<uint8_t*>(message.msg_iov->iov_base) + sent;
      message.msg_iov->iov_len -= sent;
    }
  }
  return true;
}

FrameBuffer::Received FrameBuffer::ReadFrom(int fd) {
  uint8_t chunk[64 * 1024];
  ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
  if (n > 0) {
    Add(chunk, size_t(n));
    return Received::Some;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Received::Nothing;
  return Received::Closed;
}

void FrameBuffer::Add(const uint8_t* data, size_t size) {
  if (start_ > 0) {  // what was handed out goes; a part of a frame moves to the front
    bytes_.erase(bytes_.begin(), bytes_.begin() + long(start_));
    start_ = 0;
  }
  bytes_.insert(bytes_.end(), data, data + size);
}

bool FrameBuffer::Next(FrameHeader* header, const uint8_t** payload) {
  size_t left = bytes_.size() - start_;
  if (broken_ || left < sizeof *header) return false;
  std::memcpy(header, bytes_.data() + start_, sizeof *header);
  if (header->size > kMaxFrame) {
    broken_ = true;
    return false;
  }
  if (left - sizeof *header < header->size) return false;
  *payload = bytes_.data() + start_ + sizeof *header;
  start_ += sizeof *header + header->size;
  return true;
}

}  // namespace ipc
