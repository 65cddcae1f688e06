// The connection family: ping, halt, trace lines from programs, and the device clock.
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/kernel/device_clock.h"

namespace families {
namespace {

ipc::Ping::Reply OnPing(server::Client&, const ipc::Ping::Args&) { return {}; }

ipc::Halt::Reply OnHalt(server::Client&, const ipc::Halt::Args&) {
  server::Halt();
  return {};
}

ipc::TraceLine::Reply OnTraceLine(server::Client&, const ipc::TraceLine::Args& in) {
  if (in.ev.empty()) return {.error = ERROR_INVALID_PARAMETER};
  trace::WriteRaw(in.ev, in.members);
  return {};
}

ipc::ClockSet::Reply OnClockSet(server::Client&, const ipc::ClockSet::Args& in) {
  device_clock::SetWall(in.wall_ms);
  trace::Write("clock", trace::Json().Num("wall", in.wall_ms));
  return {};
}

// Every program's timed waits sleep until a host moment worked out from the clock: they look again.
void TellClockChanged() {
  server::ForEachClient([](server::Client& c) { server::SendEvent<ipc::ClockChanged>(c, {}); });
}

ipc::ClockAdvance::Reply OnClockAdvance(server::Client&, const ipc::ClockAdvance::Args& in) {
  if (device_clock::Advance(in.ms)) TellClockChanged();
  return {};
}

ipc::ClockSpeed::Reply OnClockSpeed(server::Client&, const ipc::ClockSpeed::Args& in) {
  if (in.speed_milli == 0) return {.error = ERROR_INVALID_PARAMETER};
  if (device_clock::SetSpeed(in.speed_milli)) TellClockChanged();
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
  server::Handle<ipc::TraceLine>(OnTraceLine);
  server::Handle<ipc::ClockSet>(OnClockSet);
  server::Handle<ipc::ClockAdvance>(OnClockAdvance);
  server::Handle<ipc::ClockSpeed>(OnClockSpeed);
  server::OnConnect([](server::Client& c) { TraceProgram(c, "connect"); });
}

}  // namespace families
