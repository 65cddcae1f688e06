// The phone program: the windows that programs find and drive (the incoming-call dialog with its
// soft-key bar "menu_worker", the call window with its "MS_PHONE_CALLERIDINFO" and
// "MS_PHONE_ELAPSEDTIME" children, "MSCprog" with the call history), drawn on the panel; the
// System\State\Phone values it keeps; the call log and the missed-call count; and `phone call`,
// which acts as the network or as the phone program's user.
//
// The incoming dialog hears WM_NCACTIVATE when it comes up. With the phone skin on, the skinned
// dialog shows too: it sends itself a timer each second while the call rings and comes back to
// the front when the timer reaches it (unless a program that subclasses it keeps it), and hears
// WM_ERASEBKGND each time it shows.
#include <algorithm>
#include <map>
#include <optional>

#include "phone/phoned/contacts.h"
#include "phone/phoned/display.h"
#include "phone/phoned/pim_store.h"
#include "phone/phoned/power.h"
#include "phone/phoned/registry.h"
#include "phone/phoned/sensors.h"
#include "phone/phoned/server.h"
#include "phone/phoned/shell.h"
#include "phone/phoned/telephony.h"
#include "phone/phoned/trace.h"
#include "phone/phoned/window_device.h"
#include "phone/phoned/window_post.h"
#include "platform/kernel/device_clock.h"
#include "platform/kernel/time.h"
#include "platform/shell/draw.h"
#include "platform/telephony/call_log.h"
#include "platform/telephony/tapi.h"
#include "platform/window/input.h"
#include "platform/window/messages.h"

namespace families {
namespace {

using telephony::Call;

// The phone program's texts in the device's language (the profile's "language").
struct Language {
  const char* code;
  const char16_t* notification;  // the phone notification's name
  const char16_t* incoming_title;
  const char16_t* phone_title;
  const char16_t* incoming_call;
  const char16_t* answer;
  const char16_t* ignore;
  const char16_t* end;
  const char16_t* hold;
  const char16_t* unhold;
  const char16_t* unknown;
  const char16_t* dialing;
  const char16_t* on_hold;
  const char16_t* busy;
  const char16_t* history;
  const char16_t* missed;
};

// The texts are matched to the fields of Language by position, so a new field needs its text at
// the same place in each row. The first row is the one g_lang starts with.
constexpr Language kLanguages[] = {
    {"en", u"Phone - Incoming", u"Phone - Incoming...", u"Phone", u"Incoming call", u"Answer",
     u"Ignore", u"End", u"Hold", u"Unhold", u"Unknown", u"Dialing...", u"On hold", u"Busy",
     u"Call History", u"Missed"},
    {"de", u"Telefon - Eingehender Anruf", u"Telefon - Eingehender Anruf...", u"Telefon",
     u"Eingehender Anruf", u"Annehmen", u"Ignorieren", u"Beenden", u"Halten", u"Fortsetzen",
     u"Unbekannt", u"Wählen...", u"Gehalten", u"Besetzt", u"Anrufliste", u"Verpasst"},
    {"fr", u"Téléphone - Appel entrant", u"Téléphone - Appel entrant...", u"Téléphone",
     u"Appel entrant", u"Répondre", u"Ignorer", u"Terminer", u"Attente", u"Reprendre", u"Inconnu",
     u"Numérotation...", u"En attente", u"Occupé", u"Journal d'appels", u"Manqué"},
};

constexpr const char16_t* kStateKey = u"System\\State\\Phone";
constexpr const char16_t* kNotificationKey = u"ControlPanel\\Notifications\\Phone";
constexpr const char16_t* kSkinKey = u"Security\\Phone\\Skin";
constexpr uint32_t kStatusCallUp = 0x10000;
constexpr uint32_t kStatusHeld = 0x4000;
constexpr uint32_t kSoftKeyBarStyle = 0x20000000;  // what marks the dialog's soft-key bar
constexpr uint32_t kSoftKeyMessage = 49153;        // binds the soft keys (wParam 1) or not (0)
constexpr uint32_t kCommandAnswer = 1;
constexpr uint32_t kCommandIgnore = 2;
constexpr uint32_t kDtmfMessage = WM_APP + 3;
constexpr uint32_t kHistoryMessage = WM_APP + 26;
constexpr uint32_t kRingTimer = 1;
constexpr uint64_t kSecondMs = 1000;
constexpr uint32_t kFirstBuildOf65 = 21000;

constexpr COLORREF kBackground = RGB(24, 30, 40);
constexpr COLORREF kText = RGB(255, 255, 255);
constexpr COLORREF kSoftText = RGB(170, 185, 205);
constexpr COLORREF kBar = RGB(0, 0, 0);
constexpr COLORREF kGreen = RGB(60, 170, 80);
constexpr COLORREF kRed = RGB(200, 50, 50);

// Handles by role, 0 where no window was made: softkey depends on the OS build, skin on a registry
// value, and all of them stay 0 when the profile leaves the windows out.
struct PhoneWindows {
  uint32_t incoming = 0;
  uint32_t incoming_bar = 0;  // its soft-key bar
  uint32_t softkey = 0;       // "MS_SOFTKEY_CE_1.0" (the 6.5 shell)
  uint32_t skin = 0;          // the skinned incoming dialog (the phone skin on)
  uint32_t call = 0;
  uint32_t caller_id = 0;
  uint32_t elapsed = 0;
  uint32_t main = 0;  // "MSCprog", the call history
};

PhoneWindows g_w;
const Language* g_lang = &kLanguages[0];
// An empty match is kept too, so a number without a contact is looked up once and not at each
// repaint. A contact edited during the call does not change the name shown for it.
std::map<uint32_t, std::optional<contacts::Match>> g_matches;  // by live call
uint32_t g_ringing_for = 0;                                    // the call the incoming dialog shows
bool g_call_window_up = false;
bool g_refresh_posted = false;
// Raising a generation cancels the timer that is pending: the timer remembers the number it was
// armed with and does nothing when the two differ.
uint64_t g_ring_generation = 0;
uint64_t g_elapsed_generation = 0;
// An entry holding nullopt means the value was deleted, which is not the same as having no entry:
// the first write of a name goes through to the registry whatever it is.
std::map<std::u16string, std::optional<std::u16string>> g_written;  // state values as written

// Turns a length meant for 96 dpi into pixels of this panel, rounding down: at 192 dpi Scaled(24)
// is 24 * 192 / 96 = 48, and at 131 dpi Scaled(16) is 2096 / 96 = 21.
int Scaled(int at96) { return at96 * int(display::Dpi()) / 96; }

// ---- the calls as the phone program shows them

const std::optional<contacts::Match>& MatchOf(const Call& call) {
  // The result refers into g_matches. Adding other calls does not move it, since std::map keeps
  // its nodes in place, but it ends when OnCallChanged erases the call's entry.
  auto it = g_matches.find(call.id);
  if (it != g_matches.end()) return it->second;
  std::optional<contacts::Match> m;
  // Data calls and calls without a number skip the lookup and are remembered as having no contact.
  if (call.voice() && !call.number.empty()) m = contacts::ByNumber(call.number);
  return g_matches[call.id] = m;
}

// Blocked and out-of-area callers are treated alike. An outgoing call is not withheld, whatever
// its flags say.
bool Withheld(const Call& call) {
  return call.incoming &&
         (call.caller_flags & (LINECALLPARTYID_BLOCKED | LINECALLPARTYID_OUTOFAREA)) != 0;
}

std::u16string NameOf(const Call& call) {
  // The user's own contact name wins over the name the network sent. A call that has neither and
  // is not withheld gives an empty name, which Party takes as the sign to show the number in its
  // place.
  if (const auto& m = MatchOf(call)) return m->name;
  if (!call.network_name.empty()) return call.network_name;
  return Withheld(call) ? g_lang->unknown : u"";
}

// The states form a mask, and the first voice call in telephony's order that is in one of them is
// returned, or null. The pointer leads into telephony's own list, so take the id out before an
// action that can change that list.
const Call* VoiceCallIn(uint32_t states) {
  for (const Call& c : telephony::Calls())
    if (c.voice() && (c.state & states)) return &c;
  return nullptr;
}

constexpr uint32_t kOutgoing =
    LINECALLSTATE_DIALING | LINECALLSTATE_PROCEEDING | LINECALLSTATE_RINGBACK | LINECALLSTATE_BUSY;

const Call* Ringing() { return VoiceCallIn(LINECALLSTATE_OFFERING | LINECALLSTATE_ACCEPTED); }

// The call the call window is about: the connected one, else one being dialled, else a held one.
const Call* Current() {
  // The order matters with two calls: while one is connected and another held, the window is about
  // the connected one and PaintCall adds a line for the other.
  for (uint32_t states :
       {uint32_t(LINECALLSTATE_CONNECTED), kOutgoing, uint32_t(LINECALLSTATE_ONHOLD)})
    if (const Call* c = VoiceCallIn(states)) return c;
  return nullptr;
}

std::u16string Elapsed(const Call& call) {
  // A connected_ms of 0 means the call has not been connected, so it reads 00:00. Otherwise 125
  // seconds read 02:05 and 3725 seconds read 1:02:05.
  uint64_t seconds = call.connected_ms ? (device_clock::NowMs() - call.connected_ms) / 1000 : 0;
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%u:%02u:%02u", unsigned(seconds / 3600),
                  unsigned(seconds / 60 % 60), unsigned(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%02u:%02u", unsigned(seconds / 60), unsigned(seconds % 60));
  return std::u16string(text, text + std::strlen(text));
}

// ---- System\State\Phone

void WriteState(uint64_t hive, const std::u16string& name,
                const std::optional<std::u16string>& text) {
  // The hive is part of the cache key, so one name under two hives is tracked as two values.
  std::u16string key = (hive == regstore::kCurrentUser ? u"U:" : u"M:") + name;
  auto it = g_written.find(key);
  // The comparison is with what was last written here, not with the registry, so a refresh that
  // changes nothing causes no registry traffic.
  if (it != g_written.end() && it->second == text) return;
  g_written[key] = text;
  if (text)
    registry::SetString(hive, kStateKey, name, *text);
  else
    registry::DeleteValue(hive, kStateKey, name);
}

// A missing value counts as 0: a phone that never had a call writes nothing.
void WriteDword(const std::u16string& name, uint32_t value) {
  if (registry::GetDword(regstore::kLocalMachine, kStateKey, name).value_or(0) != value)
    registry::SetDword(regstore::kLocalMachine, kStateKey, name, value);
}

// Turns an empty text into nullopt, which makes WriteState delete the value instead of storing an
// empty string.
std::optional<std::u16string> Present(const std::u16string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

void WriteStatus() {
  const auto& calls = telephony::Calls();
  bool up = std::any_of(calls.begin(), calls.end(), [](const Call& c) { return c.voice(); });
  bool held = VoiceCallIn(LINECALLSTATE_ONHOLD) != nullptr;
  uint32_t status = registry::GetDword(regstore::kLocalMachine, kStateKey, u"Status").value_or(0);
  // Two bits are replaced and the rest of the value passes through, as it can hold bits set
  // elsewhere. With a call up and none held, 0x14001 becomes 0x1 | 0x10000 = 0x10001.
  status = (status & ~(kStatusCallUp | kStatusHeld)) | (up ? kStatusCallUp : 0) |
           (held ? kStatusHeld : 0);
  WriteDword(u"Status", status);
  // A call that still rings is not active yet: with one call connected and a second one ringing
  // the count is 1, and answering the second makes it 2 if the first is then held.
  uint32_t active = uint32_t(std::count_if(calls.begin(), calls.end(), [](const Call& c) {
    return c.voice() && !(c.state & (LINECALLSTATE_OFFERING | LINECALLSTATE_ACCEPTED));
  }));
  WriteDword(u"Active Call Count", active);
}

void WriteCallerValues() {
  const uint64_t hklm = regstore::kLocalMachine;
  const Call* ringing = Ringing();
  // A named empty match gives the reference below something to bind to when nothing rings, without
  // a copy in either case.
  const std::optional<contacts::Match> none;
  const auto& match = ringing ? MatchOf(*ringing) : none;
  // When nothing rings the three values are deleted, so a program that watches them sees the end
  // of the ringing as well as its start.
  WriteState(hklm, u"Incoming Caller Number", ringing ? Present(ringing->number) : std::nullopt);
  WriteState(hklm, u"Incoming Caller Name", ringing ? Present(NameOf(*ringing)) : std::nullopt);
  WriteState(hklm, u"Incoming Caller PropName", match ? Present(match->prop_name) : std::nullopt);
}

// The party of a call that starts: kept after it ends, until the next call.
void WriteParty(const Call& call) {
  const uint64_t hklm = regstore::kLocalMachine;
  WriteState(hklm, u"Caller Number", Present(call.number));
  WriteState(hklm, u"Caller Name", Present(NameOf(call)));
  // The contact's id is a DWORD and so goes past WriteState. It is deleted for a caller without a
  // contact; otherwise the id of the previous caller would stand beside the new number.
  if (const auto& m = MatchOf(call))
    registry::SetDword(hklm, kStateKey, u"Caller OID", m->oid);
  else
    registry::DeleteValue(hklm, kStateKey, u"Caller OID");
}

// ---- the call log

uint64_t FileTimeNow() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  FILETIME ft{};
  SystemTimeToFileTime(&now, &ft);
  // The high half is widened before the shift; shifted as a 32-bit value it would be lost.
  return uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

// Runs once the call is idle, so the present moment is its end. It relies on MatchOf, and so must
// come before the call's entry in g_matches is erased.
void LogCall(const Call& call) {
  pim::CallRecord r;
  r.start = call.started_filetime;
  r.end = FileTimeNow();
  r.flags = (call.incoming ? 0 : CALLLOG_OUTGOING) | (call.connected_ms ? CALLLOG_CONNECTED : 0);
  // A withheld call is logged without a number; PaintHistory then shows the language's word for
  // unknown if there is no name either.
  if (!Withheld(call)) r.number = call.number;
  const auto& m = MatchOf(call);
  r.name = m ? m->name : call.network_name;
  if (m) r.number_tag = m->tag;
  pim::AddCall(r);
  // Missed means incoming and not connected at any time, so a call the user chose to ignore counts
  // too.
  if (call.incoming && !call.connected_ms) {
    uint32_t missed =
        registry::GetDword(regstore::kCurrentUser, kStateKey, u"Missed Call Count").value_or(0);
    registry::SetDword(regstore::kCurrentUser, kStateKey, u"Missed Call Count", missed + 1);
  }
}

// ---- drawing

void Bar(HDC dc, const RECT& r, const std::u16string& left, COLORREF left_colour,
         const std::u16string& right, COLORREF right_colour) {
  shelldraw::Fill(dc, r, kBar);
  // The text takes six tenths of the bar's height: 24 pixels in a bar of 40.
  int text = (r.bottom - r.top) * 6 / 10;
  // The right half starts where the left one ends, so an odd width leaves no gap: 101 pixels split
  // into 50 and 51.
  RECT half_left{r.left, r.top, (r.left + r.right) / 2, r.bottom};
  RECT half_right{half_left.right, r.top, r.right, r.bottom};
  shelldraw::Text(dc, left, half_left, text, true, left_colour,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  shelldraw::Text(dc, right, half_right, text, true, right_colour,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// A caller's block: the name large, the number below, centred from `top`.
void Party(HDC dc, const RECT& area, int top, const std::u16string& name,
           const std::u16string& number) {
  RECT name_rect{area.left + Scaled(8), top, area.right - Scaled(8), top + Scaled(40)};
  // Without a name the number moves up into the large line, and the return below keeps it from
  // being drawn a second time.
  std::u16string first = name.empty() ? number : name;
  shelldraw::Text(dc, first, name_rect, Scaled(24), true, kText,
                  DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
  if (name.empty()) return;
  RECT number_rect{area.left, name_rect.bottom, area.right, name_rect.bottom + Scaled(24)};
  shelldraw::Text(dc, number, number_rect, Scaled(16), false, kSoftText,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void PaintIncoming(HDC dc, const RECT& area) {
  shelldraw::Fill(dc, area, kBackground);
  // The call can be gone by the time the dialog is painted, and g_ringing_for is 0 when none is
  // shown; the header is then drawn alone.
  const Call* call = telephony::Find(g_ringing_for);
  RECT header{area.left, area.top + Scaled(16), area.right, area.top + Scaled(40)};
  shelldraw::Text(dc, g_lang->incoming_call, header, Scaled(15), false, kSoftText,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (call) Party(dc, area, area.top + Scaled(80), NameOf(*call), call->number);
}

void PaintIncomingBar(HDC dc, const RECT& area) {
  Bar(dc, area, g_lang->answer, kGreen, g_lang->ignore, kRed);
}

// InBar tests clicks against the same strip, the lowest BarHeight pixels of the call window, so
// the two must change together.
RECT CallBarRect(const RECT& area) {
  return RECT{area.left, area.bottom - shell::BarHeight(), area.right, area.bottom};
}

std::u16string StateText(const Call& call) {
  if (call.state == LINECALLSTATE_CONNECTED) return Elapsed(call);
  if (call.state == LINECALLSTATE_ONHOLD) return g_lang->on_hold;
  if (call.state == LINECALLSTATE_BUSY) return g_lang->busy;
  // What is left of the states Current looks for is dialling, proceeding and ringback, which share
  // one text.
  return g_lang->dialing;
}

void PaintCall(HDC dc, const RECT& area) {
  shelldraw::Fill(dc, area, kBackground);
  const Call* call = Current();
  if (!call) return;
  RECT state{area.left, area.top + Scaled(16), area.right, area.top + Scaled(40)};
  shelldraw::Text(dc, StateText(*call), state, Scaled(15), false, kSoftText,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  Party(dc, area, area.top + Scaled(80), NameOf(*call), call->number);
  for (const Call& other : telephony::Calls()) {
    // The id test keeps a held call that is itself the current one from being listed a second time
    // below its own name.
    if (other.id == call->id || !other.voice() || other.state != LINECALLSTATE_ONHOLD) continue;
    RECT held{area.left, area.top + Scaled(200), area.right, area.top + Scaled(224)};
    std::u16string who = NameOf(other).empty() ? other.number : NameOf(other);
    shelldraw::Text(dc, std::u16string(g_lang->on_hold) + u": " + who, held, Scaled(13), false,
                    kSoftText, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  bool held = call->state == LINECALLSTATE_ONHOLD;
  Bar(dc, CallBarRect(area), held ? g_lang->unhold : g_lang->hold, kText, g_lang->end, kRed);
}

std::u16string LocalTimeText(uint64_t filetime) {
  // The plain conversion to DWORD keeps the low 32 bits and the shift brings down the high ones,
  // in the order of FILETIME's fields.
  FILETIME utc{DWORD(filetime), DWORD(filetime >> 32)}, local{};
  SYSTEMTIME st{};
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &st);
  char text[32];
  // Month and day, then a 24-hour time with only the minutes padded: 3/7 9:05.
  std::snprintf(text, sizeof text, "%u/%u %u:%02u", st.wMonth, st.wDay, st.wHour, st.wMinute);
  return std::u16string(text, text + std::strlen(text));
}

void PaintHistory(HDC dc, const RECT& area) {
  shelldraw::Fill(dc, area, kBackground);
  RECT title{area.left + Scaled(8), area.top + Scaled(8), area.right, area.top + Scaled(32)};
  shelldraw::Text(dc, g_lang->history, title, Scaled(16), true, kText,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  int y = title.bottom + Scaled(8), row = Scaled(22);
  for (const pim::CallRecord& r : pim::CallLog()) {
    // Stops before a row that would be cut off. At 96 dpi the rows start 40 pixels down and take
    // 22 each, so an area 240 high holds 9 of them: the ninth ends at 238.
    if (y + row > area.bottom) break;
    // The same test as in LogCall, so the red rows are the kind of call that raises the
    // missed-call count.
    bool missed = !(r.flags & (CALLLOG_OUTGOING | CALLLOG_CONNECTED));
    std::u16string who = !r.name.empty() ? r.name : !r.number.empty() ? r.number : g_lang->unknown;
    RECT line{area.left + Scaled(8), y, area.right - Scaled(8), y + row};
    shelldraw::Text(dc, who, line, Scaled(13), missed, missed ? kRed : kText,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    shelldraw::Text(dc, LocalTimeText(r.start), line, Scaled(12), false, kSoftText,
                    DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    y += row;
  }
}

void Paint() {
  shell::PaintDeviceWindow(g_w.incoming, PaintIncoming);
  // The skinned dialog shows the same picture as the plain one, drawn by the same function.
  if (g_w.skin) shell::PaintDeviceWindow(g_w.skin, PaintIncoming);
  shell::PaintDeviceWindow(g_w.incoming_bar, PaintIncomingBar);
  shell::PaintDeviceWindow(g_w.call, PaintCall);
  shell::PaintDeviceWindow(g_w.main, PaintHistory);
}

// ---- the windows follow the calls

void ArmRingTimer();
void ArmElapsedTimer();

void ShowSkin() {
  windows::RaiseDeviceWindow(g_w.skin, false);
  windows::PostFromDevice(g_w.skin, WM_ERASEBKGND, 0, 0);
}

void ShowIncoming(const Call& call) {
  // Set before anything is shown: PaintIncoming finds its call through it, and Refresh compares it
  // so that one ringing call brings the dialog up once.
  g_ringing_for = call.id;
  windows::RaiseDeviceWindow(g_w.incoming, true);
  windows::RaiseDeviceWindow(g_w.incoming_bar, false);
  windows::PostFromDevice(g_w.incoming, WM_NCACTIVATE, 1, 0);
  power::UserActivity();  // a ringing phone lights up
  // Without the skinned dialog there is no window for the ring timer's message, so the timer is
  // not started.
  if (!g_w.skin) return;
  ShowSkin();
  ArmRingTimer();
}

void HideIncoming() {
  g_ringing_for = 0;
  // Stops the pending ring timer, which would otherwise go on if another call began to ring within
  // the second.
  ++g_ring_generation;
  windows::ShowDeviceWindow(g_w.incoming, false);
  windows::ShowDeviceWindow(g_w.incoming_bar, false);
  if (g_w.skin) windows::ShowDeviceWindow(g_w.skin, false);
}

void UpdateCallWindow() {
  const Call* call = Current();
  // The window is raised when a call appears where there was none, not at each refresh, so a
  // program the user has since brought to the front is not covered again.
  if (call && !g_call_window_up) {
    g_call_window_up = true;
    windows::RaiseDeviceWindow(g_w.call, true);
    ArmElapsedTimer();
  } else if (!call && g_call_window_up) {
    g_call_window_up = false;
    windows::ShowDeviceWindow(g_w.call, false);
  }
  if (!call) return;
  // The name and the number are two lines of one text; the first line is empty when the caller has
  // no name.
  windows::SetDeviceWindowText(g_w.caller_id, NameOf(*call) + u"\r\n" + call->number);
  if (call->connected_ms) windows::SetDeviceWindowText(g_w.elapsed, Elapsed(*call));
}

void Refresh() {
  // Cleared before the work, so a call change that comes in during it can post another refresh.
  g_refresh_posted = false;
  WriteStatus();
  WriteCallerValues();
  const Call* ringing = Ringing();
  // A second call that rings after the first takes over the dialog directly, because its id
  // differs; the dialog is hidden only once nothing rings.
  if (ringing && ringing->id != g_ringing_for)
    ShowIncoming(*ringing);
  else if (!ringing && g_ringing_for)
    HideIncoming();
  UpdateCallWindow();
  Paint();
}

// Gathers call changes: however many come before the loop gets to Refresh, it runs once and reads
// the calls as they are then.
void PostRefresh() {
  if (g_refresh_posted) return;
  g_refresh_posted = true;
  server::Post(Refresh);
}

void OnCallChanged(const Call& call, uint32_t old_state) {
  // Data calls go no further: they get no log entry, window or state value.
  if (!call.voice()) return;
  sensors::CallsChanged();
  // An old state of 0 marks a call that has just come into being, so the party is written once per
  // call.
  if (old_state == 0) WriteParty(call);
  if (call.state == LINECALLSTATE_IDLE) {
    // Logged before its match is erased. The other way round, LogCall would look the contact up
    // again and leave an entry behind for a call that is over.
    LogCall(call);
    g_matches.erase(call.id);
  }
  PostRefresh();
}

void ArmRingTimer() {
  // Taking a new number makes any timer armed earlier void, so a single chain of timers runs at a
  // time.
  uint64_t generation = ++g_ring_generation;
  server::At(device_clock::NowMs() + kSecondMs, [generation] {
    if (generation != g_ring_generation || !Ringing()) return;
    // The message comes back to OnPhoneWindowMessage, which posts RingTimerReached. The next tick
    // is armed here and not there, so the ticks continue even when a program keeps this message to
    // itself.
    windows::PostFromDevice(g_w.skin, WM_TIMER, kRingTimer, 0);
    ArmRingTimer();
  });
}

void ArmElapsedTimer() {
  uint64_t generation = ++g_elapsed_generation;
  server::At(device_clock::NowMs() + kSecondMs, [generation] {
    // If a call ends and another starts within the second, the window is up again when the old
    // timer fires; the number is what stops it, and without it two chains would update the window.
    if (generation != g_elapsed_generation || !g_call_window_up) return;
    UpdateCallWindow();
    shell::PaintDeviceWindow(g_w.call, PaintCall);
    ArmElapsedTimer();
  });
}

// The ring timer got through: the skinned dialog comes back to the front while the call rings.
void RingTimerReached() {
  // This runs from the loop some time after the message, so the ringing may have ended meanwhile;
  // showing the skin then would bring back a dialog that was just hidden.
  if (Ringing() && g_ringing_for) ShowSkin();
}

// ---- what the phone program's user does

void AnswerRinging() {
  // The call is looked up when the action runs, not when the key was pressed: if the caller has
  // given up by then, nothing happens.
  if (const Call* c = Ringing()) telephony::Answer(c->id, 0);
}

void IgnoreRinging() {
  // The call has no connected_ms, so LogCall counts it as missed when it goes idle.
  if (const Call* c = Ringing()) telephony::Drop(c->id, 0);
}

void EndCurrent() {
  if (const Call* c = Current()) telephony::Drop(c->id, 0);
}

// Hold the active call (and take a held one back), or take the held call back.
bool ToggleHold() {
  const Call* connected = VoiceCallIn(LINECALLSTATE_CONNECTED);
  const Call* held = VoiceCallIn(LINECALLSTATE_ONHOLD);
  // A held call is dealt with first, even when another one is connected; Hold is reached only when
  // none is held. With neither kind of call the result is false, which OnPhoneCall reports as
  // ERROR_NOT_FOUND.
  if (held) return telephony::Unhold(held->id, 0) == 0;
  return connected && telephony::Hold(connected->id, 0) == 0;
}

void Dtmf(char16_t key) {
  // Keys count on a connected voice call alone; those pressed while a call is being dialled or is
  // held are dropped.
  const Call* c = VoiceCallIn(LINECALLSTATE_CONNECTED);
  if (!c) return;
  std::string text(1, char(key));
  trace::Write("dtmf", trace::Json().Num("id", c->id).Str("key", text));
}

bool DtmfKey(uint32_t vk, char16_t* key) {
  // The virtual key codes of the digits equal their character codes, so the value passes through
  // unchanged. For a key that is not a dialling key, the output is left as it was.
  if (vk >= '0' && vk <= '9')
    *key = char16_t(vk);
  else if (vk == VK_TSTAR)
    *key = u'*';
  else if (vk == VK_TPOUND)
    *key = u'#';
  else
    return false;
  return true;
}

void ShowHistory() {
  // The log is read while painting, so the list shown includes the calls that ended since the
  // window was last up.
  windows::RaiseDeviceWindow(g_w.main, true);
  Paint();
}

bool InBar(int64_t lparam, uint32_t hwnd, bool* left) {
  RECT place;
  bool shown;
  if (!windows::WindowPlace(hwnd, &place, &shown)) return false;
  // The position is packed as two signed 16-bit halves, and the casts keep the sign: 0x0123FFF6
  // gives x = -10 and y = 291.
  int x = int16_t(lparam & 0xFFFF), y = int16_t((lparam >> 16) & 0xFFFF);
  int height = place.bottom - place.top;
  *left = x < (place.right - place.left) / 2;
  // The incoming dialog's bar is a window of its own, so any point in it counts. The call window
  // draws its bar inside itself, so with a height of 294 and a bar of 26 only y from 268 on does.
  return hwnd != g_w.call || y >= height - shell::BarHeight();
}

// Handles what programs and the user send to the phone's windows. Actions are posted to the loop
// rather than run here, so the message is answered without waiting for calls and windows to
// change.
int64_t OnPhoneWindowMessage(uint32_t hwnd, uint32_t message, uint64_t wparam, int64_t lparam) {
  bool left = false;
  char16_t key = 0;
  if (hwnd == g_w.incoming_bar && message == WM_COMMAND) {
    if (wparam == kCommandAnswer) server::Post(AnswerRinging);
    if (wparam == kCommandIgnore) server::Post(IgnoreRinging);
    return 1;
  }
  if (hwnd == g_w.incoming_bar && message == kSoftKeyMessage) return 1;
  if (hwnd == g_w.skin && message == WM_TIMER && wparam == kRingTimer) {
    server::Post(RingTimerReached);
    return 0;
  }
  if ((hwnd == g_w.incoming || hwnd == g_w.skin) && message == WM_KEYDOWN) {
    if (wparam == VK_TTALK) server::Post(AnswerRinging);
    if (wparam == VK_TEND) server::Post(IgnoreRinging);
    return 0;
  }
  if (hwnd == g_w.call && message == WM_KEYDOWN) {
    if (wparam == VK_TEND) server::Post(EndCurrent);
    // The talk key on the call window answers a second call that rings during the first; with
    // nothing ringing it does nothing.
    if (wparam == VK_TTALK) server::Post(AnswerRinging);
    if (DtmfKey(uint32_t(wparam), &key)) server::Post([key] { Dtmf(key); });
    return 0;
  }
  if (hwnd == g_w.main && message == kDtmfMessage) {
    // Here wparam is already the character, unlike the virtual key of WM_KEYDOWN, so it does not
    // go through DtmfKey.
    server::Post([key = char16_t(wparam)] { Dtmf(key); });
    return 1;
  }
  if (hwnd == g_w.main && message == kHistoryMessage) {
    server::Post(ShowHistory);
    return 1;
  }
  if (message == WM_LBUTTONUP && (hwnd == g_w.incoming_bar || hwnd == g_w.call) &&
      InBar(lparam, hwnd, &left)) {
    // The halves match the labels that PaintIncomingBar draws: answer on the left, ignore on the
    // right.
    if (hwnd == g_w.incoming_bar) server::Post(left ? AnswerRinging : IgnoreRinging);
    if (hwnd == g_w.call && left) server::Post([] { ToggleHold(); });
    if (hwnd == g_w.call && !left) server::Post(EndCurrent);
  }
  return 0;
}

void MakeWindows() {
  RECT screen = display::ScreenRect();
  int bar = shell::BarHeight();
  // On a screen of 240 by 320 with bars of 26, the dialogs take 26 to 294 and the soft keys 294 to
  // 320, while the call window runs from 26 to 320 because it draws its own bar.
  RECT work{0, bar, screen.right, screen.bottom - bar};
  RECT bottom{0, screen.bottom - bar, screen.right, screen.bottom};
  using windows::DeviceWindowSpec;
  // The dialog is made before its bar, and the call window before its two children, because their
  // specs take its handle.
  g_w.incoming = windows::CreateDeviceWindow(
      DeviceWindowSpec{u"Dialog", g_lang->incoming_title, work, 0, false, 0, false, true});
  g_w.incoming_bar = windows::CreateDeviceWindow(DeviceWindowSpec{
      u"menu_worker", u"", bottom, g_w.incoming, false, kSoftKeyBarStyle, false, false});
  if (display::OsBuild() >= kFirstBuildOf65)
    g_w.softkey = windows::CreateDeviceWindow(
        DeviceWindowSpec{u"MS_SOFTKEY_CE_1.0", u"", bottom, 0, false, 0, false, false});
  // A missing value, or one other than 1, leaves the skin off. It is read once, when the windows
  // are made, so a later change has no effect on this run.
  if (registry::GetDword(regstore::kLocalMachine, kSkinKey, u"Enabled") == 1u)
    g_w.skin = windows::CreateDeviceWindow(
        DeviceWindowSpec{u"Dialog", u"", work, 0, false, 0, false, false});
  RECT whole{0, bar, screen.right, screen.bottom};
  g_w.call = windows::CreateDeviceWindow(
      DeviceWindowSpec{u"Dialog", g_lang->phone_title, whole, 0, false, 0, false, true});
  // The call window draws what they hold; they are there for their texts.
  RECT none{0, 0, 0, 0};
  g_w.caller_id = windows::CreateDeviceWindow(
      DeviceWindowSpec{u"MS_PHONE_CALLERIDINFO", u"", none, g_w.call, true, 0, true, false});
  g_w.elapsed = windows::CreateDeviceWindow(
      DeviceWindowSpec{u"MS_PHONE_ELAPSEDTIME", u"", none, g_w.call, true, 0, true, false});
  g_w.main = windows::CreateDeviceWindow(
      DeviceWindowSpec{u"MSCprog", g_lang->phone_title, whole, 0, false, 0, false, true});
}

std::string LanguageCode() {
  std::string code = "en";
  telephony::BootProfile().Text("language", &code);
  return code;
}

void ChooseLanguage() {
  // A code that is not in the table leaves g_lang at English. This has to happen before
  // MakeWindows and WriteBootState, which take their texts from g_lang.
  std::string code = LanguageCode();
  for (const Language& l : kLanguages)
    if (code == l.code) g_lang = &l;
}

// The values a fresh phone has; the missed calls and the notification name stay across boots.
void WriteBootState() {
  if (!registry::GetString(regstore::kCurrentUser, kNotificationKey, u"Default"))
    registry::SetString(regstore::kCurrentUser, kNotificationKey, u"Default", g_lang->notification);
  if (!registry::GetDword(regstore::kCurrentUser, kStateKey, u"Missed Call Count"))
    registry::SetDword(regstore::kCurrentUser, kStateKey, u"Missed Call Count", 0);
  // A run that ended while a call was ringing can leave these behind, and programs would take them
  // for a call that rings now.
  for (const char16_t* name :
       {u"Incoming Caller Number", u"Incoming Caller Name", u"Incoming Caller PropName"})
    registry::DeleteValue(regstore::kLocalMachine, kStateKey, name);
  // Also clears the call bits that such a run left in Status, since they are worked out afresh
  // from the present calls.
  WriteStatus();
}

// ---- `phone call` and `phone calls`

uint32_t CallerFlags(uint32_t flags, const std::u16string& name) {
  // Withheld wins when both flags are given, and in either case the name is not announced as
  // present.
  if (flags & ipc::kPhoneCallWithheld) return LINECALLPARTYID_BLOCKED;
  if (flags & ipc::kPhoneCallOutOfArea) return LINECALLPARTYID_OUTOFAREA;
  return LINECALLPARTYID_ADDRESS | (name.empty() ? 0 : LINECALLPARTYID_NAME);
}

// The call the far end means when none is named: the connected one, else one that rings, else
// one being dialled, else a held one.
const Call* RemoteTarget(uint32_t id) {
  // An id that was given is used alone: if that call is gone the request fails and does not fall
  // on another call.
  if (id) return telephony::Find(id);
  for (uint32_t states : {uint32_t(LINECALLSTATE_CONNECTED),
                          uint32_t(LINECALLSTATE_OFFERING | LINECALLSTATE_ACCEPTED), kOutgoing,
                          uint32_t(LINECALLSTATE_ONHOLD)})
    if (const Call* c = telephony::FindIn(states)) return c;
  return nullptr;
}

ipc::PhoneCall::Reply CallIn(const ipc::PhoneCall::Args& in) {
  bool withheld = in.flags & (ipc::kPhoneCallWithheld | ipc::kPhoneCallOutOfArea);
  uint32_t media =
      (in.flags & ipc::kPhoneCallData) ? LINEMEDIAMODE_DATAMODEM : LINEMEDIAMODE_INTERACTIVEVOICE;
  // The number and the name are blanked here, before telephony sees them, so no contact lookup can
  // put a name to a caller who is meant to be unknown.
  uint32_t id = telephony::Incoming(withheld ? u"" : in.number, withheld ? u"" : in.name,
                                    CallerFlags(in.flags, in.name), media);
  if (!id) return {.error = ERROR_BUSY};
  return {.call = id};
}

ipc::PhoneCall::Reply CallAnswer(const ipc::PhoneCall::Args& in) {
  // Without an id, a ringing call comes first, then one the device is dialling.
  const Call* c = in.call     ? telephony::Find(in.call)
                  : Ringing() ? Ringing()
                              : telephony::FindIn(kOutgoing);
  if (!c) return {.error = ERROR_NOT_FOUND};
  // Copied before the call is acted on, since answering can change telephony's list and with it
  // what c points to.
  uint32_t id = c->id;
  // The direction decides who answers: for an incoming call the phone's user does, for an outgoing
  // one the far end.
  bool done = c->incoming ? telephony::Answer(id, 0) == 0 : telephony::RemoteAnswer(id);
  if (!done) return {.error = ERROR_INVALID_PARAMETER};
  return {.call = id};
}

ipc::PhoneCall::Reply CallHangup(const ipc::PhoneCall::Args& in) {
  const Call* c = RemoteTarget(in.call);
  if (!c) return {.error = ERROR_NOT_FOUND};
  // Taken out first, as the call may no longer exist once the far end has hung up.
  uint32_t id = c->id;
  if (!telephony::RemoteHangup(id, (in.flags & ipc::kPhoneCallBusy) != 0))
    return {.error = ERROR_INVALID_PARAMETER};
  return {.call = id};
}

ipc::PhoneCall::Reply CallOut(const ipc::PhoneCall::Args& in) {
  long error = 0;
  uint32_t media =
      (in.flags & ipc::kPhoneCallData) ? LINEMEDIAMODE_DATAMODEM : LINEMEDIAMODE_INTERACTIVEVOICE;
  uint32_t id = telephony::Dial(in.number, media, &error);
  // An id of 0 means the dialling failed. A line with no room for another call is reported as
  // busy, any other cause as an invalid parameter.
  if (!id)
    return {.error = error == LINEERR_RESOURCEUNAVAIL ? uint32_t(ERROR_BUSY)
                                                      : uint32_t(ERROR_INVALID_PARAMETER)};
  return {.call = id};
}

ipc::PhoneCall::Reply OnPhoneCall(server::Client&, const ipc::PhoneCall::Args& in) {
  if (!telephony::ProfileFlag("telephony", true)) return {.error = ERROR_NOT_SUPPORTED};
  switch (in.op) {
    case ipc::PhoneCallOp::In:
      return CallIn(in);
    case ipc::PhoneCallOp::Answer:
      return CallAnswer(in);
    case ipc::PhoneCallOp::Hangup:
      return CallHangup(in);
    case ipc::PhoneCallOp::Out:
      return CallOut(in);
    case ipc::PhoneCallOp::Hold:
      return ToggleHold() ? ipc::PhoneCall::Reply{}
                          : ipc::PhoneCall::Reply{.error = ERROR_NOT_FOUND};
    case ipc::PhoneCallOp::Speaker:
      telephony::SetSpeaker((in.flags & ipc::kPhoneCallOn) != 0);
      return {};
  }
  // Reached when op holds a number outside the enumeration.
  return {.error = ERROR_INVALID_PARAMETER};
}

const char* StateName(uint32_t state) {
  // Compares with single states, not masks; a state that is not listed is reported as idle.
  switch (state) {
    case LINECALLSTATE_OFFERING:
      return "offering";
    case LINECALLSTATE_ACCEPTED:
      return "accepted";
    case LINECALLSTATE_DIALING:
      return "dialing";
    case LINECALLSTATE_PROCEEDING:
      return "proceeding";
    case LINECALLSTATE_RINGBACK:
      return "ringback";
    case LINECALLSTATE_BUSY:
      return "busy";
    case LINECALLSTATE_CONNECTED:
      return "connected";
    case LINECALLSTATE_ONHOLD:
      return "onhold";
    case LINECALLSTATE_DISCONNECTED:
      return "disconnected";
  }
  return "idle";
}

ipc::PhoneCalls::Reply OnPhoneCalls(server::Client&, const ipc::PhoneCalls::Args&) {
  std::string json = "[";
  for (const Call& c : telephony::Calls()) {
    trace::Json j;
    j.Num("id", c.id)
        .WStr("number", c.number)
        .WStr("name", NameOf(c))
        .Str("state", StateName(c.state));
    j.Str("media", c.voice() ? "voice" : "data")
        .Bool("incoming", c.incoming)
        .Bool("withheld", Withheld(c));
    uint64_t seconds = c.connected_ms ? (device_clock::NowMs() - c.connected_ms) / 1000 : 0;
    j.Num("seconds", int64_t(seconds));
    // The text starts as a lone bracket, so a length above 1 means an entry is already there and a
    // comma is due. No calls at all give [].
    json += (json.size() > 1 ? "," : "") + ("{" + j.members() + "}");
  }
  return {.json = json + "]"};
}

ipc::CallLogRead::Reply OnCallLogRead(server::Client&, const ipc::CallLogRead::Args&) {
  ipc::CallLogRead::Reply reply;
  for (const pim::CallRecord& r : pim::CallLog())
    reply.entries.push_back({r.start, r.end, r.flags, r.number, r.name, r.number_tag});
  return reply;
}

}  // namespace

void InitPhoneProgram() {
  // The handlers are set before the telephony check below, so on a device without telephony phone
  // call is still answered, with ERROR_NOT_SUPPORTED, and the call log can still be read.
  server::Handle<ipc::PhoneCall>(OnPhoneCall);
  server::Handle<ipc::CallLogRead>(OnCallLogRead);
  server::Handle<ipc::PhoneCalls>(OnPhoneCalls);
  ChooseLanguage();
  if (!telephony::ProfileFlag("telephony", true)) return;
  // Set even when the windows are left out, because the state values and the call log follow the
  // calls too.
  telephony::OnChange(OnCallChanged);
  // A profile can leave the phone program's windows out: the calls go on without them.
  if (telephony::ProfileFlag("phonewindows", true)) {
    MakeWindows();
    windows::OnDeviceWindowMessage(OnPhoneWindowMessage);
  }
  server::Post([] {
    WriteBootState();
    Paint();
  });
}

}  // namespace families
