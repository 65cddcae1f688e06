/*
 * Moves frames over a stream socket, which keeps no frame boundaries. The senders gather header
 * and payload into one sendmsg; on the way in, ReadFrom appends whatever arrived to the buffer and
 * Next cuts whole frames off its front. A reader therefore calls Next until it returns false, and
 * only then reads more. Once a header announces too large a size the buffer stays broken, since
 * the start of the next frame can't be found.
 */
#include "platform/ipc/frames.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace ipc {
namespace {

constexpr size_t kMostFiles = 4;  // passed with one frame

}  // namespace

bool SendFrame(int fd, const FrameHeader& header, const std::vector<uint8_t>& payload,
               int timeout_ms) {
  iovec parts[2] = {{const_cast<FrameHeader*>(&header), sizeof header},
                    {const_cast<uint8_t*>(payload.data()), payload.size()}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = payload.empty() ? 1 : 2;
  // One deadline covers the whole frame, not each wait. A negative timeout_ms puts it in the past,
  // but it is then never looked at.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (message.msg_iovlen > 0) {
    ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (timeout_ms >= 0 && std::chrono::steady_clock::now() > deadline) return false;
      // The poll's result doesn't matter: the next sendmsg decides. The 50 ms slices bring the
      // loop back to the deadline check.
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, 50);
      continue;
    }
    if (n <= 0) return false;
    size_t sent = size_t(n);
    // Steps over what was sent. With the 12-byte header and 100 payload bytes, a send of 50 uses
    // up the header and leaves the payload part starting at byte 38 with 62 to go.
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

bool SendFrameWithFiles(int fd, const FrameHeader& header, const std::vector<uint8_t>& payload,
                        const std::vector<int>& files) {
  iovec parts[2] = {{const_cast<FrameHeader*>(&header), sizeof header},
                    {const_cast<uint8_t*>(payload.data()), payload.size()}};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostFiles)] = {};
  if (files.size() > kMostFiles) return false;
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = payload.empty() ? 1 : 2;
  if (!files.empty()) {
    message.msg_control = control;
    // The buffer length counts the padding after the descriptors, while cmsg_len below leaves it
    // out, so the receiver can work out their exact number.
    message.msg_controllen = CMSG_SPACE(sizeof(int) * files.size());
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * files.size());
    std::memcpy(CMSG_DATA(c), files.data(), sizeof(int) * files.size());
  }
  ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
  return n == ssize_t(sizeof header + payload.size());
}

// Descriptors put into `files` belong to the caller, who must close them.
FrameBuffer::Received FrameBuffer::ReadFrom(int fd, std::vector<int>* files) {
  uint8_t chunk[64 * 1024];
  iovec part{chunk, sizeof chunk};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostFiles)];
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
  // After a failed recvmsg `control` holds nothing meaningful, hence the test of n before any
  // header is looked at.
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); n >= 0 && c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int received;
      std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof received);
      if (files)
        files->push_back(received);
      else
        ::close(received);  // nobody asked for it
    }
  }
  if (n > 0) {
    Add(chunk, size_t(n));
    return Received::Some;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Received::Nothing;
  return Received::Closed;
}

// Moves or reallocates the bytes, so payload pointers from earlier Next calls end here.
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
  // `left` is at least a header here, so the subtraction can't wrap. *header is already
  // overwritten when this returns false; *payload is not.
  if (left - sizeof *header < header->size) return false;
  *payload = bytes_.data() + start_ + sizeof *header;
  start_ += sizeof *header + header->size;
  return true;
}

}  // namespace ipc
