// The connection family: ping, halt, trace lines from programs, and the device clock.
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/kernel/device_clock.h"

namespace families {
namespace {

void OnPing(server::Client& from, uint32_t seq, ipc::Reader&) {
  server::Reply(from, seq, ipc::Writer());
}

void OnHalt(server::Client& from, uint32_t seq, ipc::Reader&) {
  server::Reply(from, seq, ipc::Writer());
  server::Halt();
}

void OnTraceLine(server::Client& from, uint32_t seq, ipc::Reader& in) {
  std::string ev = in.Str();
  std::string members = in.Str();
  if (!in.failed() && !ev.empty()) trace::WriteRaw(ev, members);
  server::Reply(from, seq, ipc::Writer());
}

// i64 UTC ms since 1970 -> (empty)
void OnClockSet(server::Client& from, uint32_t seq, ipc::Reader& in) {
  int64_t wall = in.I64();
  if (!in.failed()) device_clock::SetWall(wall);
  trace::Write("clock", trace::Json().Num("wall", wall));
  server::Reply(from, seq, ipc::Writer());
}

// Every program's timed waits sleep until a host moment worked out from the clock: they look again.
void TellClockChanged() {
  server::ForEachClient(
      [](server::Client& c) { server::SendEvent(c, ipc::Event::ClockChanged, ipc::Writer()); });
}

// u64 ms -> (empty)
void OnClockAdvance(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint64_t ms = in.U64();
  if (!in.failed() && device_clock::Advance(ms)) TellClockChanged();
  server::Reply(from, seq, ipc::Writer());
}

// u32 speed in thousandths -> (empty)
void OnClockSpeed(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint32_t speed = in.U32();
  if (!in.failed() && speed > 0 && device_clock::SetSpeed(speed)) TellClockChanged();
  server::Reply(from, seq, ipc::Writer());
}

void TraceProgram(server::Client& c, const char* ev) {
  if (c.is_tool) return;
  trace::Write(ev, trace::Json().Num("pid", c.process_id).WStr("path", c.device_path));
}

}  // namespace

void InitCore() {
  server::Handle(ipc::Request::Ping, OnPing);
  server::Handle(ipc::Request::Halt, OnHalt);
  server::Handle(ipc::Request::TraceLine, OnTraceLine);
  server::Handle(ipc::Request::ClockSet, OnClockSet);
  server::Handle(ipc::Request::ClockAdvance, OnClockAdvance);
  server::Handle(ipc::Request::ClockSpeed, OnClockSpeed);
  server::OnConnect([](server::Client& c) { TraceProgram(c, "connect"); });
}

}  // namespace families
