// The telephony family: the line devices with their apps, open lines and calls (TAPI's call
// states and privileges), the phone device's hook switch, volumes and gains, the SIM card's phone
// book, the emergency numbers and the tones that wave-out plays.
//
// A call is seen by every line opened to monitor or own calls, and by the line that dialled it.
// The phone program owns every call; a program owns a call it dialled or took with
// lineSetCallPrivilege. An ended call goes disconnected, then idle at once (the phone program
// drops it), and is forgotten a little later.
#include "phone/phoned/telephony.h"

#include <algorithm>
#include <deque>
#include <map>

#include "phone/phoned/device.h"
#include "phone/phoned/pim_store.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/kernel/device_clock.h"
#include "platform/kernel/time.h"
#include "platform/telephony/sim.h"
#include "platform/telephony/tapi.h"

namespace telephony {

// A call is data as soon as the data-modem bit is set, whatever other bits go with it; media with
// no bits at all counts as voice. Place and Incoming make the same test before the Call exists.
bool Call::voice() const { return (media & LINEMEDIAMODE_DATAMODEM) == 0; }
// A disconnected call is still live. Idle is the state on which SetState moves the call from
// g_calls to g_ended.
bool Call::live() const { return state != LINECALLSTATE_IDLE; }

}  // namespace telephony

namespace families {
namespace {

using telephony::Call;

// A device id is the index into kLineDevices, so the handlers check it against the array's size
// before they index with it.
struct LineDevice {
  const char16_t* name;
  uint32_t media_modes;
  uint32_t bearer_modes;
};

// The cellular line carries the calls; the packet-data line none.
constexpr LineDevice kLineDevices[] = {
    {u"Cellular Line",
     LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_AUTOMATEDVOICE | LINEMEDIAMODE_DATAMODEM |
         LINEMEDIAMODE_UNKNOWN,
     LINEBEARERMODE_VOICE | LINEBEARERMODE_DATA},
    {u"Cellular Packet Data", LINEMEDIAMODE_DATAMODEM, LINEBEARERMODE_DATA},
};
constexpr uint32_t kCallLine = 0;
// Counts held, ringing and busy calls as well as the connected one, so one active call and one on
// hold already fill it. Data calls are not counted.
constexpr size_t kMaxVoiceCalls = 2;
constexpr size_t kEndedCallsKept = 8;
// This and kRingbackMs are both measured from the moment of dialling; StartProceeding waits the
// difference between them.
constexpr uint64_t kProceedingMs = 300;
constexpr uint64_t kRingbackMs = 800;
// A data call has nobody to answer it, so it connects by itself after this delay, whether it was
// dialled or came in.
constexpr uint64_t kModemAnswerMs = 1000;
constexpr uint64_t kBusyToneMs = 3000;
// About the middle of the 0 to 0xFFFF range that OnPhoneLevel accepts.
constexpr uint32_t kDefaultLevel = 0x8000;
constexpr size_t kMaxNumber = 256;
constexpr size_t kMaxSimNumber = 40;
constexpr size_t kMaxSimName = 60;

struct App {
  uint32_t pid;
};

// Holds the process id beside the app handle so that ownership checks and event delivery need no
// second lookup in g_apps. The instance is the program's own value, sent back with each event.
struct Line {
  uint32_t app;
  uint32_t pid;
  uint32_t device;
  uint32_t privileges;
  uint64_t instance;
  std::set<uint32_t> told;  // calls it has heard of
};

struct HookSwitch {
  uint32_t device;  // PHONEHOOKSWITCHDEV_*
  uint32_t volume = kDefaultLevel;
  uint32_t gain = kDefaultLevel;
};

// Apps and lines take their handles from the same counter, g_next_handle, so an app handle passed
// where a line is wanted finds nothing.
std::map<uint32_t, App> g_apps;
std::map<uint32_t, Line> g_lines;
// Adding or erasing a call can move the others, so a Call pointer or reference must not be kept
// across anything that may change this vector, SetState included. Keep the id and look it up again
// with Live.
std::vector<Call> g_calls;  // live, oldest first
std::deque<Call> g_ended;   // the last few that went idle
uint32_t g_next_handle = 0x10001;
// Call ids start well above 0 because Place and Incoming return 0 for a call that was not made.
uint32_t g_next_call = 0x20001;
int32_t g_next_request = 1;
telephony::ChangeListener g_listener = nullptr;
HookSwitch g_hookswitch[] = {
    {PHONEHOOKSWITCHDEV_HANDSET}, {PHONEHOOKSWITCHDEV_SPEAKER}, {PHONEHOOKSWITCHDEV_HEADSET}};
// Stays as set from one call to the next; HookSwitchMode combines it with whether a voice call is
// connected.
bool g_speaker = false;
// Process ids. As a set it gives a program one event per change even if it asked to watch twice.
std::set<uint32_t> g_sim_watchers;

bool HasTelephony() { return telephony::ProfileFlag("telephony", true); }
bool HasSim() { return HasTelephony() && telephony::ProfileFlag("sim", true); }
uint64_t Now() { return device_clock::NowMs(); }

// Joins the two 32-bit halves into one 64-bit count of 100 ns units, the form in which a call's
// start time is kept beside its device-clock time.
uint64_t FileTimeNow() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  FILETIME ft{};
  SystemTimeToFileTime(&now, &ft);
  return uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

// Finds calls that have not gone idle. The pointer is good until g_calls next changes.
Call* Live(uint32_t id) {
  for (Call& c : g_calls)
    if (c.id == id) return &c;
  return nullptr;
}

// Falls back to the ended calls, so a program told that a call went idle can still ask about it
// until eight later calls have ended and pushed it out.
const Call* Any(uint32_t id) {
  if (Call* c = Live(id)) return c;
  for (const Call& c : g_ended)
    if (c.id == id) return &c;
  return nullptr;
}

const char* StateName(uint32_t state) {
  switch (state) {
    case LINECALLSTATE_IDLE:
      return "idle";
    case LINECALLSTATE_OFFERING:
      return "offering";
    case LINECALLSTATE_ACCEPTED:
      return "accepted";
    case LINECALLSTATE_DIALING:
      return "dialing";
    case LINECALLSTATE_RINGBACK:
      return "ringback";
    case LINECALLSTATE_BUSY:
      return "busy";
    case LINECALLSTATE_CONNECTED:
      return "connected";
    case LINECALLSTATE_PROCEEDING:
      return "proceeding";
    case LINECALLSTATE_ONHOLD:
      return "onhold";
    case LINECALLSTATE_DISCONNECTED:
      return "disconnected";
  }
  return "unknown";
}

// Names the program for the trace: the file name from its device path, or its bare pid when no
// client with that pid is connected.
std::string ProgramName(uint32_t pid) {
  if (pid == 0) return trace::Utf8(telephony::kPhoneProgramName);
  const server::Client* c = server::FindClient(pid);
  if (!c) return "pid " + std::to_string(pid);
  size_t slash = c->device_path.find_last_of(u"\\/");
  return trace::Utf8(slash == std::u16string::npos ? c->device_path
                                                   : c->device_path.substr(slash + 1));
}

// ---- who sees a call

bool Sees(const Line& line, const Call& call, uint32_t handle) {
  // The line that dialled the call sees it even when opened with no privilege. A line that did not
  // dial it needs monitor or owner privilege on the cellular device.
  if (handle == call.made_on_line) return true;
  return line.device == kCallLine &&
         (line.privileges & (LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER)) != 0;
}

// The program's line that sees the call (0: none).
uint32_t LineOf(uint32_t pid, const Call& call) {
  // The map is in handle order, so a program with several lines that see the call gets the one
  // with the lowest handle.
  for (auto& [handle, line] : g_lines)
    if (line.pid == pid && Sees(line, call, handle)) return handle;
  return 0;
}

// Ownership belongs to the process, not to one of its lines, and is tested first. A program that
// merely has a line seeing the call is a monitor.
uint32_t PrivilegeOf(uint32_t pid, const Call& call) {
  if (call.owners.count(pid)) return LINECALLPRIVILEGE_OWNER;
  return LineOf(pid, call) ? LINECALLPRIVILEGE_MONITOR : LINECALLPRIVILEGE_NONE;
}

// The device argument carries the call id for messages about a call, and 0 for LINE_REPLY, which
// is about a request.
void SendLineEvent(const Line& line, uint32_t device, uint32_t message, uint64_t p1, uint64_t p2,
                   uint64_t p3) {
  server::SendEventTo<ipc::LineEvent>(line.pid,
                                      {line.app, device, message, line.instance, p1, p2, p3});
}

// A message about the call to every line that sees it; a line hearing of the call for the first
// time learns the program's privilege with the state.
void TellLines(Call& call, uint32_t message, uint64_t p1, uint64_t p2) {
  for (auto& [handle, line] : g_lines) {
    if (!Sees(line, call, handle)) continue;
    // The insert succeeds just once per line and call, and it happens for every kind of message. A
    // line that learned of the call through OnNewCalls is already in the set, so its next state
    // message carries 0 instead of the privilege.
    bool first = line.told.insert(call.id).second;
    uint64_t p3 = message == LINE_CALLSTATE && first ? PrivilegeOf(line.pid, call) : 0;
    SendLineEvent(line, call.id, message, p1, p2, p3);
  }
}

// LINE_REPLY to the app of the line given, else to the program's first line.
void Reply(uint32_t pid, uint32_t line_handle, int32_t request) {
  // The line may have been closed between the request and this queued reply, hence the second
  // search by process. If the program has no line left, the reply is dropped.
  auto it = g_lines.find(line_handle);
  if (it == g_lines.end() || it->second.pid != pid)
    it = std::find_if(g_lines.begin(), g_lines.end(),
                      [&](const auto& e) { return e.second.pid == pid; });
  if (it != g_lines.end()) SendLineEvent(it->second, 0, LINE_REPLY, uint32_t(request), 0, 0);
}

// Ids start at 1 because handlers return them in the same result field as the negative LINEERR
// codes and the 0 of plain success.
int32_t NextRequest() {
  int32_t id = g_next_request++;
  if (g_next_request <= 0) g_next_request = 1;
  return id;
}

// ---- states

void Forget(uint32_t id) {
  // Copies the call to g_ended before erasing it. The erase shifts later calls down, so pointers
  // to them no longer point at the same call.
  auto it = std::find_if(g_calls.begin(), g_calls.end(), [&](const Call& c) { return c.id == id; });
  if (it == g_calls.end()) return;
  g_ended.push_back(*it);
  if (g_ended.size() > kEndedCallsKept) g_ended.pop_front();
  g_calls.erase(it);
}

// Every change of a call's state goes through here, in a fixed order: fields, trace, lines,
// removal if idle, listener. The caller must treat its Call reference as stale afterwards and look
// the id up again, since idle erases the call and the listener may change the list.
void SetState(Call& call, uint32_t state, uint32_t mode = 0) {
  uint32_t old = call.state;
  call.state = state;
  call.state_mode = mode;
  // Collects each state the call has been in as one bit mask, which OnCallInfo reports.
  call.states |= state;
  // Set on the first connection only, so a call taken off hold keeps its original connect time.
  if (state == LINECALLSTATE_CONNECTED && !call.connected_ms) call.connected_ms = Now();
  trace::Json j;
  j.Num("id", call.id).WStr("number", call.number).Str("state", StateName(state));
  j.Str("media", call.voice() ? "voice" : "data").Bool("incoming", call.incoming);
  if (call.caller_flags & LINECALLPARTYID_BLOCKED) j.Bool("withheld", true);
  if (call.caller_flags & LINECALLPARTYID_OUTOFAREA) j.Bool("outofarea", true);
  trace::Write("call", j);
  TellLines(call, LINE_CALLSTATE, state, mode);
  // The copy must also come before Forget, which erases the element that `call` refers to. The
  // listener therefore gets a full record of a call that is no longer in Calls() when it went
  // idle.
  Call copy = call;  // the listener may change the calls
  if (state == LINECALLSTATE_IDLE) Forget(call.id);
  if (g_listener) g_listener(copy, old);
}

// Disconnected, then idle: the phone program drops every ended call.
void End(uint32_t id, uint32_t mode) {
  // A call that is already disconnected goes straight to idle, without a second disconnected
  // message. The second lookup is needed because the listener, run by the first SetState, may have
  // ended the call itself.
  Call* call = Live(id);
  if (!call) return;
  if (call->state != LINECALLSTATE_DISCONNECTED) SetState(*call, LINECALLSTATE_DISCONNECTED, mode);
  if ((call = Live(id))) SetState(*call, LINECALLSTATE_IDLE);
}

// At a device time, unless the call has moved on from `from` meanwhile.
void Later(uint64_t ms, uint32_t id, uint32_t from, void (*step)(uint32_t id)) {
  // Captures the id, not a pointer, because the call may move or go before the timer fires. For
  // example, a call answered 200 ms after dialling is connected when the 300 ms step runs, so that
  // step does nothing.
  server::At(Now() + ms, [id, from, step] {
    Call* call = Live(id);
    if (call && call->state == from) step(id);
  });
}

// Keeps at most one voice call connected: callers run it just before they dial, answer or resume
// the call with this id. The ids are gathered first because SetState runs the listener, which may
// change g_calls and would break a loop over it.
void HoldConnectedBut(uint32_t id) {
  std::vector<uint32_t> connected;
  for (const Call& c : g_calls)
    if (c.id != id && c.voice() && c.state == LINECALLSTATE_CONNECTED) connected.push_back(c.id);
  for (uint32_t other : connected)
    if (Call* c = Live(other)) SetState(*c, LINECALLSTATE_ONHOLD);
}

size_t VoiceCalls() {
  return size_t(
      std::count_if(g_calls.begin(), g_calls.end(), [](const Call& c) { return c.voice(); }));
}

void TraceOp(const char* op, const Call& call, uint32_t pid) {
  trace::Write("call-op", trace::Json()
                              .Str("op", op)
                              .Num("id", call.id)
                              .WStr("number", call.number)
                              .Str("by", ProgramName(pid)));
}

// Only fills in a record. The caller must add it to g_calls and then give it its first state
// through SetState on the stored element, not on this copy.
Call NewCall(bool incoming, const std::u16string& number, uint32_t media) {
  Call c;
  c.id = g_next_call++;
  c.incoming = incoming;
  c.number = number;
  c.media = media;
  c.started_ms = Now();
  c.started_filetime = FileTimeNow();
  return c;
}

void StartRinging(uint32_t id) {
  if (Call* c = Live(id)) SetState(*c, LINECALLSTATE_RINGBACK);
}

void StartProceeding(uint32_t id) {
  Call* c = Live(id);
  if (!c) return;
  SetState(*c, LINECALLSTATE_PROCEEDING);
  // Waits 800 - 300 = 500 ms more, so ringback begins 800 ms after dialling. From there the call
  // stays in ringback until it is answered or ended.
  Later(kRingbackMs - kProceedingMs, id, LINECALLSTATE_PROCEEDING, StartRinging);
}

// Serves both directions: the timer of a dialled data call and the last step of an incoming one.
void ModemAnswers(uint32_t id) {
  if (Call* c = Live(id)) SetState(*c, LINECALLSTATE_CONNECTED);
}

void BusyToneOver(uint32_t id) { End(id, LINEDISCONNECTMODE_BUSY); }

// The call placed by a program's line (0: the phone program).
uint32_t Place(const std::u16string& number, uint32_t media, uint32_t line, uint32_t pid,
               long* error) {
  // The comma operator stores the error first and then yields 0, the "no call" id, as the return
  // value.
  if (!HasTelephony()) return *error = LINEERR_NODRIVER, 0;
  if (number.empty() || number.size() > kMaxNumber) return *error = LINEERR_INVALPARAM, 0;
  bool voice = (media & LINEMEDIAMODE_DATAMODEM) == 0;
  // Checked before the new call is added, so a second voice call passes and a third is refused.
  if (voice && VoiceCalls() >= kMaxVoiceCalls) return *error = LINEERR_RESOURCEUNAVAIL, 0;
  // Reduces the media to a single mode, so a mix of voice bits is stored as interactive voice.
  Call c = NewCall(false, number, voice ? LINEMEDIAMODE_INTERACTIVEVOICE : LINEMEDIAMODE_DATAMODEM);
  c.made_on_line = line;
  // The phone program, pid 0, is not put in the set. Its ownership is implied, and OnCallInfo adds
  // it as one more owner.
  if (pid) c.owners.insert(pid);
  g_calls.push_back(c);
  trace::Write("dial", trace::Json()
                           .Num("id", c.id)
                           .WStr("number", number)
                           .Str("media", voice ? "voice" : "data")
                           .Str("by", ProgramName(pid)));
  if (voice) HoldConnectedBut(c.id);
  // `c` is a local copy, and holding the other calls has run the listener, so the stored call is
  // looked up afresh before its state is set.
  Call* placed = Live(c.id);
  SetState(*placed, LINECALLSTATE_DIALING);
  // A voice call passes through proceeding and ringback and then waits for RemoteAnswer. A data
  // call goes from dialling straight to connected after one second.
  if (voice)
    Later(kProceedingMs, c.id, LINECALLSTATE_DIALING, StartProceeding);
  else
    Later(kModemAnswerMs, c.id, LINECALLSTATE_DIALING, ModemAnswers);
  *error = 0;
  return c.id;
}

// ---- line requests

Line* FindLine(uint32_t handle, uint32_t pid) {
  // Another program's handle is treated just like one that does not exist.
  auto it = g_lines.find(handle);
  return it == g_lines.end() || it->second.pid != pid ? nullptr : &it->second;
}

bool OwnApp(uint32_t app, uint32_t pid) {
  auto it = g_apps.find(app);
  return it != g_apps.end() && it->second.pid == pid;
}

ipc::LineInitialize::Reply OnInitialize(server::Client& from, const ipc::LineInitialize::Args&) {
  if (!HasTelephony()) return {.result = LINEERR_NODRIVER};
  uint32_t app = g_next_handle++;
  g_apps[app] = App{from.process_id};
  return {.result = 0, .app = app, .devices = uint32_t(std::size(kLineDevices))};
}

void CloseLinesOf(uint32_t app) {
  // Closes the lines but leaves the calls running. A program that shuts its app down still counts
  // as an owner of its calls, because ownership is kept by process id.
  std::erase_if(g_lines, [&](const auto& entry) { return entry.second.app == app; });
}

ipc::LineShutdown::Reply OnShutdown(server::Client& from, const ipc::LineShutdown::Args& in) {
  if (!OwnApp(in.app, from.process_id)) return {.result = LINEERR_INVALAPPHANDLE};
  CloseLinesOf(in.app);
  g_apps.erase(in.app);
  return {.result = 0};
}

ipc::LineDevCaps::Reply OnDevCaps(server::Client& from, const ipc::LineDevCaps::Args& in) {
  if (!OwnApp(in.app, from.process_id)) return {.result = LINEERR_INVALAPPHANDLE};
  if (in.device >= std::size(kLineDevices)) return {.result = LINEERR_BADDEVICEID};
  if (in.version < TAPI_LOWEST_VERSION || in.version > TAPI_CURRENT_VERSION)
    return {.result = LINEERR_INCOMPATIBLEAPIVERSION};
  const LineDevice& d = kLineDevices[in.device];
  return {.result = 0, .caps = {d.name, 0x1000 + in.device, d.media_modes, d.bearer_modes, 1}};
}

bool ValidPrivileges(uint32_t privileges) {
  // LINECALLPRIVILEGE_NONE is a bit of its own and must stand alone. Monitor, owner or both
  // together pass; 0 is refused, and so is none combined with monitor.
  if (privileges == LINECALLPRIVILEGE_NONE) return true;
  return privileges && (privileges & ~(LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER)) == 0;
}

ipc::LineOpen::Reply OnOpen(server::Client& from, const ipc::LineOpen::Args& in) {
  if (!OwnApp(in.app, from.process_id)) return {.result = LINEERR_INVALAPPHANDLE};
  if (in.device >= std::size(kLineDevices)) return {.result = LINEERR_BADDEVICEID};
  if (in.version < TAPI_LOWEST_VERSION || in.version > TAPI_CURRENT_VERSION)
    return {.result = LINEERR_INCOMPATIBLEAPIVERSION};
  if (!ValidPrivileges(in.privileges)) return {.result = LINEERR_INVALPRIVSELECT};
  bool owner = (in.privileges & LINECALLPRIVILEGE_OWNER) != 0;
  // The media modes matter to owners alone, so a monitor's are not checked. An owner must name at
  // least one mode and none that the device lacks: interactive voice on the packet-data line is
  // refused.
  if (owner && (in.media_modes == 0 || (in.media_modes & ~kLineDevices[in.device].media_modes)))
    return {.result = LINEERR_INVALMEDIAMODE};
  uint32_t handle = g_next_handle++;
  // The new line has been told of no calls, and opening it sends no events for those in progress.
  // The program gets them by asking for new calls.
  g_lines[handle] = Line{in.app, from.process_id, in.device, in.privileges, in.instance, {}};
  return {.result = 0, .line = handle};
}

ipc::LineClose::Reply OnClose(server::Client& from, const ipc::LineClose::Args& in) {
  if (!FindLine(in.line, from.process_id)) return {.result = LINEERR_INVALLINEHANDLE};
  g_lines.erase(in.line);
  return {.result = 0};
}

ipc::LineNewCalls::Reply OnNewCalls(server::Client& from, const ipc::LineNewCalls::Args& in) {
  Line* line = FindLine(in.line, from.process_id);
  if (!line) return {.result = LINEERR_INVALLINEHANDLE};
  ipc::LineNewCalls::Reply reply;
  // Returns every live call the line sees, not just unheard ones, and marks each as told. Later
  // state messages to this line then carry no privilege, so the program has to ask for it through
  // OnCallStatus.
  for (const Call& c : g_calls) {
    if (!Sees(*line, c, in.line)) continue;
    line->told.insert(c.id);
    reply.calls.push_back(c.id);
  }
  return reply;
}

// The call as the asking program may see it: null when it has no line that sees it.
const Call* Visible(const server::Client& from, uint32_t id) {
  // Includes recently ended calls. A call that exists but that the program has no line for is
  // answered as an invalid handle.
  const Call* call = Any(id);
  if (!call || !LineOf(from.process_id, *call)) return nullptr;
  return call;
}

ipc::LineCallStatus::Reply OnCallStatus(server::Client& from, const ipc::LineCallStatus::Args& in) {
  const Call* call = Visible(from, in.call);
  if (!call) return {.result = LINEERR_INVALCALLHANDLE};
  return {.result = 0,
          .state = call->state,
          .state_mode = call->state_mode,
          .privilege = PrivilegeOf(from.process_id, *call)};
}

ipc::LineCallInfo::Reply OnCallInfo(server::Client& from, const ipc::LineCallInfo::Args& in) {
  const Call* call = Visible(from, in.call);
  if (!call) return {.result = LINEERR_INVALCALLHANDLE};
  ipc::CallInfo info;
  info.line = LineOf(from.process_id, *call);
  info.line_device = kCallLine;
  info.media_mode = call->media;
  info.bearer_mode = call->voice() ? LINEBEARERMODE_VOICE : LINEBEARERMODE_DATA;
  info.origin = call->incoming ? LINECALLORIGIN_EXTERNAL : LINECALLORIGIN_OUTBOUND;
  info.reason = LINECALLREASON_DIRECT;
  info.states = call->states;
  // The stored number is the far end's, so it is the caller's on an incoming call and the called
  // one on an outgoing call, where the caller is reported as unavailable.
  if (call->incoming) {
    info.caller_flags = call->caller_flags;
    info.caller_number = call->number;
    info.caller_name = call->network_name;
  } else {
    info.caller_flags = LINECALLPARTYID_UNAVAIL;
    info.called_flags = LINECALLPARTYID_ADDRESS;
    info.called_number = call->number;
  }
  info.app_name = telephony::kPhoneProgramName;
  // The 1 is the phone program, so a call dialled by another program has two owners.
  info.owners = uint32_t(1 + call->owners.size());
  // Counts lines, not programs: a program with two monitoring lines adds two. Lines of owning
  // programs are left out.
  for (auto& [handle, line] : g_lines)
    if (Sees(line, *call, handle) && !call->owners.count(line.pid)) ++info.monitors;
  return {.result = 0, .info = info};
}

ipc::LineCallPrivilege::Reply OnCallPrivilege(server::Client& from,
                                              const ipc::LineCallPrivilege::Args& in) {
  // Works on live calls alone; an ended call can still be read but its ownership no longer
  // changes.
  Call* call = Live(in.call);
  if (!call || !LineOf(from.process_id, *call)) return {.result = LINEERR_INVALCALLHANDLE};
  // Ownership is shared: taking it leaves the other owners in place, and asking for monitor gives
  // up just the asking program's own.
  if (in.privilege == LINECALLPRIVILEGE_OWNER)
    call->owners.insert(from.process_id);
  else if (in.privilege == LINECALLPRIVILEGE_MONITOR)
    call->owners.erase(from.process_id);
  else
    return {.result = LINEERR_INVALCALLPRIVILEGE};
  return {.result = 0};
}

ipc::LineCallControl::Reply OnCallControl(server::Client& from,
                                          const ipc::LineCallControl::Args& in) {
  Call* call = Live(in.call);
  // Found before the operation because a drop removes the call from the live list, while the reply
  // still needs a line to go to.
  uint32_t line = call ? LineOf(from.process_id, *call) : 0;
  if (!line) return {.result = LINEERR_INVALCALLHANDLE};
  if (!call->owners.count(from.process_id)) return {.result = LINEERR_NOTOWNER};
  uint32_t pid = from.process_id;
  long result = in.op == ipc::CallOp::Answer   ? telephony::Answer(in.call, pid)
                : in.op == ipc::CallOp::Drop   ? telephony::Drop(in.call, pid)
                : in.op == ipc::CallOp::Hold   ? telephony::Hold(in.call, pid)
                : in.op == ipc::CallOp::Unhold ? telephony::Unhold(in.call, pid)
                                               : LINEERR_INVALPARAM;
  // A failure is returned directly and no LINE_REPLY follows. Success returns a positive request
  // id that the later LINE_REPLY repeats.
  if (result) return {.result = int32_t(result)};
  int32_t request = NextRequest();
  // Queued instead of sent here, since the program learns the request id only from this handler's
  // return value.
  server::Post([pid, line, request] { Reply(pid, line, request); });
  return {.result = request};
}

ipc::LineDeallocateCall::Reply OnDeallocate(server::Client& from,
                                            const ipc::LineDeallocateCall::Args& in) {
  const Call* call = Visible(from, in.call);
  if (!call) return {.result = LINEERR_INVALCALLHANDLE};
  // Gives up the program's ownership but does not hang up. An ended call has no live entry, so
  // there just the told marks below are cleared.
  if (Call* live = Live(in.call)) live->owners.erase(from.process_id);
  for (auto& [handle, line] : g_lines)
    if (line.pid == from.process_id) line.told.erase(in.call);
  return {.result = 0};
}

ipc::LineMakeCall::Reply OnMakeCall(server::Client& from, const ipc::LineMakeCall::Args& in) {
  Line* line = FindLine(in.line, from.process_id);
  if (!line) return {.result = LINEERR_INVALLINEHANDLE};
  if (line->device != kCallLine) return {.result = LINEERR_OPERATIONUNAVAIL};
  // An exact comparison: a combination of the two modes is refused, and so is automated voice,
  // although the device lists it.
  if (in.media_mode != LINEMEDIAMODE_INTERACTIVEVOICE && in.media_mode != LINEMEDIAMODE_DATAMODEM)
    return {.result = LINEERR_INVALMEDIAMODE};
  long error = 0;
  int32_t request = NextRequest();
  // Place already sends the dialling state to the lines, so that event is sent before this reply
  // carries the call id.
  uint32_t id = Place(in.number, in.media_mode, in.line, from.process_id, &error);
  if (!id) return {.result = int32_t(error)};
  server::Post([pid = from.process_id, request, line = in.line] { Reply(pid, line, request); });
  return {.result = request, .call = id};
}

// ---- the phone device

uint32_t HookSwitchMode(uint32_t device) {
  // Derived on each request from the calls and g_speaker, so nothing has to be updated when a call
  // ends. With no connected voice call, or with the call on hold, all three devices are on hook;
  // otherwise either the speaker or the handset is active, and the headset stays on hook.
  bool talking = std::any_of(g_calls.begin(), g_calls.end(), [](const Call& c) {
    return c.voice() && c.state == LINECALLSTATE_CONNECTED;
  });
  bool on = talking && (device == PHONEHOOKSWITCHDEV_SPEAKER   ? g_speaker
                        : device == PHONEHOOKSWITCHDEV_HANDSET ? !g_speaker
                                                               : false);
  return on ? PHONEHOOKSWITCHMODE_MICSPEAKER : PHONEHOOKSWITCHMODE_ONHOOK;
}

ipc::PhoneDeviceStatus::Reply OnPhoneStatus(server::Client&, const ipc::PhoneDeviceStatus::Args&) {
  if (!HasTelephony()) return {.result = PHONEERR_NODRIVER};
  ipc::PhoneDeviceStatus::Reply reply;
  // The three lists run in parallel, in the order of g_hookswitch: handset, speaker, headset.
  for (const HookSwitch& h : g_hookswitch) {
    reply.modes.push_back(HookSwitchMode(h.device));
    reply.volumes.push_back(h.volume);
    reply.gains.push_back(h.gain);
  }
  return reply;
}

ipc::PhoneDeviceLevel::Reply OnPhoneLevel(server::Client& from,
                                          const ipc::PhoneDeviceLevel::Args& in) {
  if (!HasTelephony()) return {.result = PHONEERR_NODRIVER};
  for (HookSwitch& h : g_hookswitch) {
    if (h.device != in.hookswitch) continue;
    // A reference to the chosen field, so that one path serves reading and setting, for volume and
    // gain alike.
    uint32_t& level = in.gain ? h.gain : h.volume;
    if (in.set) {
      if (in.value > 0xFFFF) return {.result = PHONEERR_INVALPARAM};
      level = in.value;
      trace::Write("phone-level", trace::Json()
                                      .Num("device", h.device)
                                      .Str("kind", in.gain ? "gain" : "volume")
                                      .Num("value", level)
                                      .Str("by", ProgramName(from.process_id)));
    }
    return {.result = 0, .value = level};
  }
  // Reached when the request names no single known device; a mask of two devices matches none.
  return {.result = PHONEERR_INVALHOOKSWITCHDEV};
}

// ---- tones, SIM, emergency numbers

ipc::AudioTone::Reply OnTone(server::Client& from, const ipc::AudioTone::Args& in) {
  // Builds a JSON array by hand: 697 and 1209 become [697,1209], and no tones give []. A length
  // above 1 means a number is already there and a comma is due.
  std::string hertz = "[";
  for (uint32_t h : in.hertz) hertz += (hertz.size() > 1 ? "," : "") + std::to_string(h);
  trace::Write("tone", trace::Json()
                           .Raw("hz", hertz + "]")
                           .Num("ms", in.ms)
                           .Num("volume", in.volume)
                           .Str("by", ProgramName(from.process_id)));
  return {};
}

ipc::SimStatus::Reply OnSimStatus(server::Client&, const ipc::SimStatus::Args&) {
  if (!HasSim()) return {.result = SIM_E_NOSIM};
  return {.result = 0, .used = pim::SimEntriesUsed(), .total = pim::kSimEntries};
}

ipc::SimRead::Reply OnSimRead(server::Client&, const ipc::SimRead::Args& in) {
  if (!HasSim()) return {.result = SIM_E_NOSIM};
  // Entry numbers are 1-based, which leaves 0 free to mean "choose one" in OnSimAdd.
  if (in.index < 1 || in.index > pim::kSimEntries) return {.result = SIM_E_INVALIDINDEX};
  std::optional<pim::SimEntry> entry = pim::FindSimEntry(in.index);
  if (!entry) return {.result = SIM_E_NOTFOUND};
  return {.result = 0, .number = entry->number, .name = entry->name};
}

ipc::SimWatch::Reply OnSimWatch(server::Client& from, const ipc::SimWatch::Args& in) {
  if (in.on)
    g_sim_watchers.insert(from.process_id);
  else
    g_sim_watchers.erase(from.process_id);
  return {};
}

ipc::SimAdd::Reply OnSimAdd(server::Client&, const ipc::SimAdd::Args& in) {
  if (!HasSim()) return {.error = ERROR_NOT_READY};
  if (in.number.empty() || in.number.size() > kMaxSimNumber || in.name.size() > kMaxSimName)
    return {.error = ERROR_INVALID_PARAMETER};
  // Index 0 asks for the first free entry. If the result is still 0, the phone book is full.
  uint32_t index = in.index ? in.index : pim::FirstFreeSimEntry();
  if (index == 0) return {.error = ERROR_DISK_FULL};
  if (!pim::StoreSimEntry(index, in.number, in.name)) return {.error = ERROR_INVALID_PARAMETER};
  trace::Write("sim",
               trace::Json().Num("entry", index).WStr("number", in.number).WStr("name", in.name));
  // The adding program is told too if it watches.
  for (uint32_t pid : g_sim_watchers)
    server::SendEventTo<ipc::SimChanged>(pid, {SIM_NOTIFY_PBE_STORED, index});
  return {.index = index};
}

ipc::EmergencyNumbers::Reply OnEmergencyNumbers(server::Client&,
                                                const ipc::EmergencyNumbers::Args&) {
  ipc::EmergencyNumbers::Reply reply;
  const profile::Profile& p = telephony::BootProfile();
  // A list in the profile replaces both default numbers instead of adding to them.
  std::vector<std::string> listed =
      p.Has("emergency") ? p.List("emergency") : std::vector<std::string>{"112", "911"};
  // Widens byte by byte, which is correct for the ASCII digits of such numbers.
  for (const std::string& n : listed) reply.numbers.push_back(std::u16string(n.begin(), n.end()));
  return reply;
}

// Clears what the process held: lines, apps, call ownership and SIM watching. Its calls are not
// ended; the phone program still owns them.
void OnProgramGone(server::Client& c) {
  std::erase_if(g_lines, [&](const auto& entry) { return entry.second.pid == c.process_id; });
  std::erase_if(g_apps, [&](const auto& entry) { return entry.second.pid == c.process_id; });
  for (Call& call : g_calls) call.owners.erase(c.process_id);
  g_sim_watchers.erase(c.process_id);
}

}  // namespace

void InitTelephony() {
  server::Handle<ipc::LineInitialize>(OnInitialize);
  server::Handle<ipc::LineShutdown>(OnShutdown);
  server::Handle<ipc::LineDevCaps>(OnDevCaps);
  server::Handle<ipc::LineOpen>(OnOpen);
  server::Handle<ipc::LineClose>(OnClose);
  server::Handle<ipc::LineNewCalls>(OnNewCalls);
  server::Handle<ipc::LineCallStatus>(OnCallStatus);
  server::Handle<ipc::LineCallInfo>(OnCallInfo);
  server::Handle<ipc::LineCallPrivilege>(OnCallPrivilege);
  server::Handle<ipc::LineCallControl>(OnCallControl);
  server::Handle<ipc::LineDeallocateCall>(OnDeallocate);
  server::Handle<ipc::LineMakeCall>(OnMakeCall);
  server::Handle<ipc::PhoneDeviceStatus>(OnPhoneStatus);
  server::Handle<ipc::PhoneDeviceLevel>(OnPhoneLevel);
  server::Handle<ipc::AudioTone>(OnTone);
  server::Handle<ipc::SimStatus>(OnSimStatus);
  server::Handle<ipc::SimRead>(OnSimRead);
  server::Handle<ipc::SimWatch>(OnSimWatch);
  server::Handle<ipc::SimAdd>(OnSimAdd);
  server::Handle<ipc::EmergencyNumbers>(OnEmergencyNumbers);
  server::OnDisconnect(OnProgramGone);
}

}  // namespace families

namespace telephony {

// Read on first use and kept for the life of the process, so later edits to the profile file have
// no effect until phoned starts again.
const profile::Profile& BootProfile() {
  static const profile::Profile booted = [] {
    std::string text;
    profile::Read(device::Get().profile, &text);
    return profile::Profile(text);
  }();
  return booted;
}

// `missing` is the answer when the profile does not have the key; a key set to false still gives
// false.
bool ProfileFlag(const char* key, bool missing) {
  return BootProfile().Has(key) ? BootProfile().Flag(key) : missing;
}

using families::Live;
using families::SetState;

// Refers to the live list itself, so a caller that drops or otherwise changes calls while walking
// it must collect the ids first.
const std::vector<Call>& Calls() { return families::g_calls; }
const Call* Find(uint32_t id) { return Live(id); }

// `states` is a mask of LINECALLSTATE bits; the oldest live call in one of those states is
// returned.
const Call* FindIn(uint32_t states) {
  for (const Call& c : families::g_calls)
    if (c.state & states) return &c;
  return nullptr;
}

// There is one listener: a second registration replaces the first.
void OnChange(ChangeListener listener) { families::g_listener = listener; }

// Returns 0 when the call is refused. Unlike Place it accepts an empty number, as a caller may
// withhold it.
uint32_t Incoming(const std::u16string& number, const std::u16string& name, uint32_t caller_flags,
                  uint32_t media) {
  if (!families::HasTelephony() || number.size() > families::kMaxNumber) return 0;
  bool voice = (media & LINEMEDIAMODE_DATAMODEM) == 0;
  if (voice && families::VoiceCalls() >= families::kMaxVoiceCalls) return 0;
  Call c = families::NewCall(true, number, media);
  c.network_name = name;
  c.caller_flags = caller_flags;
  families::g_calls.push_back(c);
  SetState(*Live(c.id), LINECALLSTATE_OFFERING);
  // The state message must come first: a line gets its privilege only if the first message it
  // hears about the call is LINE_CALLSTATE. The call is looked up again because the listener may
  // already have dropped it.
  if (Call* call = Live(c.id))
    families::TellLines(*call, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID, 0);
  if (!voice)
    families::Later(families::kModemAnswerMs, c.id, LINECALLSTATE_OFFERING, [](uint32_t id) {
      // Passes through accepted, as Answer does. ModemAnswers then looks the call up again, so one
      // ended by the listener in between is left alone.
      if (Call* call = Live(id)) SetState(*call, LINECALLSTATE_ACCEPTED);
      families::ModemAnswers(id);
    });
  return c.id;
}

bool RemoteAnswer(uint32_t id) {
  Call* call = Live(id);
  constexpr uint32_t kWaiting =
      LINECALLSTATE_DIALING | LINECALLSTATE_PROCEEDING | LINECALLSTATE_RINGBACK;
  // Applies to outgoing calls still waiting for the far end; one that is busy, held or already
  // connected is refused.
  if (!call || call->incoming || !(call->state & kWaiting)) return false;
  SetState(*call, LINECALLSTATE_CONNECTED);
  return true;
}

bool RemoteHangup(uint32_t id, bool busy) {
  Call* call = Live(id);
  if (!call || call->state == LINECALLSTATE_DISCONNECTED) return false;
  if (busy) {
    // Busy makes sense only for an outgoing call that has not been answered.
    if (call->incoming || call->state == LINECALLSTATE_CONNECTED ||
        call->state == LINECALLSTATE_ONHOLD)
      return false;
    SetState(*call, LINECALLSTATE_BUSY, LINEDISCONNECTMODE_BUSY);
    // The call stays live, and counts towards the voice limit, for the 3 seconds of busy tone. If
    // it is dropped sooner, the timer finds nothing to end.
    families::Later(families::kBusyToneMs, id, LINECALLSTATE_BUSY, families::BusyToneOver);
    return true;
  }
  families::End(id, LINEDISCONNECTMODE_NORMAL);
  return true;
}

long Answer(uint32_t id, uint32_t by) {
  Call* call = Live(id);
  if (!call) return LINEERR_INVALCALLHANDLE;
  if (call->state != LINECALLSTATE_OFFERING && call->state != LINECALLSTATE_ACCEPTED)
    return LINEERR_INVALCALLSTATE;
  families::TraceOp("answer", *call, by);
  // The other call is held before this one connects, so two voice calls are not connected at once.
  // A data call leaves voice calls alone.
  if (call->voice()) families::HoldConnectedBut(id);
  // Adds the accepted step for a call still offering, so programs see offering, accepted,
  // connected in order. Each step looks the call up again because the listener runs in between.
  if ((call = Live(id)) && call->state == LINECALLSTATE_OFFERING)
    SetState(*call, LINECALLSTATE_ACCEPTED);
  if ((call = Live(id))) SetState(*call, LINECALLSTATE_CONNECTED);
  return 0;
}

long Drop(uint32_t id, uint32_t by) {
  Call* call = Live(id);
  if (!call) return LINEERR_INVALCALLHANDLE;
  families::TraceOp("drop", *call, by);
  // Worked out before End changes the state: hanging up on an unanswered incoming call is reported
  // as a rejection.
  bool rejected = call->state == LINECALLSTATE_OFFERING || call->state == LINECALLSTATE_ACCEPTED;
  families::End(id, rejected ? LINEDISCONNECTMODE_REJECT : LINEDISCONNECTMODE_NORMAL);
  return 0;
}

long Hold(uint32_t id, uint32_t by) {
  Call* call = Live(id);
  if (!call) return LINEERR_INVALCALLHANDLE;
  if (call->state != LINECALLSTATE_CONNECTED || !call->voice()) return LINEERR_INVALCALLSTATE;
  families::TraceOp("hold", *call, by);
  SetState(*call, LINECALLSTATE_ONHOLD);
  return 0;
}

long Unhold(uint32_t id, uint32_t by) {
  Call* call = Live(id);
  if (!call) return LINEERR_INVALCALLHANDLE;
  if (call->state != LINECALLSTATE_ONHOLD) return LINEERR_INVALCALLSTATE;
  families::TraceOp("unhold", *call, by);
  // Swaps calls: with A held and B connected, resuming A first puts B on hold and then connects A.
  families::HoldConnectedBut(id);
  if ((call = Live(id))) SetState(*call, LINECALLSTATE_CONNECTED);
  return 0;
}

uint32_t Dial(const std::u16string& number, uint32_t media, long* error) {
  return families::Place(number, media, 0, 0, error);
}

void SetSpeaker(bool on) {
  // Sends no event to programs; they see the change when they next ask for the phone's status.
  families::g_speaker = on;
  trace::Write("speaker", trace::Json().Bool("on", on));
}

}  // namespace telephony
