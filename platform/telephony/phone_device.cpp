// The phone device: one, device 0. Its apps and handles are the program's own; the hook-switch
// devices' state, volumes and gains are phoned's. No phone messages are ever delivered.
#include <atomic>
#include <mutex>
#include <set>

#include "platform/ipc/client.h"
#include "platform/kernel/sync.h"
#include "platform/telephony/tapi.h"

namespace {

constexpr DWORD kPhoneDevices = 1;

// Guards the two sets. The counters are atomic because Level draws a request id without holding
// the lock.
std::mutex g_lock;
std::set<HPHONEAPP> g_apps;
std::set<HPHONE> g_phones;
// Apps and phones draw from the same counter, so their handles differ from each other too: an app
// given 1 and then a phone given 2. Counting starts at 1, which keeps 0 from being the first
// handle.
std::atomic<DWORD> g_next_handle{1};
std::atomic<LONG> g_next_request{1};

// Takes g_lock itself, so it must not be called with the lock held; phoneOpen therefore checks its
// app before locking.
bool Known(const std::set<DWORD>& handles, DWORD handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  return handles.count(handle) != 0;
}

bool KnownHookSwitch(DWORD device) {
  return device == PHONEHOOKSWITCHDEV_HANDSET || device == PHONEHOOKSWITCHDEV_SPEAKER ||
         device == PHONEHOOKSWITCHDEV_HEADSET;
}

// Reads or sets one level of one hook-switch device: `gain` chooses gain over volume, `set`
// chooses writing over reading. A value is checked only when setting and may be 0 to 0xFFFF. A
// failed request gives PHONEERR_NODRIVER, while phoned's own nonzero result is passed on.
LONG Level(HPHONE phone, DWORD device, bool gain, bool set, DWORD value, LPDWORD out) {
  if (!Known(g_phones, phone)) return PHONEERR_INVALPHONEHANDLE;
  if (!KnownHookSwitch(device)) return PHONEERR_INVALHOOKSWITCHDEV;
  if (set && value > 0xFFFF) return PHONEERR_INVALPARAM;
  auto reply = ipc::Call<ipc::PhoneDeviceLevel>({device, gain, set, value});
  if (reply.error) return PHONEERR_NODRIVER;
  if (reply.result) return reply.result;
  if (out) *out = reply.value;
  // A successful set returns a positive request id, as TAPI's asynchronous calls do: 1 for the
  // first, 2 for the next. Success is thus any value that is not negative. A read returns 0.
  return set ? g_next_request++ : 0;
}

}  // namespace

LONG phoneInitializeEx(HPHONEAPP* app, HINSTANCE, PHONECALLBACK, LPCWSTR, LPDWORD devices,
                       LPDWORD api_version, PHONEINITIALIZEEXPARAMS* params) {
  if (!app || !devices || !api_version) return PHONEERR_INVALPARAM;
  if (params && params->dwTotalSize < sizeof(PHONEINITIALIZEEXPARAMS)) return PHONEERR_INVALPARAM;
  if (*api_version < TAPI_LOWEST_VERSION) return PHONEERR_INVALPARAM;
  if (*api_version > TAPI_CURRENT_VERSION) *api_version = TAPI_CURRENT_VERSION;
  // Asked only to learn whether phoned answers and has the device; the levels in the reply are not
  // used. It comes before the event and the handle are made, so a failure leaves nothing behind.
  auto status = ipc::Call<ipc::PhoneDeviceStatus>();
  if (status.error || status.result) return PHONEERR_NODRIVER;
  if (params) {
    params->dwNeededSize = params->dwUsedSize = sizeof(PHONEINITIALIZEEXPARAMS);
    // Phone messages would signal this event; the device sends none.
    if (params->dwOptions == PHONEINITIALIZEEXOPTION_USEEVENT)
      params->Handles.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  // Taken after the request, so that other threads do not wait on phoned.
  std::lock_guard<std::mutex> guard(g_lock);
  *app = g_next_handle++;
  g_apps.insert(*app);
  *devices = kPhoneDevices;
  return 0;
}

LONG phoneShutdown(HPHONEAPP app) {
  std::lock_guard<std::mutex> guard(g_lock);
  // A handle that is unknown or already shut down erases nothing and gives the error.
  return g_apps.erase(app) ? 0 : PHONEERR_INVALPARAM;
}

LONG phoneNegotiateAPIVersion(HPHONEAPP app, DWORD device, DWORD low_version, DWORD high_version,
                              LPDWORD version, LINEEXTENSIONID* extension) {
  if (!Known(g_apps, app) || !version || !extension) return PHONEERR_INVALPARAM;
  if (device >= kPhoneDevices) return PHONEERR_BADDEVICEID;
  // The two version ranges must overlap; a high_version beyond TAPI_CURRENT_VERSION is cut down to
  // it below.
  if (high_version < TAPI_LOWEST_VERSION || low_version > TAPI_CURRENT_VERSION ||
      low_version > high_version)
    return PHONEERR_INVALPARAM;
  *version = high_version < TAPI_CURRENT_VERSION ? high_version : TAPI_CURRENT_VERSION;
  *extension = LINEEXTENSIONID{};
  return 0;
}

// Purely local: phoned is not told of the open. The privilege is checked but not stored, so a
// monitor's handle passes the same checks in Level as an owner's.
LONG phoneOpen(HPHONEAPP app, DWORD device, HPHONE* phone, DWORD, DWORD, DWORD_PTR,
               DWORD privilege) {
  if (!Known(g_apps, app) || !phone) return PHONEERR_INVALPARAM;
  if (device >= kPhoneDevices) return PHONEERR_BADDEVICEID;
  if (privilege != PHONEPRIVILEGE_MONITOR && privilege != PHONEPRIVILEGE_OWNER)
    return PHONEERR_INVALPARAM;
  std::lock_guard<std::mutex> guard(g_lock);
  *phone = g_next_handle++;
  g_phones.insert(*phone);
  return 0;
}

LONG phoneClose(HPHONE phone) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_phones.erase(phone) ? 0 : PHONEERR_INVALPHONEHANDLE;
}

LONG phoneGetStatus(HPHONE phone, PHONESTATUS* status) {
  if (!Known(g_phones, phone)) return PHONEERR_INVALPHONEHANDLE;
  if (!status || status->dwTotalSize < sizeof(PHONESTATUS)) return PHONEERR_INVALPARAM;
  auto reply = ipc::Call<ipc::PhoneDeviceStatus>();
  // The three lists are indexed below by device: 0 handset, 1 speaker, 2 headset. Their sizes are
  // checked first, since a shorter list would be read past its end.
  if (reply.error || reply.result || reply.modes.size() != 3 || reply.volumes.size() != 3 ||
      reply.gains.size() != 3)
    return PHONEERR_NODRIVER;
  status->dwNeededSize = status->dwUsedSize = sizeof(PHONESTATUS);
  status->dwHandsetHookSwitchMode = reply.modes[0];
  status->dwHandsetVolume = reply.volumes[0];
  status->dwHandsetGain = reply.gains[0];
  status->dwSpeakerHookSwitchMode = reply.modes[1];
  status->dwSpeakerVolume = reply.volumes[1];
  status->dwSpeakerGain = reply.gains[1];
  status->dwHeadsetHookSwitchMode = reply.modes[2];
  status->dwHeadsetVolume = reply.volumes[2];
  status->dwHeadsetGain = reply.gains[2];
  return 0;
}

LONG phoneSetVolume(HPHONE phone, DWORD device, DWORD volume) {
  return Level(phone, device, false, true, volume, nullptr);
}

LONG phoneSetGain(HPHONE phone, DWORD device, DWORD gain) {
  return Level(phone, device, true, true, gain, nullptr);
}

// `gain` is checked here because Level takes a null output to mean that no value is wanted.
LONG phoneGetGain(HPHONE phone, DWORD device, LPDWORD gain) {
  if (!gain) return PHONEERR_INVALPARAM;
  return Level(phone, device, true, false, 0, gain);
}
