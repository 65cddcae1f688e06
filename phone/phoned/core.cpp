// The connection family: ping, halt, the soft reset, trace lines from programs, and the device
// clock.
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/base/types.h"
#include "platform/kernel/device_clock.h"
#include "platform/kernel/process.h"

namespace families {
namespace {

ipc::Ping::Reply OnPing(server::Client&, const ipc::Ping::Args&) { return {}; }

ipc::Halt::Reply OnHalt(server::Client&, const ipc::Halt::Args&) {
  server::Halt();
  return {};
}

// The soft reset (the phone command, or ExitWindowsEx with EWX_REBOOT): answered first, then
// phoned ends its programs and boots the device again.
ipc::Reset::Reply OnReset(server::Client& from, const ipc::Reset::Args& in) {
  if (!(in.flags & EWX_REBOOT)) return {.error = ERROR_INVALID_PARAMETER};
  trace::Write("reset", trace::Json()
                            .Num("pid", from.process_id)
                            .WStr("path", from.device_path)
                            .Num("flags", in.flags));
  server::Post(server::Reset);
  return {};
}

// A program's own line: one line of modest size (a line break would let it forge the lines
// after it).
ipc::TraceLine::Reply OnTraceLine(server::Client& from, const ipc::TraceLine::Args& in) {
  constexpr size_t kMaxMembers = 64 * 1024;
  bool one_line = in.members.find_first_of("\r\n") == std::string::npos;
  if (in.ev.empty() || !one_line || in.members.size() > kMaxMembers) {
    trace::Write("error",
                 trace::Json().Str("text", "trace line refused").Num("pid", from.process_id));
    return {.error = ERROR_INVALID_PARAMETER};
  }
  trace::WriteRaw(in.ev, in.members);
  return {};
}

// Each clock request answers ERROR_INVALID_PARAMETER for a value outside the clock's limits
// (device_clock.h), and the clock stays as it was.
ipc::ClockSet::Reply OnClockSet(server::Client&, const ipc::ClockSet::Args& in) {
  if (!device_clock::SetWall(in.wall_ms)) return {.error = ERROR_INVALID_PARAMETER};
  trace::Write("clock", trace::Json().Num("wall", in.wall_ms));
  return {};
}

// Every program's timed waits sleep until a host moment worked out from the clock: they look again.
void TellClockChanged() {
  server::ForEachClient([](server::Client& c) { server::SendEvent<ipc::ClockChanged>(c, {}); });
}

ipc::ClockAdvance::Reply OnClockAdvance(server::Client&, const ipc::ClockAdvance::Args& in) {
  if (!device_clock::Advance(in.ms)) return {.error = ERROR_INVALID_PARAMETER};
  TellClockChanged();
  return {};
}

ipc::ClockSpeed::Reply OnClockSpeed(server::Client&, const ipc::ClockSpeed::Args& in) {
  if (!device_clock::SetSpeed(in.speed_milli)) return {.error = ERROR_INVALID_PARAMETER};
  TellClockChanged();
  return {};
}

void TraceProgram(server::Client& c, const char* ev) {
  if (c.is_tool) return;
  trace::Write(ev, trace::Json().Num("pid", c.process_id).WStr("path", c.device_path));
}

}  // namespace

void InitCore() {
  server::Handle<ipc::Ping>(OnPing);
  server::Handle<ipc::Halt>(OnHalt);
  server::Handle<ipc::Reset>(OnReset);
  server::Handle<ipc::TraceLine>(OnTraceLine);
  server::Handle<ipc::ClockSet>(OnClockSet);
  server::Handle<ipc::ClockAdvance>(OnClockAdvance);
  server::Handle<ipc::ClockSpeed>(OnClockSpeed);
  server::OnConnect([](server::Client& c) { TraceProgram(c, "connect"); });
}

}  // namespace families
