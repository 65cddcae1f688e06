// phoned's request decoding: the bytes a program writes into its channel, taken out of the pipe
// as phoned takes them (also with a count of written bytes no writer could have), split into
// frames, each frame decoded as the request (or, for the programs' side, the reply and event) of
// its number, for every family of protocol.def, and described as the request tracer would. What
// decodes must encode back to what decodes the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/ipc/channel.h"
#include "platform/ipc/describe.h"

namespace {

template <class T>
void DecodeAndBack(const uint8_t* data, size_t size) {
  ipc::Reader r(data, size);
  T decoded;
  if (!ipc::Decode(r, decoded)) return;
  std::vector<uint8_t> again = ipc::Encode(decoded).bytes();
  T twice;
  if (!ipc::Decode(again, twice) || ipc::Encode(twice).bytes() != again) std::abort();
  (void)ipc::Describe(decoded);
}

// One frame as each side reads it: a program's request in phoned, phoned's reply to it and its
// events in a program.
void Frame(const ipc::FrameHeader& h, const uint8_t* body) {
  ipc::VisitRequest(h.type, [&]<class R>() {
    DecodeAndBack<typename R::Args>(body, h.size);
    DecodeAndBack<typename R::Reply>(body, h.size);
  });
  ipc::VisitEvent(h.type, [&]<class E>() { DecodeAndBack<typename E::Args>(body, h.size); });
  (void)ipc::DescribeRequest(h.type, body, h.size);
}

// The pipe to phoned holding `data`, its writer's count `written` (the program's to set).
void FromPipe(const uint8_t* data, size_t size, uint64_t written) {
  static auto* memory = new uint8_t[sizeof(ipc::ChannelLayout)];
  auto* layout = new (memory) ipc::ChannelLayout;
  std::memset(layout->to_phoned_data, 0, ipc::kPipeBytes);
  std::memcpy(layout->to_phoned_data, data, std::min(size, ipc::kPipeBytes));
  layout->to_phoned.written = written;
  ipc::Bell bell;
  ipc::Pipe pipe(&layout->to_phoned, layout->to_phoned_data, {&bell, &layout->sleepers});
  ipc::FrameBuffer in;
  size_t taken = 0;
  ipc::FrameHeader h;
  const uint8_t* body = nullptr;
  while (pipe.Read(&in, 64 * 1024, &taken) && taken > 0)
    while (in.Next(&h, &body)) Frame(h, body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FromPipe(data, size, size);
  uint64_t hostile = 0;
  std::memcpy(&hostile, data, std::min(size, sizeof hostile));
  FromPipe(data, size, hostile);
  return 0;
}
