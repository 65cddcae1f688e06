// phoned's request decoding: the bytes a program sends on its connection, split into frames as
// phoned splits them, each frame decoded as the request (or, for the programs' side, the reply
// and event) of its number, for every family of protocol.def, and described as the request
// tracer would. What decodes must encode back to what decodes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ipc/describe.h"
#include "platform/ipc/frames.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ipc::FrameBuffer in;
  in.Add(data, size);
  ipc::FrameHeader h;
  const uint8_t* body = nullptr;
  while (in.Next(&h, &body)) Frame(h, body);
  return 0;
}
