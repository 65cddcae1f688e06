// The connection family: ping, halt, the soft reset, trace lines from programs, and the device
// clock.
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/base/types.h"
#include "platform/kernel/device_clock.h"
#include "platform/kernel/process.h"

namespace families {
namespace {

void OnPing(server::Client& from, uint32_t seq, ipc::Reader&) {
  server::Reply(from, seq, ipc::Writer());
}

void OnHalt(server::Client& from, uint32_t seq, ipc::Reader&) {
  server::Reply(from, seq, ipc::Writer());
  server::Halt();
}

// A program's own line: one line of modest size (a line break would let it forge the lines
// after it).
// The soft reset (the phone command, or ExitWindowsEx with EWX_REBOOT): answered first, as the
// connection ends with phoned's programs.
void OnReset(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint32_t flags = in.U32();
  bool reboot = !in.failed() && (flags & EWX_REBOOT);
  server::ReplyError(from, seq, reboot ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);
  if (!reboot) return;
  trace::Write("reset", trace::Json().Num("pid", from.process_id).WStr("path", from.device_path));
  server::Reset();
}

void OnTraceLine(server::Client& from, uint32_t seq, ipc::Reader& in) {
  constexpr size_t kMaxMembers = 64 * 1024;
  std::string ev = in.Str();
  std::string members = in.Str();
  bool one_line = members.find_first_of("\r\n") == std::string::npos;
  if (in.failed() || ev.empty() || !one_line || members.size() > kMaxMembers) {
    trace::Write("error", trace::Json().Str("text", "trace line refused").Num("pid", from.process_id));
  } else {
    trace::WriteRaw(ev, members);
  }
  server::Reply(from, seq, ipc::Writer());
}

// Each clock request answers ERROR_INVALID_PARAMETER for a value outside the clock's limits
// (device_clock.h), and the clock stays as it was.
void ReplyClock(server::Client& to, uint32_t seq, bool done) {
  server::ReplyError(to, seq, done ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);
}

// i64 UTC ms since 1970 -> u32 error
void OnClockSet(server::Client& from, uint32_t seq, ipc::Reader& in) {
  int64_t wall = in.I64();
  bool done = !in.failed() && device_clock::SetWall(wall);
  if (done) trace::Write("clock", trace::Json().Num("wall", wall));
  ReplyClock(from, seq, done);
}

// u64 ms -> u32 error
void OnClockAdvance(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint64_t ms = in.U64();
  ReplyClock(from, seq, !in.failed() && device_clock::Advance(ms));
}

// u32 speed in thousandths -> u32 error
void OnClockSpeed(server::Client& from, uint32_t seq, ipc::Reader& in) {
  uint32_t speed = in.U32();
  ReplyClock(from, seq, !in.failed() && device_clock::SetSpeed(speed));
}

void TraceProgram(server::Client& c, const char* ev) {
  if (c.is_tool) return;
  trace::Write(ev, trace::Json().Num("pid", c.process_id).WStr("path", c.device_path));
}

}  // namespace

void InitCore() {
  server::Handle(ipc::Request::Ping, OnPing);
  server::Handle(ipc::Request::Halt, OnHalt);
  server::Handle(ipc::Request::Reset, OnReset);
  server::Handle(ipc::Request::TraceLine, OnTraceLine);
  server::Handle(ipc::Request::ClockSet, OnClockSet);
  server::Handle(ipc::Request::ClockAdvance, OnClockAdvance);
  server::Handle(ipc::Request::ClockSpeed, OnClockSpeed);
  server::OnConnect([](server::Client& c) { TraceProgram(c, "connect"); });
}

}  // namespace families
