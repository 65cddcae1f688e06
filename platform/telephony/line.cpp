// The line devices as a program sees them: its line apps, each with a hidden window on the thread
// that made it, where the callback runs when phoned's LineEvent arrives; the rest are requests.
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "platform/ipc/client.h"
#include "platform/kernel/threads.h"
#include "platform/telephony/tapi.h"
#include "platform/telephony/var_struct.h"
#include "platform/window/window.h"

namespace {

constexpr WCHAR kHiddenClass[] = u"LineAppWindow";
// Posted with the app handle in wparam. The event itself waits in the app's queue, because its six
// values do not fit in a message's two parameters.
constexpr UINT kRunCallback = WM_USER + 1;

struct Pending {
  DWORD device, message;
  DWORD_PTR instance, param1, param2, param3;
};

// What one successful lineInitializeEx leaves behind. `pending` holds events in order of arrival
// until the window's thread takes them, one for each kRunCallback posted.
struct LineApp {
  LINECALLBACK callback = nullptr;
  HWND window = nullptr;
  DWORD devices = 0;
  std::deque<Pending> pending;
};

// Guards Apps() and the queues in it, which the reader thread shares with the program's threads.
// It is held neither during a request to phoned nor while a callback runs.
std::mutex g_lock;
std::map<HLINEAPP, LineApp>& Apps() {
  static auto* apps = new std::map<HLINEAPP, LineApp>;  // the reader thread may outlive statics
  return *apps;
}

// On the reader thread: the callback runs on the app's own thread.
void OnLineEvent(const ipc::LineEvent::Args& e) {
  // The event is queued before the message is posted, so the window procedure finds it when the
  // message arrives. An event for an app that is not in the map, as after lineShutdown, is
  // dropped.
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Apps().find(e.app);
  if (it == Apps().end()) return;
  it->second.pending.push_back(Pending{e.device, e.message, DWORD_PTR(e.instance),
                                       DWORD_PTR(e.param1), DWORD_PTR(e.param2),
                                       DWORD_PTR(e.param3)});
  PostMessage(it->second.window, kRunCallback, WPARAM(e.app), 0);
}

// Runs on the thread that called lineInitializeEx, so callbacks come only while that thread
// dispatches messages. Each kRunCallback takes the oldest event of its app.
LRESULT HiddenWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunCallback) return DefWindowProc(hwnd, message, wparam, lparam);
  Pending p;
  LINECALLBACK callback;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Apps().find(HLINEAPP(wparam));
    // The app may have been shut down between the post and this point; its queue went with it.
    if (it == Apps().end() || it->second.pending.empty()) return 0;
    p = it->second.pending.front();
    it->second.pending.pop_front();
    callback = it->second.callback;
  }
  // Called after the lock is released: std::mutex is not recursive, and a callback that calls
  // lineOpen or lineShutdown takes g_lock again.
  callback(p.device, p.message, p.instance, p.param1, p.param2, p.param3);
  return 0;
}

// The static initialiser runs once in the process, at the first call: it installs the event
// handler and registers the window class. Its outcome is kept, so after a failed registration
// later calls return null too. The window belongs to the calling thread.
HWND MakeHiddenWindow() {
  static const bool registered = [] {
    ipc::SetEventHandler<ipc::LineEvent>(OnLineEvent);
    WNDCLASS wc{};
    wc.lpfnWndProc = HiddenWindowProc;
    wc.lpszClassName = kHiddenClass;
    return RegisterClass(&wc) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowEx(0, kHiddenClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                        nullptr);
}

// Looks the app up under the lock, so it must not be called with g_lock held. `devices` receives
// the count phoned gave at lineInitializeEx and stays untouched for an unknown app. Device ids run
// from 0 to count - 1: with a count of 1 only id 0 passes the callers' checks.
bool KnownApp(HLINEAPP app, DWORD* devices = nullptr) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Apps().find(app);
  if (it == Apps().end()) return false;
  if (devices) *devices = it->second.devices;
  return true;
}

// A request's TAPI result; not reaching phoned is the driver's failure.
template <class R>
LONG Result(const typename R::Reply& reply) {
  // When phoned was reached its result passes through unchanged: 0, a negative LINEERR_ value or,
  // as lineMakeCall expects, a positive one.
  return reply.error ? LINEERR_OPERATIONFAILED : reply.result;
}

// `first` means that no character has been kept so far, not that c opens the text; a plus sign is
// accepted only then.
bool Dialable(WCHAR c, bool first) {
  return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u',' || (first && c == u'+') ||
         c == u'p' || c == u'P' || c == u'w' || c == u'W';
}

}  // namespace

// Checks the arguments, registers with phoned, makes the window, then enters the app in the map.
// `app` and `devices` are written only on success, while `api_version` may already have been
// lowered when a later step fails.
LONG lineInitializeEx(HLINEAPP* app, HINSTANCE, LINECALLBACK callback, LPCWSTR, LPDWORD devices,
                      LPDWORD api_version, LINEINITIALIZEEXPARAMS* params) {
  if (!app || !devices || !api_version) return LINEERR_INVALPOINTER;
  if (params && params->dwTotalSize < sizeof(LINEINITIALIZEEXPARAMS))
    return LINEERR_STRUCTURETOOSMALL;
  // Without `params` the hidden window is taken as the choice. Other ways of hearing events are
  // refused, since OnLineEvent can only post to a window.
  if (params && params->dwOptions != LINEINITIALIZEEXOPTION_USEHIDDENWINDOW)
    return LINEERR_OPERATIONUNAVAIL;
  if (!callback) return LINEERR_INVALPOINTER;
  if (*api_version < TAPI_LOWEST_VERSION) return LINEERR_INCOMPATIBLEAPIVERSION;
  // A program newer than this interface is not refused; it reads back the lower version that it
  // gets.
  if (*api_version > TAPI_CURRENT_VERSION) *api_version = TAPI_CURRENT_VERSION;
  if (params) params->dwNeededSize = params->dwUsedSize = sizeof(LINEINITIALIZEEXPARAMS);
  auto reply = ipc::Call<ipc::LineInitialize>();
  if (LONG result = Result<ipc::LineInitialize>(reply)) return result;
  HWND window = MakeHiddenWindow();
  if (!window) {
    // phoned has registered the app by now, so that is undone before the failure is reported.
    ipc::Call<ipc::LineShutdown>({reply.app});
    return LINEERR_NOMEM;
  }
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Apps()[reply.app] = LineApp{callback, window, reply.devices, {}};
  }
  *app = reply.app;
  *devices = reply.devices;
  return 0;
}

// The map entry goes first, so events that arrive from here on find no app, and those still queued
// are discarded. The window is destroyed outside the lock; by the Win32 rule only the thread that
// made a window can destroy it, so this call belongs on the thread of lineInitializeEx. A second
// shutdown of the same app gives LINEERR_INVALAPPHANDLE.
LONG lineShutdown(HLINEAPP app) {
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Apps().find(app);
    if (it == Apps().end()) return LINEERR_INVALAPPHANDLE;
    window = it->second.window;
    Apps().erase(it);
  }
  DestroyWindow(window);
  return Result<ipc::LineShutdown>(ipc::Call<ipc::LineShutdown>({app}));
}

LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low_version, DWORD high_version,
                             LPDWORD version, LINEEXTENSIONID* extension) {
  DWORD devices = 0;
  if (!KnownApp(app, &devices)) return LINEERR_INVALAPPHANDLE;
  if (!version || !extension) return LINEERR_INVALPOINTER;
  if (device >= devices) return LINEERR_BADDEVICEID;
  // The caller's range must overlap the supported one, and the answer is the highest version in
  // both. If 1 to 5 were supported, a request for 3 to 9 would give 5, and one for 2 to 4 would
  // give 4.
  if (high_version < TAPI_LOWEST_VERSION || low_version > TAPI_CURRENT_VERSION ||
      low_version > high_version)
    return LINEERR_INCOMPATIBLEAPIVERSION;
  *version = high_version < TAPI_CURRENT_VERSION ? high_version : TAPI_CURRENT_VERSION;
  *extension = LINEEXTENSIONID{};
  return 0;
}

// The app is checked here, while `device` and `version` go to phoned as given and its result
// decides.
LONG lineGetDevCaps(HLINEAPP app, DWORD device, DWORD version, DWORD, LINEDEVCAPS* caps) {
  if (!KnownApp(app)) return LINEERR_INVALAPPHANDLE;
  if (!caps) return LINEERR_INVALPOINTER;
  if (caps->dwTotalSize < sizeof(LINEDEVCAPS)) return LINEERR_STRUCTURETOOSMALL;
  auto reply = ipc::Call<ipc::LineDevCaps>({app, device, version});
  if (LONG result = Result<ipc::LineDevCaps>(reply)) return result;
  // The fixed structure takes the first sizeof(LINEDEVCAPS) bytes of the caller's buffer, and the
  // text is reached through a size and an offset. Finish comes after the last text, since it
  // reports the sizes for the whole buffer.
  var_struct::Filler fill(caps, caps->dwTotalSize, sizeof(LINEDEVCAPS));
  caps->dwPermanentLineID = reply.caps.permanent_id;
  caps->dwStringFormat = STRINGFORMAT_UNICODE;
  caps->dwAddressModes = LINEADDRESSMODE_DIALABLEADDR;
  caps->dwNumAddresses = reply.caps.addresses;
  caps->dwBearerModes = reply.caps.bearer_modes;
  caps->dwMediaModes = reply.caps.media_modes;
  fill.Text(reply.caps.name, &caps->dwLineNameSize, &caps->dwLineNameOffset);
  fill.Finish(&caps->dwNeededSize, &caps->dwUsedSize);
  return 0;
}

// `callback_instance` is not kept in this process: it goes to phoned, and the callback is given
// the instance value that each LineEvent carries.
LONG lineOpen(HLINEAPP app, DWORD device, HLINE* line, DWORD version, DWORD,
              DWORD_PTR callback_instance, DWORD privileges, DWORD media_modes,
              const LINECALLPARAMS*) {
  if (!KnownApp(app)) return LINEERR_INVALAPPHANDLE;
  if (!line) return LINEERR_INVALPOINTER;
  auto reply = ipc::Call<ipc::LineOpen>(
      {app, device, version, privileges, media_modes, uint64_t(callback_instance)});
  if (LONG result = Result<ipc::LineOpen>(reply)) return result;
  *line = reply.line;
  return 0;
}

LONG lineClose(HLINE line) { return Result<ipc::LineClose>(ipc::Call<ipc::LineClose>({line})); }

LONG lineGetNewCalls(HLINE line, DWORD, DWORD select, LINECALLLIST* calls) {
  if (!calls) return LINEERR_INVALPOINTER;
  if (calls->dwTotalSize < sizeof(LINECALLLIST)) return LINEERR_STRUCTURETOOSMALL;
  // Calls can be listed for a whole line only; selecting by address or by call is refused.
  if (select != LINECALLSELECT_LINE) return LINEERR_INVALPARAM;
  auto reply = ipc::Call<ipc::LineNewCalls>({line});
  if (LONG result = Result<ipc::LineNewCalls>(reply)) return result;
  var_struct::Filler fill(calls, calls->dwTotalSize, sizeof(LINECALLLIST));
  // The count comes from the reply, not from the room in the buffer. Three calls give a count of 3
  // and ask for 3 * sizeof(HCALL) bytes behind the fixed part.
  calls->dwCallsNumEntries = DWORD(reply.calls.size());
  fill.Bytes(reply.calls.data(), reply.calls.size() * sizeof(HCALL), &calls->dwCallsSize,
             &calls->dwCallsOffset);
  fill.Finish(&calls->dwNeededSize, &calls->dwUsedSize);
  return 0;
}

LONG lineGetCallStatus(HCALL call, LINECALLSTATUS* status) {
  if (!status) return LINEERR_INVALPOINTER;
  if (status->dwTotalSize < sizeof(LINECALLSTATUS)) return LINEERR_STRUCTURETOOSMALL;
  auto reply = ipc::Call<ipc::LineCallStatus>({call});
  if (LONG result = Result<ipc::LineCallStatus>(reply)) return result;
  // Only fixed fields are filled, so the needed and used sizes are both the structure's size and
  // no Filler is needed.
  status->dwNeededSize = status->dwUsedSize = sizeof(LINECALLSTATUS);
  status->dwCallState = reply.state;
  status->dwCallStateMode = reply.state_mode;
  status->dwCallPrivilege = reply.privilege;
  status->dwCallFeatures = 0;
  return 0;
}

LONG lineGetCallInfo(HCALL call, LINECALLINFO* info) {
  if (!info) return LINEERR_INVALPOINTER;
  if (info->dwTotalSize < sizeof(LINECALLINFO)) return LINEERR_STRUCTURETOOSMALL;
  auto reply = ipc::Call<ipc::LineCallInfo>({call});
  if (LONG result = Result<ipc::LineCallInfo>(reply)) return result;
  const ipc::CallInfo& in = reply.info;
  var_struct::Filler fill(info, info->dwTotalSize, sizeof(LINECALLINFO));
  info->hLine = in.line;
  info->dwLineDeviceID = in.line_device;
  info->dwAddressID = 0;
  info->dwBearerMode = in.bearer_mode;
  info->dwMediaMode = in.media_mode;
  // The call handle doubles as the call id, so both name the same call.
  info->dwCallID = call;
  info->dwCallStates = in.states;
  info->dwOrigin = in.origin;
  info->dwReason = in.reason;
  info->dwNumOwners = in.owners;
  info->dwNumMonitors = in.monitors;
  info->dwCallerIDFlags = in.caller_flags;
  info->dwCalledIDFlags = in.called_flags;
  fill.Text(in.caller_number, &info->dwCallerIDSize, &info->dwCallerIDOffset);
  fill.Text(in.caller_name, &info->dwCallerIDNameSize, &info->dwCallerIDNameOffset);
  fill.Text(in.called_number, &info->dwCalledIDSize, &info->dwCalledIDOffset);
  fill.Text(in.app_name, &info->dwAppNameSize, &info->dwAppNameOffset);
  fill.Finish(&info->dwNeededSize, &info->dwUsedSize);
  return 0;
}

// The value must equal one of the two privileges; a combination of them is refused before phoned
// is asked.
LONG lineSetCallPrivilege(HCALL call, DWORD privilege) {
  if (privilege != LINECALLPRIVILEGE_MONITOR && privilege != LINECALLPRIVILEGE_OWNER)
    return LINEERR_INVALCALLPRIVILEGE;
  return Result<ipc::LineCallPrivilege>(ipc::Call<ipc::LineCallPrivilege>({call, privilege}));
}

// Shared by the four calls below. The handle is not checked here, and phoned's result is returned
// as it is, so callers should test for a negative value rather than for nonzero.
static LONG Control(HCALL call, ipc::CallOp op) {
  return Result<ipc::LineCallControl>(ipc::Call<ipc::LineCallControl>({call, op}));
}

// The data and size that a program may pass to lineAnswer and lineDrop are ignored.
LONG lineAnswer(HCALL call, LPCSTR, DWORD) { return Control(call, ipc::CallOp::Answer); }
LONG lineDrop(HCALL call, LPCSTR, DWORD) { return Control(call, ipc::CallOp::Drop); }
LONG lineHold(HCALL call) { return Control(call, ipc::CallOp::Hold); }
LONG lineUnhold(HCALL call) { return Control(call, ipc::CallOp::Unhold); }

LONG lineDeallocateCall(HCALL call) {
  return Result<ipc::LineDeallocateCall>(ipc::Call<ipc::LineDeallocateCall>({call}));
}

// Works without a request to phoned: the displayable text is the address as given, and the
// dialable text is what Dialable keeps of it. No country or dialling rules are applied.
LONG lineTranslateAddress(HLINEAPP app, DWORD device, DWORD, LPCWSTR address, DWORD, DWORD,
                          LINETRANSLATEOUTPUT* output) {
  DWORD devices = 0;
  if (!KnownApp(app, &devices)) return LINEERR_INVALAPPHANDLE;
  if (device >= devices) return LINEERR_BADDEVICEID;
  if (!address || !output) return LINEERR_INVALPOINTER;
  if (output->dwTotalSize < sizeof(LINETRANSLATEOUTPUT)) return LINEERR_STRUCTURETOOSMALL;
  std::u16string displayable(address), dialable;
  // Testing dialable.empty() lets a plus sign follow dropped characters: "(+44) 20-7" becomes
  // "+44207", while in "44+20" the plus is dropped, giving "4420".
  for (WCHAR c : displayable)
    if (Dialable(c, dialable.empty())) dialable += c;
  var_struct::Filler fill(output, output->dwTotalSize, sizeof(LINETRANSLATEOUTPUT));
  fill.Text(dialable, &output->dwDialableStringSize, &output->dwDialableStringOffset);
  fill.Text(displayable, &output->dwDisplayableStringSize, &output->dwDisplayableStringOffset);
  output->dwCurrentCountry = output->dwDestCountry = 0;
  output->dwTranslateResults = 0;
  fill.Finish(&output->dwNeededSize, &output->dwUsedSize);
  return 0;
}

LONG lineMakeCall(HLINE line, HCALL* call, LPCWSTR address, DWORD, const LINECALLPARAMS* params) {
  if (!call || !address) return LINEERR_INVALPOINTER;
  // Without `params` the call is an interactive voice call with no displayable address.
  uint32_t media = LINEMEDIAMODE_INTERACTIVEVOICE, bearer = LINEBEARERMODE_VOICE;
  std::u16string displayable;
  if (params) {
    if (params->dwTotalSize < sizeof(LINECALLPARAMS)) return LINEERR_STRUCTURETOOSMALL;
    media = params->dwMediaMode;
    bearer = params->dwBearerMode;
    // Size and offset come from the caller, so dwTotalSize is passed along as the bound of the
    // structure that they must stay within.
    if (!var_struct::ReadText(params, params->dwTotalSize, params->dwDisplayableAddressSize,
                              params->dwDisplayableAddressOffset, &displayable))
      return LINEERR_INVALCALLPARAMS;
  }
  auto reply = ipc::Call<ipc::LineMakeCall>({line, address, displayable, media, bearer});
  LONG result = Result<ipc::LineMakeCall>(reply);
  // A positive result is the request's id, as TAPI's asynchronous calls return it. Only then is
  // `*call` written; with 0 or an error it keeps its old value.
  if (result > 0) *call = reply.call;
  return result;
}
