// The power family: the device's power state, the idle timer that turns the backlight and then
// the display off, the power button with unattended mode, the battery, and the notifications that
// programs' queues receive.
//
// States: "on" -> (backlight timeout) "backlightoff" -> (display timeout) "screenoff"; the power
// button moves a lit device to "unattended" while a program asks for unattended mode, else to
// "suspend"; when the last request for unattended mode ends in "unattended", the device suspends.
// Input, the power button or SetSystemPowerState(POWER_STATE_ON) bring "on" back, through
// "resuming" after a suspend.
#include "phone/phoned/power.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "phone/phoned/display.h"
#include "phone/phoned/registry.h"
#include "phone/phoned/registry_store.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/base/strings.h"
#include "platform/kernel/device_clock.h"
#include "platform/power/power.h"

namespace families {
namespace {

struct PowerState {
  const char16_t* name;
  uint32_t flags;
  bool display_on;
};

constexpr PowerState kOn{u"on", POWER_STATE_ON, true};
constexpr PowerState kBacklightOff{u"backlightoff", POWER_STATE_ON | POWER_STATE_PASSWORD, true};
constexpr PowerState kScreenOff{u"screenoff", POWER_STATE_IDLE, false};
constexpr PowerState kUnattended{u"unattended", POWER_STATE_UNATTENDED, false};
constexpr PowerState kSuspend{u"suspend", POWER_STATE_SUSPEND, false};
constexpr PowerState kResuming{u"resuming", 0, false};  // on the way from suspend to on
constexpr const PowerState* kStates[] = {&kOn, &kBacklightOff, &kScreenOff, &kUnattended,
                                         &kSuspend};

constexpr uint64_t kDefaultDisplayTimeoutMs = 60000;
// Where the device keeps its timeouts (seconds; 0 = never), on battery and on AC power.
constexpr char16_t kBacklightKey[] = u"ControlPanel\\BackLight";
constexpr char16_t kTimeoutsKey[] = u"System\\CurrentControlSet\\Control\\Power\\Timeouts";
constexpr char16_t kBatteryKey[] = u"System\\State\\Battery";

struct Battery {
  uint8_t percent = 100;
  bool ac = false;
};

const PowerState* g_state = &kOn;
uint64_t g_last_activity_ms = 0;
uint64_t g_timer_generation = 0;               // a timer armed for an older generation does nothing
std::optional<uint64_t> g_display_timeout_ms;  // `phone power timeout`, for this boot
std::optional<uint64_t> g_backlight_timeout_ms;
std::map<uint32_t, uint32_t> g_unattended;  // requests for unattended mode by program
Battery g_battery;

struct Request {
  uint32_t pid;
  uint32_t id;  // the program's own
  uint32_t flags;
};
std::vector<Request> g_requests;

uint64_t Now() { return device_clock::NowMs(); }

bool UnattendedRequested() { return !g_unattended.empty(); }

// A DWORD of the registry; nothing when it is missing or not 4 bytes.
std::optional<uint32_t> ReadDword(uint64_t hive, const std::u16string& key,
                                  const std::u16string& name) {
  uint64_t id = 0;
  bool created = false;
  regstore::Value value;
  if (regstore::OpenKey(hive, key, false, &id, &created) != 0) return std::nullopt;
  if (regstore::QueryValue(id, name, &value) != 0 || value.data.size() != 4) return std::nullopt;
  uint32_t v;
  std::memcpy(&v, value.data.data(), 4);
  return v;
}

// A timeout in ms from a value in seconds; nothing for "never" (0) or, without a default, missing.
std::optional<uint64_t> RegistryTimeout(uint64_t hive, const char16_t* key,
                                        const char16_t* battery_name, const char16_t* ac_name,
                                        std::optional<uint64_t> missing) {
  std::optional<uint32_t> seconds = ReadDword(hive, key, g_battery.ac ? ac_name : battery_name);
  if (!seconds) return missing;
  if (*seconds == 0) return std::nullopt;
  return uint64_t(*seconds) * 1000;
}

std::optional<uint64_t> DisplayTimeout() {
  if (g_display_timeout_ms) return *g_display_timeout_ms ? g_display_timeout_ms : std::nullopt;
  return RegistryTimeout(regstore::kLocalMachine, kTimeoutsKey, u"BattSuspendTimeout",
                         u"ACSuspendTimeout", kDefaultDisplayTimeoutMs);
}

std::optional<uint64_t> BacklightTimeout() {
  if (g_backlight_timeout_ms)
    return *g_backlight_timeout_ms ? g_backlight_timeout_ms : std::nullopt;
  return RegistryTimeout(regstore::kCurrentUser, kBacklightKey, u"BatteryTimeout", u"ACTimeout",
                         std::nullopt);
}

// ---- notifications

void Notify(uint32_t pbt, const std::vector<uint8_t>& message) {
  for (const Request& r : g_requests) {
    if (!(r.flags & pbt)) continue;
    server::SendEventTo<ipc::PowerNotify>(r.pid, {r.id, message});
  }
}

std::vector<uint8_t> Broadcast(uint32_t message, uint32_t flags, const void* body, size_t length) {
  std::vector<uint8_t> out(12 + length);
  uint32_t header[3] = {message, flags, uint32_t(length)};
  std::memcpy(out.data(), header, 12);
  std::memcpy(out.data() + 12, body, length);
  return out;
}

void NotifyTransition(const PowerState& s) {
  std::u16string name = s.name;
  Notify(PBT_TRANSITION, Broadcast(PBT_TRANSITION, s.flags, name.c_str(), (name.size() + 1) * 2));
}

uint8_t BatteryFlag() {
  uint8_t flag = g_battery.percent > 66   ? BATTERY_FLAG_HIGH
                 : g_battery.percent < 5  ? BATTERY_FLAG_CRITICAL
                 : g_battery.percent < 33 ? BATTERY_FLAG_LOW
                                          : 0;
  if (g_battery.ac && g_battery.percent < 100) flag |= BATTERY_FLAG_CHARGING;
  return flag;
}

void NotifyPowerInfo() {
  POWER_BROADCAST_POWER_INFO info{};
  info.dwNumLevels = 0;
  info.dwBatteryLifeTime = info.dwBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  info.dwBackupBatteryLifeTime = info.dwBackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  info.bACLineStatus = g_battery.ac ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
  info.bBatteryFlag = BatteryFlag();
  info.bBatteryLifePercent = g_battery.percent;
  info.bBackupBatteryFlag = BATTERY_FLAG_NO_BATTERY;
  info.bBackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  Notify(PBT_POWERINFOCHANGE, Broadcast(PBT_POWERINFOCHANGE, 0, &info, sizeof(info)));
}

// The battery's state value: the percent in the high word, the battery flag in the low one.
void WriteBatteryState() {
  registry::SetDword(regstore::kLocalMachine, kBatteryKey, u"Main",
                     uint32_t(g_battery.percent) << 16 | BatteryFlag());
}

// ---- transitions and the idle timer

void ArmIdleTimer();

void Enter(const PowerState& s) {
  if (g_state == &s) return;
  bool display_was_on = g_state->display_on;
  g_state = &s;
  trace::Write("power", trace::Json().WStr("state", s.name).Num("flags", s.flags));
  // Moving to on also ends a display escape's off.
  if (display_was_on != s.display_on || &s == &kOn) display::PowerManagerDisplay(s.display_on);
  NotifyTransition(s);
  ArmIdleTimer();
}

void EnterAt(uint64_t due_ms, const PowerState& next) {
  uint64_t generation = g_timer_generation;
  server::At(due_ms, [generation, &next] {
    if (generation == g_timer_generation) Enter(next);
  });
}

// From the last activity: the backlight goes off, then the display. Only a lit device times out.
void ArmIdleTimer() {
  ++g_timer_generation;
  if (!g_state->display_on) return;
  std::optional<uint64_t> display = DisplayTimeout();
  std::optional<uint64_t> backlight = BacklightTimeout();
  if (g_state == &kOn && backlight && (!display || *backlight < *display))
    EnterAt(g_last_activity_ms + *backlight, kBacklightOff);
  if (display) EnterAt(g_last_activity_ms + *display, kScreenOff);
}

void TurnOn() {
  g_last_activity_ms = Now();
  if (g_state == &kSuspend) Enter(kResuming);
  if (g_state == &kOn) {
    display::PowerManagerDisplay(true);  // ends a display escape's off
    ArmIdleTimer();
    return;
  }
  Enter(kOn);
}

void ButtonPressed() {
  trace::Write("power-button", trace::Json().Bool("unattended", UnattendedRequested()));
  if (!g_state->display_on) {
    TurnOn();
    return;
  }
  Enter(UnattendedRequested() ? kUnattended : kSuspend);
}

const PowerState* StateFor(const std::u16string& name, uint32_t flags) {
  for (const PowerState* s : kStates) {
    if (name.empty() ? s->flags == flags : _wcsicmp(name.c_str(), s->name) == 0) return s;
  }
  return nullptr;
}

// ---- requests

ipc::PowerButton::Reply OnButton(server::Client&, const ipc::PowerButton::Args&) {
  ButtonPressed();
  return {};
}

ipc::PowerTimeouts::Reply OnTimeouts(server::Client&, const ipc::PowerTimeouts::Args& in) {
  g_display_timeout_ms = in.display_ms;
  if (in.has_backlight) g_backlight_timeout_ms = in.backlight_ms;
  g_last_activity_ms = Now();
  ArmIdleTimer();
  return {};
}

ipc::PowerBattery::Reply OnBattery(server::Client&, const ipc::PowerBattery::Args& in) {
  if (in.percent > 100 || in.ac > 2) return {.error = ERROR_INVALID_PARAMETER};
  bool ac_changed = in.ac != 2 && bool(in.ac) != g_battery.ac;
  g_battery.percent = uint8_t(in.percent);
  if (in.ac != 2) g_battery.ac = in.ac;
  trace::Write("battery", trace::Json().Num("percent", in.percent).Bool("ac", g_battery.ac));
  WriteBatteryState();
  NotifyPowerInfo();
  if (ac_changed) ArmIdleTimer();  // the timeouts differ on AC power
  return {};
}

void OnIdleReset(server::Client&, const ipc::PowerIdleReset::Args&) {
  if (!g_state->display_on) return;
  g_last_activity_ms = Now();
  if (g_state == &kBacklightOff)
    Enter(kOn);
  else
    ArmIdleTimer();
}

ipc::PowerSetState::Reply OnSetState(server::Client&, const ipc::PowerSetState::Args& in) {
  const PowerState* s = StateFor(in.state, in.flags);
  if (!s) return {.error = ERROR_INVALID_PARAMETER};
  if (s == &kOn)
    TurnOn();
  else
    Enter(*s);
  return {};
}

void LeaveUnattendedMode(uint32_t pid) {
  auto it = g_unattended.find(pid);
  if (it == g_unattended.end()) return;
  if (--it->second == 0) g_unattended.erase(it);
  if (g_state == &kUnattended && !UnattendedRequested()) Enter(kSuspend);
}

ipc::PowerPolicy::Reply OnPolicy(server::Client& from, const ipc::PowerPolicy::Args& in) {
  if (in.message != PPN_UNATTENDEDMODE) return {.error = ERROR_NOT_SUPPORTED};
  if (in.data)
    ++g_unattended[from.process_id];
  else
    LeaveUnattendedMode(from.process_id);
  return {};
}

ipc::PowerStatus::Reply OnStatus(server::Client&, const ipc::PowerStatus::Args&) {
  return {.ac_line = uint8_t(g_battery.ac ? AC_LINE_ONLINE : AC_LINE_OFFLINE),
          .battery_flag = BatteryFlag(),
          .percent = g_battery.percent,
          .life_time = BATTERY_LIFE_UNKNOWN,
          .full_life_time = BATTERY_LIFE_UNKNOWN};
}

ipc::PowerNotifyStart::Reply OnNotifyStart(server::Client& from,
                                           const ipc::PowerNotifyStart::Args& in) {
  uint32_t flags = in.flags & (PBT_TRANSITION | PBT_POWERINFOCHANGE);
  if (!flags) return {.error = ERROR_INVALID_PARAMETER};
  g_requests.push_back(Request{from.process_id, in.request_id, flags});
  return {};
}

ipc::PowerNotifyStop::Reply OnNotifyStop(server::Client& from,
                                         const ipc::PowerNotifyStop::Args& in) {
  std::erase_if(g_requests, [&](const Request& r) {
    return r.pid == from.process_id && r.id == in.request_id;
  });
  return {};
}

std::string OptionalMs(const std::optional<uint64_t>& ms) {
  return ms ? std::to_string(*ms) : "null";
}

ipc::PowerState::Reply OnState(server::Client&, const ipc::PowerState::Args&) {
  trace::Json j;
  j.WStr("state", g_state->name).Num("flags", g_state->flags).Bool("display", g_state->display_on);
  j.Bool("unattended", UnattendedRequested())
      .Num("percent", g_battery.percent)
      .Bool("ac", g_battery.ac);
  j.Raw("display_timeout", OptionalMs(DisplayTimeout()))
      .Raw("backlight_timeout", OptionalMs(BacklightTimeout()));
  return {.json = "{" + j.members() + "}"};
}

void OnProgramGone(server::Client& c) {
  std::erase_if(g_requests, [&](const Request& r) { return r.pid == c.process_id; });
  if (g_unattended.erase(c.process_id) && g_state == &kUnattended && !UnattendedRequested())
    Enter(kSuspend);
}

}  // namespace

void InitPower() {
  server::Handle<ipc::PowerButton>(OnButton);
  server::Handle<ipc::PowerTimeouts>(OnTimeouts);
  server::Handle<ipc::PowerBattery>(OnBattery);
  server::Handle<ipc::PowerIdleReset>(OnIdleReset);
  server::Handle<ipc::PowerSetState>(OnSetState);
  server::Handle<ipc::PowerPolicy>(OnPolicy);
  server::Handle<ipc::PowerStatus>(OnStatus);
  server::Handle<ipc::PowerNotifyStart>(OnNotifyStart);
  server::Handle<ipc::PowerNotifyStop>(OnNotifyStop);
  server::Handle<ipc::PowerState>(OnState);
  server::OnDisconnect(OnProgramGone);
  // Once the loop runs (the registry is open by then).
  server::Post([] {
    g_last_activity_ms = Now();
    WriteBatteryState();
    ArmIdleTimer();
  });
}

}  // namespace families

namespace power {

bool UserActivity() {
  bool suspended = families::g_state == &families::kSuspend;
  families::TurnOn();
  return suspended;
}

void PowerButton() { families::ButtonPressed(); }

}  // namespace power
