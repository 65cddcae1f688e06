// Whole frames out of the bytes a connection has received so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ipc/protocol.h"

namespace frames {

enum class Front {
  Whole,     // *header, then header->size payload bytes
  Partial,   // wait for more bytes
  TooLarge,  // a header announcing more than ipc::kMaxFrame: a protocol error
};

inline Front FrontFrame(const uint8_t* data, size_t size, ipc::FrameHeader* header) {
  if (size < sizeof *header) return Front::Partial;
  std::memcpy(header, data, sizeof *header);
  if (header->size > ipc::kMaxFrame) return Front::TooLarge;
  return size - sizeof *header < header->size ? Front::Partial : Front::Whole;
}

}  // namespace frames
