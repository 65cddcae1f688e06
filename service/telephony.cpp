/*
 * Tracks the phone's calls through TAPI and acts on them for the lock screen. InitTapi opens each
 * voice-capable line, after which TAPI reports every event to IncomingNumber, which passes call
 * states and caller id on to the On... handlers. These keep the flags, call handles and slots in
 * Telephony, then post messages to the service window and the lock screen, so a flag has to be
 * changed before the message that announces it. Calls made here go through a separate line that
 * MakePhoneCall opens and CurrentLineClose closes. Key presses from the lock screen come in
 * through PhoneKey, which uses TAPI or, failing that, the phone program's own windows. The
 * questions at the end combine the flags with what the registry says about the phone.
 */
#include "service/telephony.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "service/incoming_call.h"
#include "service/keyboard_hook.h"
#include "service/registry_values.h"
#include "service/sensors.h"
#include "service/settings.h"
#include "service/startup.h"
#include "service/timers.h"
#include "service/window_proc.h"

// A handle of 0 means none in every field here, so writing 0 is all it takes to free a slot or
// forget a call.
TelephonyState Telephony;

namespace {

constexpr DWORD ReinitRetryMs = 1250;
constexpr DWORD ReinitPauseMs = 50;
constexpr DWORD MaxLineDevices = 16;
constexpr DWORD DevCapsFirstBytes = 292;
constexpr DWORD CallInfoFirstBytes = 1328;
constexpr DWORD TranslateFirstBytes = 40;
constexpr DWORD CallParamsStringOffset = 180;  // where the displayable text goes in the parameters
// OpenDevice passes the device index as the instance, which stays below MaxLineDevices (16), so
// this value cannot collide with a watched line.
constexpr DWORD_PTR MakeCallInstance =
    0xFFFF;  // the make-call line's events: the watching line has them
constexpr DWORD OnHoldStates =
    LINECALLSTATE_ONHOLD | LINECALLSTATE_ONHOLDPENDCONF | LINECALLSTATE_ONHOLDPENDTRANSFER;
constexpr DWORD CollectedStates = 0x3D00;  // connected, conferenced and the held states
constexpr DWORD LineCloseWaitMs = 3000;
constexpr DWORD LineClosePollMs = 50;
constexpr DWORD PhoneStatusHeld = 0x4000;
constexpr int IncomingNumberChars = 29;
constexpr DWORD KeyPressPauseMs = 50;
constexpr UINT SoftkeyBindMessage = 49153;  // binds the dialog's soft keys (1) or lets go (0)
constexpr DWORD ToneBeatUs = 100000;
constexpr DWORD ToneTicksPerBeat = 10;
constexpr DWORD ToneWaitMs = 2000;  // the tone lasts 500 ms; a device that never answers is left
constexpr DWORD HookLaterMs = 1000;
constexpr DWORD TelephonyResetMs = 500;
constexpr int EmergencyListChars = 1024;
constexpr const WCHAR* PhoneStateKey = u"System\\State\\Phone";
constexpr const WCHAR* SystemStateKey = u"System\\State";

// A variable-sized structure read at `first` bytes, then once more at the size it asks for.
template <class T, class Read>
T* ReadGrown(std::vector<DWORD>& storage, DWORD first, Read read, LONG* result) {
  // A first size below the fixed part of T is raised to sizeof(T), since TAPI rejects a structure
  // too small for its fixed fields.
  DWORD size = std::max<DWORD>(first, sizeof(T));
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Whole DWORDs keep the structure aligned: 1328 bytes become 332 of them, 1329 become 333. The
    // zero fill matters too, as fields that TAPI leaves alone then read as 0.
    storage.assign((size + 3) / 4, 0);
    T* t = reinterpret_cast<T*>(storage.data());
    t->dwTotalSize = size;
    *result = read(t);
    if (*result != 0) return nullptr;
    if (t->dwNeededSize <= t->dwTotalSize) return t;
    size = t->dwNeededSize;
  }
  // The second read asked for still more. The fixed fields are usable, but variable parts may be
  // missing, so callers go by the sizes in the structure.
  return reinterpret_cast<T*>(storage.data());
}

// `size` is in bytes and `offset` counts from the start of the structure, as TAPI gives them. The
// text ends at the first NUL, or at the full size if there is none; a size of 0 or 1 gives an
// empty string.
std::u16string TextIn(const void* base, DWORD size, DWORD offset) {
  if (size < sizeof(WCHAR)) return u"";
  std::u16string text(reinterpret_cast<const WCHAR*>(static_cast<const BYTE*>(base) + offset),
                      size / sizeof(WCHAR));
  return text.substr(0, text.find(u'\0'));
}

// Posting instead of sending lets the TAPI callback return first; the service window handles the
// change from its own message loop. The log shows the message as its distance from WM_APP.
void PostToSelf(UINT message) {
  DebugLog(u"TAPI: Msg=%d Talking=0x%0X Dialing=0x%0X Incoming=0x%0X", message - WM_APP,
           Telephony.Talking.load(), Telephony.Dialing.load(), Telephony.Ringing.load());
  PostMessage(Startup.ServiceWindow, message, 0, 0);
}

// Writes only over an existing value, so a device without it does not gain one.
void ClearSystemLockState() {
  if (Settings.NoSystemLock || !ValueExists(HKEY_LOCAL_MACHINE, SystemStateKey, u"Lock")) return;
  WriteDwordValue(HKEY_LOCAL_MACHINE, SystemStateKey, u"Lock", 0);
}

// With in-call volume control on, the key hook has to stay during a call. ArmHookLater tests the
// same setting, so the hook is brought back only where it was taken away.
void RemoveHookForCall() {
  if (!Settings.InCallVolumeControl) InstallKeyHook(false);
}

void ArmHookLater() {
  if (Settings.InCallVolumeControl) return;
  DebugLog(u"WM_TurnOnHookLater");
  StartServiceTimer(ServiceTimer::HookLater, HookLaterMs);
}

// ---- slots

HCALL* SlotOf(HCALL* slots, int count, HCALL call) {
  for (int i = 0; i < count; ++i)
    if (slots[i] == call) return &slots[i];
  return nullptr;
}

// A call already present is not entered twice, which matters because a call taken off hold reports
// connected again. With all slots taken, the call is not recorded.
void PutInSlot(HCALL* slots, int count, HCALL call) {
  if (SlotOf(slots, count, call)) return;
  if (HCALL* free = SlotOf(slots, count, 0)) *free = call;
}

// The result tells OnDisconnected whether the call had ever connected: only connected calls, or
// those found by CollectCalls, are in a slot.
bool LeaveSlot(HCALL* slots, int count, HCALL call) {
  HCALL* slot = SlotOf(slots, count, call);
  if (!slot) return false;
  *slot = 0;
  return true;
}

bool SlotsEmpty(const HCALL* slots, int count) {
  return std::all_of(slots, slots + count, [](HCALL c) { return c == 0; });
}

void LogSlots(const WCHAR* what, HCALL call) {
  DebugLog(u"%s 0x%0X (%0X, %0X, %0X, %0X)", what, call, Telephony.VoiceCalls[0],
           Telephony.VoiceCalls[1], Telephony.DataCalls[0], Telephony.DataCalls[1]);
}

// ---- InitTapi's steps

LONG InitializeLineApp() {
  LINEINITIALIZEEXPARAMS params{};
  params.dwTotalSize = sizeof params;
  // With this option TAPI delivers its callbacks through the message queue of the thread that
  // initialized it, so that thread must keep dispatching messages.
  params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
  const DWORD first_try = GetTickCount();
  for (;;) {
    // Set anew for each attempt because lineInitializeEx writes the version it settled on back
    // into it.
    DWORD version = TAPI_CURRENT_VERSION;
    LONG result = lineInitializeEx(&Telephony.LineApp, nullptr, IncomingNumber, u"Kestrin",
                                   &Telephony.LineDevices, &version, &params);
    // LINEERR_REINIT means TAPI is still waiting for applications to shut down, so it is worth
    // another try; other results are final. The unsigned difference stays right when the tick
    // count wraps.
    if (result != LINEERR_REINIT || GetTickCount() - first_try >= ReinitRetryMs) return result;
    Sleep(ReinitPauseMs);
  }
}

bool AllocateLines() {
  DWORD count = std::min(Telephony.LineDevices, MaxLineDevices);
  Telephony.Lines = new (std::nothrow) HLINE[count]();
  Telephony.Devices = new (std::nothrow) LineDeviceRecord[count]();
  Telephony.LineDevices = count;
  return Telephony.Lines && Telephony.Devices;
}

// Negotiates and reads the device's capabilities; false for a device that failed.
bool DescribeDevice(DWORD device) {
  LineDeviceRecord& record = Telephony.Devices[device];
  record.DeviceId = device;
  LINEEXTENSIONID extension;
  if (lineNegotiateAPIVersion(Telephony.LineApp, device, TAPI_LOWEST_VERSION, TAPI_CURRENT_VERSION,
                              &record.ApiVersion, &extension) != 0)
    return false;
  std::vector<DWORD> storage;
  // Voice, set below, decides whether InitTapi opens the device, and ApiVersion is what OpenDevice
  // and MakePhoneCall have to pass for it.
  LONG result = 0;
  LINEDEVCAPS* caps = ReadGrown<LINEDEVCAPS>(
      storage, DevCapsFirstBytes,
      [&](LINEDEVCAPS* c) {
        return lineGetDevCaps(Telephony.LineApp, device, record.ApiVersion, 0, c);
      },
      &result);
  if (!caps) return false;
  record.Voice = (caps->dwMediaModes & LINEMEDIAMODE_INTERACTIVEVOICE) ? 1 : 0;
  record.Addresses = caps->dwNumAddresses;
  std::u16string name = TextIn(caps, caps->dwLineNameSize, caps->dwLineNameOffset);
  WCHAR fallback[16];
  if (name.empty()) {
    wsprintf(fallback, u"Line %d", device);
    name = fallback;
  }
  DebugLog(u"TAPI: %d %s 0x%0X %d %d %d", device, name.c_str(), record.ApiVersion, record.Voice,
           record.Addresses, caps->dwPermanentLineID);
  return true;
}

void OpenDevice(DWORD device) {
  HLINE line = 0;
  // Monitor privilege brings the events of calls made by other programs, and owner privilege those
  // of incoming calls. The device index goes along as the callback instance.
  LONG result = lineOpen(Telephony.LineApp, device, &line, Telephony.Devices[device].ApiVersion, 0,
                         device, LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER,
                         LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM, nullptr);
  if (result != 0) {
    DebugLog(u"TAPI: %d Error 0x%0X", device, result);
    return;
  }
  DebugLog(u"TAPI: %d Handle 0x%0X", device, line);
  Telephony.Lines[device] = line;
  // Calls that began before the line was opened send no new connected event, so they are looked up
  // here.
  CollectCalls(line);
  // The first line that opens is the one MakePhoneCall later takes its device from.
  if (!Telephony.OutgoingLine) Telephony.OutgoingLine = line;
}

// ---- the callback's call states

void OnOffering(HCALL call) {
  // A data call is the modem's: it never rings on the lock screen.
  if (FindCallMedia(call) == CallMedia::Data) return;
  StopServiceTimer(ServiceTimer::UnknownCaller);
  Telephony.Ringing = 1;
  TurnOffProximity();
  ClearSystemLockState();
  // Must be 0 again for each new call: OnCallInfo ignores caller id while it is set.
  Service.CallScreenPosted = 0;
  Service.CallerScreenUnidentified = 0;
  Telephony.EndAndAnswer = 0;
  // A copy of Talking at this moment: 1 if the new call arrives during a connected one. It selects
  // the waiting screen and how PhoneKey treats its keys.
  Telephony.CallWaiting = Telephony.Talking;
  Telephony.OfferingCall = call;
  SetSystemPowerState(nullptr, POWER_STATE_ON, 0);
  PostToSelf(WM_CallIncoming);
  RemoveHookForCall();
  StartServiceTimer(ServiceTimer::UnknownCaller, Settings.DelayUnknownCallerMS);
}

void OnDialing(HCALL call) {
  if (FindCallMedia(call) == CallMedia::Data) return;
  Telephony.CurrentCall = call;
  Telephony.Dialing = 1;
  PostToLockScreen(WM_OutgoingCall, 1);
  PostToLockScreen(WM_CallActive, 0);
  // Talking stays down while dialing, even if another call was connected before; OnConnected
  // raises it again.
  Telephony.Talking = 0;
  Telephony.CallWaiting = 0;
  Telephony.EndAndAnswer = 0;
  ClearSystemLockState();
  PostToSelf(WM_CallDialing);
  RemoveHookForCall();
  PostToLockScreen(WM_CallDialing, 0);
}

void OnConnected(HCALL call) {
  LogSlots(u"Connected", call);
  // A data call only takes its slot. It changes no voice flag and sends no message, so a modem
  // connection does not look like a conversation.
  if (FindCallMedia(call) == CallMedia::Data) {
    PutInSlot(Telephony.DataCalls, DataSlots, call);
    return;
  }
  Telephony.CurrentCall = call;
  PutInSlot(Telephony.VoiceCalls, VoiceSlots, call);
  Telephony.Talking = 1;
  PostToLockScreen(WM_CallActive, 1);
  // The same message marks the start and the end of ringing, so the flag is cleared before it is
  // posted. Dialing below works the same way.
  if (Telephony.Ringing) {
    Telephony.Ringing = 0;
    PostToSelf(WM_CallIncoming);
  }
  if (Telephony.Dialing) {
    Telephony.Dialing = 0;
    PostToLockScreen(WM_OutgoingCall, 0);
    PostToSelf(WM_CallDialing);
  }
  // After "end and answer" the switch from one call to the other is one step for the user, so this
  // flag holds back the connected messages once and is then spent.
  if (Telephony.EndAndAnswer) {
    Telephony.EndAndAnswer = 0;
    return;
  }
  PostToSelf(WM_CallConnected);
  PostToLockScreen(WM_CallConnected, 0);
}

void OnDataDisconnected(HCALL call) {
  LeaveSlot(Telephony.DataCalls, DataSlots, call);
  // The reset timer starts only when no voice call is ringing, dialing or connected and the last
  // data slot is free, so a reset is not scheduled over a call in progress.
  if (!Settings.ResetTAPI || Telephony.Ringing || Telephony.Dialing || Telephony.Talking) return;
  if (SlotsEmpty(Telephony.DataCalls, DataSlots))
    StartServiceTimer(ServiceTimer::TelephonyReset, TelephonyResetMs);
}

// A call that never connected: it stopped ringing or dialing.
void OnUnconnectedEnd() {
  if (Telephony.Ringing) {
    Telephony.Ringing = 0;
    PostToSelf(WM_CallIncoming);
  } else if (Telephony.Dialing) {
    Telephony.Dialing = 0;
    PostToLockScreen(WM_OutgoingCall, 0);
    PostToSelf(WM_CallDialing);
  } else {
    return;
  }
  ArmHookLater();
}

// Example: a waiting call that rings out while A is connected is in no slot, so OnUnconnectedEnd
// clears Ringing. A still holds its slot, so Talking stays 1 and the lock screen keeps the call
// active.
void OnDisconnected(HCALL call) {
  LogSlots(u"Disconnected", call);
  if (FindCallMedia(call) == CallMedia::Data) {
    OnDataDisconnected(call);
    return;
  }
  // Setting the lowest bit moves the time by at most 1 ms: 1000 becomes 1001, and a tick of 0
  // becomes 1.
  Telephony.LastCallDisconnectTick = GetTickCount() | 1;  // 0 means none
  // The dial pad follows its own call: another call's end, while that one goes on, is not its.
  if (!(Service.DialPadOpen && MadeCallLive())) PostToLockScreen(WM_CallDisconnected, 0);
  Telephony.CurrentCall = 0;
  Telephony.CallWaiting = 0;
  if (Telephony.OfferingCall == call) Telephony.OfferingCall = 0;
  if (!LeaveSlot(Telephony.VoiceCalls, VoiceSlots, call)) OnUnconnectedEnd();
  if (SlotsEmpty(Telephony.VoiceCalls, VoiceSlots)) {
    Telephony.Talking = 0;
    PostToLockScreen(WM_CallActive, 0);
    ArmHookLater();
  }
  // While EndAndAnswer is set the message is held back; the flag stays up for OnConnected, which
  // clears it when the other call is answered.
  if (!Telephony.EndAndAnswer) PostToSelf(WM_CallConnected);
  // Another call's end leaves the dial pad's emergency call on; its own end closes the line.
  CurrentLineClose(LiveCall::Keep);
}

// States not listed, such as idle or on hold, change nothing here; hold is asked of TAPI when
// needed, through IsCallOnHold.
void OnCallState(HCALL call, DWORD state) {
  switch (state) {
    case LINECALLSTATE_OFFERING:
      OnOffering(call);
      break;
    case LINECALLSTATE_DIALING:
      OnDialing(call);
      break;
    case LINECALLSTATE_BUSY:
      PostToLockScreen(WM_CallBusy, 0);
      CurrentLineClose();
      break;
    case LINECALLSTATE_SPECIALINFO:
      CurrentLineClose();
      break;
    case LINECALLSTATE_CONNECTED:
      OnConnected(call);
      break;
    case LINECALLSTATE_DISCONNECTED:
      OnDisconnected(call);
      break;
    default:
      break;
  }
}

// ---- caller id

void WriteCallerNumber(std::u16string number) {
  if (number.size() > size_t(IncomingNumberChars)) number.resize(IncomingNumberChars);
  WriteTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"IncomingNumber", number.c_str());
}

// A waiting call takes precedence: whether the device is locked counts only when no other call was
// connected.
CallScreen KindOfRingingCall() {
  if (Telephony.CallWaiting) return CallScreen::Waiting;
  return Service.Locked ? CallScreen::IncomingLocked : CallScreen::IncomingUnlocked;
}

void OnCallerId(HCALL call) {
  StopServiceTimer(ServiceTimer::UnknownCaller);
  std::vector<DWORD> storage;
  LONG result = 0;
  LINECALLINFO* info = ReadGrown<LINECALLINFO>(
      storage, CallInfoFirstBytes, [&](LINECALLINFO* i) { return lineGetCallInfo(call, i); },
      &result);
  if (!info) return;
  std::u16string number = TextIn(info, info->dwCallerIDSize, info->dwCallerIDOffset);
  DWORD flags = info->dwCallerIDFlags;
  DebugLog(u"IncomingNumber: %s f=0x%0X r=0x%0X", number.c_str(), flags, info->dwReason);
  // Cleared before the lookup starts, so the previous caller's name cannot be shown with this
  // number.
  WriteTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"IncomingName", u"");
  Telephony.NumberWithheld = 0;
  // The lookup gets the full number, while the registry gets at most 29 characters of it. Without
  // a name or address flag the text is "outofarea" or "unknown"; a blocked number is thus stored
  // as "unknown".
  if (flags & (LINECALLPARTYID_NAME | LINECALLPARTYID_ADDRESS)) {
    LookupCallerName(Startup.ServiceWindow, number.c_str());
  } else {
    bool out_of_area = (flags & LINECALLPARTYID_OUTOFAREA) != 0;
    number = out_of_area ? u"outofarea" : u"unknown";
    Telephony.NumberWithheld = 1;
    DebugLog(out_of_area ? u"IncomingNumber: outofarea" : u"IncomingNumber: Unknown");
  }
  WriteCallerNumber(number);
  // The screen kind must be set before RunCaller.
  Service.CallScreenState = KindOfRingingCall();
  RunCaller(1);
}

void OnCallInfo(HCALL call, DWORD_PTR states) {
  if (!Settings.CallerID) return;
  // This extra read of the call serves only the debug log.
  if (g_Log.debugOn) {
    std::vector<DWORD> storage;
    LONG result = 0;
    if (LINECALLINFO* info = ReadGrown<LINECALLINFO>(
            storage, CallInfoFirstBytes, [&](LINECALLINFO* i) { return lineGetCallInfo(call, i); },
            &result))
      DebugLog(u"LINECALLINFO: %0X %s", call,
               TextIn(info, info->dwAppNameSize, info->dwAppNameOffset).c_str());
  }
  // Caller id counts only while a call rings and no call screen has been posted for it. One call
  // can send several info events, and TAPI also reports other changes this way.
  if (Service.CallScreenPosted || !Telephony.Ringing || !(states & LINECALLINFOSTATE_CALLERID))
    return;
  OnCallerId(call);
}

// ---- dropping

// The call to end of the two slots (0: both held), and the other one.
HCALL ActiveOfSlots(HCALL* other) {
  HCALL first = Telephony.VoiceCalls[0], second = Telephony.VoiceCalls[1];
  if (!first || !second) {
    *other = 0;
    return first ? first : second;
  }
  HCALL current = Telephony.CurrentCall;
  if (current && !IsCallOnHold(current)) {
    *other = current == first ? second : first;
    return current;
  }
  // CurrentCall is 0 after any voice call's end and is not set by CollectCalls, so the slots
  // themselves are asked next, the first before the second.
  if (!IsCallOnHold(first)) {
    *other = second;
    return first;
  }
  *other = first;
  return IsCallOnHold(second) ? 0 : second;
}

// ---- the soft keys and keys of the incoming dialog

void PressKey(BYTE key) {
  keybd_event(key, 0, 0, 0);
  keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
}

// The connected call must go first, then the waiting one is answered. If TAPI does not accept the
// drop, the End key is pressed in the phone's call window instead, which needs the foreground to
// receive it.
void EndAndAnswer() {
  if (!DropConnectedCall()) {
    SetForegroundWindow(IncomingCall.PhoneCallWindow);
    Sleep(KeyPressPauseMs);
    PressKey(VK_TEND);
  }
  // Gives the phone program time to act on the end of the call before its Answer soft key is
  // pressed.
  Sleep(Settings.CallerIDKeyDelay);
  DebugLog(u"End Call & Answer - %0X", WindowNumber(IncomingCall.PhoneCallWindow));
  PressIncomingSoftkey(1);
  Telephony.EndAndAnswer = 1;
}

void PressInIncomingDialog(WPARAM key) {
  SetForegroundWindow(IncomingCall.IncomingCallWindow);
  Sleep(KeyPressPauseMs);
  PressKey(BYTE(key));
  Sleep(Settings.CallerIDKeyDelay);
  // The dialog had to come to the front for the key, so the lock screen is shown and given the
  // focus again.
  if (HWND lock_screen = FindLockScreen()) {
    ShowWindow(lock_screen, SW_SHOW);
    SetForegroundWindow(lock_screen);
    PostMessage(lock_screen, WM_SETFOCUS, 1, 0);
  }
}

// Runs in the wave driver's callback, where calling other wave functions can deadlock. It only
// signals; PlayDtmfTone does the cleanup.
void ToneDone(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  if (message == WOM_DONE && Telephony.DtmfEvent) SetEvent(Telephony.DtmfEvent);
}

}  // namespace

// ---- the line

LONG InitTapi() {
  LONG result = InitializeLineApp();
  if (result != 0) {
    DebugLog(u"TAPI: Initialize Fails 0x%0X", result);
    return result;
  }
  if (Telephony.LineDevices == 0) {
    DebugLog(u"TAPI: There are no devices available");
    return LINEERR_NODEVICE;
  }
  if (!AllocateLines()) {
    DebugLog(u"TAPI: Out of Memory");
    ShutdownTapi();
    return LINEERR_NOMEM;
  }
  // The capabilities come first because opening needs the negotiated version stored by
  // DescribeDevice.
  for (DWORD device = 0; device < Telephony.LineDevices; ++device)
    if (DescribeDevice(device) && Telephony.Devices[device].Voice) OpenDevice(device);
  return 0;
}

// Also works after a partial start, since each handle and array is tested or may be null, and a
// second call finds nothing left to close. Lines are closed before the line application they
// belong to.
void ShutdownTapi() {
  for (DWORD device = 0; Telephony.Lines && device < Telephony.LineDevices; ++device)
    if (Telephony.Lines[device]) lineClose(Telephony.Lines[device]);
  if (Telephony.MakeCallLine) lineClose(Telephony.MakeCallLine);
  if (Telephony.LineApp) lineShutdown(Telephony.LineApp);
  delete[] Telephony.Lines;
  delete[] Telephony.Devices;
  Telephony.Lines = nullptr;
  Telephony.Devices = nullptr;
  Telephony.LineApp = 0;
  Telephony.LineDevices = 0;
  Telephony.OutgoingLine = Telephony.MakeCallLine = 0;
  Telephony.OutgoingCall = 0;
  Telephony.Ringing = Telephony.Dialing = Telephony.Talking = 0;
  Telephony.EndAndAnswer = 0;
  std::fill(std::begin(Telephony.VoiceCalls), std::end(Telephony.VoiceCalls), 0);
  std::fill(std::begin(Telephony.DataCalls), std::end(Telephony.DataCalls), 0);
}

// What `device` holds depends on the message: a call handle for call state and call info, a line
// handle for LINE_CLOSE.
void IncomingNumber(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                    DWORD_PTR param2, DWORD_PTR param3) {
  DebugLog(u"TAPI: dC=0x%0X dwMsg=%d 1=0x%0X 2=0x%0X 3=0x%0X", device, message, DWORD(param1),
           DWORD(param2), DWORD(param3));
  DebugLog(u"TAPI: Talking=0x%0X Dialing=0x%0X Incoming=0x%0X, CallWaiting=0x%0X",
           Telephony.Talking.load(), Telephony.Dialing.load(), Telephony.Ringing.load(),
           Telephony.CallWaiting);
  // A call made here is reported on both its own line and the watching one. Skipping the first
  // keeps each state change from being handled twice.
  bool from_make_call_line = instance == MakeCallInstance;
  switch (message) {
    case LINE_CALLSTATE:
      if (!from_make_call_line) OnCallState(device, DWORD(param1));
      break;
    case LINE_CALLINFO:
      if (!from_make_call_line) OnCallInfo(device, param1);
      break;
    case LINE_CLOSE:
      if (device == Telephony.MakeCallLine) CurrentLineClose();
      break;
    case LINE_REPLY:
      // A reply carries the request id in param1 and the outcome in param2, 0 for success. Only a
      // failed reply to the pending make-call request closes the line; replies to drops and other
      // requests pass by.
      if (Telephony.MakeCallRequest && LONG(param1) == Telephony.MakeCallRequest && param2 != 0)
        CurrentLineClose();
      break;
    default:
      break;
  }
}

// If the status cannot be read the answer is false, so ActiveOfSlots treats such a call as active.
bool IsCallOnHold(HCALL call) {
  LINECALLSTATUS status{};
  status.dwTotalSize = sizeof status;
  LONG result = lineGetCallStatus(call, &status);
  DebugLog(u"TAPI: C=0x%0X S=0x%0X R=%0X", call, status.dwCallState, result);
  return result == 0 && (status.dwCallState & OnHoldStates) != 0;
}

// A call that cannot be read counts as Unknown, and so does one with the unknown bit set, whatever
// other bits it has. The handlers set apart only Data, so Unknown is treated as voice.
CallMedia FindCallMedia(HCALL call) {
  std::vector<DWORD> storage;
  LONG result = 0;
  LINECALLINFO* info = ReadGrown<LINECALLINFO>(
      storage, CallInfoFirstBytes, [&](LINECALLINFO* i) { return lineGetCallInfo(call, i); },
      &result);
  DWORD media = info ? info->dwMediaMode : 0;
  CallMedia kind = (media & LINEMEDIAMODE_UNKNOWN) ? CallMedia::Unknown
                   : (media & (LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_AUTOMATEDVOICE))
                       ? CallMedia::Voice
                   : (media & LINEMEDIAMODE_DATAMODEM) ? CallMedia::Data
                                                       : CallMedia::Unknown;
  DebugLog(u"TAPI: FindCallMedia C=%0X %0X(%d)", call, media, int(kind));
  return kind;
}

void CollectCalls(HLINE line) {
  std::vector<DWORD> storage;
  LONG result = 0;
  LINECALLLIST* list = ReadGrown<LINECALLLIST>(
      storage, sizeof(LINECALLLIST) + 8 * sizeof(HCALL),
      [&](LINECALLLIST* l) { return lineGetNewCalls(line, 0, LINECALLSELECT_LINE, l); }, &result);
  // The array must hold as many handles as the count claims, or the loop would read past it: three
  // entries need 12 bytes at 4 bytes each.
  if (!list || list->dwCallsSize < list->dwCallsNumEntries * sizeof(HCALL)) return;
  const auto* calls =
      reinterpret_cast<const HCALL*>(reinterpret_cast<const BYTE*>(list) + list->dwCallsOffset);
  for (DWORD i = 0; i < list->dwCallsNumEntries; ++i) {
    LINECALLSTATUS status{};
    status.dwTotalSize = sizeof status;
    if (lineGetCallStatus(calls[i], &status) != 0 || !(status.dwCallState & CollectedStates))
      continue;
    if (FindCallMedia(calls[i]) == CallMedia::Data)
      PutInSlot(Telephony.DataCalls, DataSlots, calls[i]);
    else
      PutInSlot(Telephony.VoiceCalls, VoiceSlots, calls[i]);
  }
  DebugLog(u"TAPI: Status 1=%0X 2=%0X D1=%0X D2=%0X", Telephony.VoiceCalls[0],
           Telephony.VoiceCalls[1], Telephony.DataCalls[0], Telephony.DataCalls[1]);
}

// ---- the calls

int DropConnectedCall() {
  HCALL other = 0;
  HCALL call = ActiveOfSlots(&other);
  if (!call) return 0;
  LONG privilege = lineSetCallPrivilege(call, LINECALLPRIVILEGE_OWNER);
  DebugLog(u"lineSetCallPrivilege C=0x%0X R=%0X", call, privilege);
  LONG dropped = lineDrop(call, nullptr, 0);
  DebugLog(u"lineDrop %0X(%0X)", call, dropped);
  // lineDrop is asynchronous: a positive value is the request id, a negative one an error. The
  // held call is resumed only once the drop is accepted, so a refused drop leaves both calls as
  // they were.
  if (dropped > 0 && other && IsCallOnHold(other)) {
    privilege = lineSetCallPrivilege(other, LINECALLPRIVILEGE_OWNER);
    DebugLog(u"lineSetCallPrivilege hold C=0x%0X R=%0X", other, privilege);
    DebugLog(u"lineUnhold %0X(%0X)", other, lineUnhold(other));
  }
  return dropped > 0 ? 1 : 0;
}

bool DropOfferingCall() {
  HCALL call = Telephony.OfferingCall;
  if (!call) return false;
  DebugLog(u"lineSetCallPrivilege %0X", lineSetCallPrivilege(call, LINECALLPRIVILEGE_OWNER));
  LONG dropped = lineDrop(call, nullptr, 0);
  DebugLog(u"lineDrop %0X(%0X)", call, dropped);
  // Forgotten even if the drop is refused, so pressing Ignore again goes straight to the soft key.
  Telephony.OfferingCall = 0;
  return dropped > 0;
}

bool MakePhoneCall(const WCHAR* number) {
  DebugLog(u"MakePhoneCall: %s", number);
  if (!Telephony.OutgoingLine || !Telephony.Lines) return false;
  DWORD device = 0;
  // OutgoingLine was copied from this array by OpenDevice, so the search ends at the index of its
  // device.
  while (device < Telephony.LineDevices && Telephony.Lines[device] != Telephony.OutgoingLine)
    ++device;
  DWORD version = Telephony.Devices[device].ApiVersion;
  if (!Telephony.MakeCallLine) {
    // No privilege is requested, because this line only places calls and the watching line follows
    // them. It is kept open until CurrentLineClose.
    LONG opened = lineOpen(Telephony.LineApp, device, &Telephony.MakeCallLine, version, 0,
                           MakeCallInstance, LINECALLPRIVILEGE_NONE, 0, nullptr);
    if (opened != 0) Telephony.MakeCallLine = 0;
  }
  DebugLog(u"MakePhoneCall H=%0X %d", Telephony.MakeCallLine, device);
  std::vector<DWORD> storage;
  LONG result = 0;
  LINETRANSLATEOUTPUT* out = ReadGrown<LINETRANSLATEOUTPUT>(
      storage, TranslateFirstBytes,
      [&](LINETRANSLATEOUTPUT* o) {
        return lineTranslateAddress(Telephony.LineApp, device, version, number, 0, 0, o);
      },
      &result);
  // If translation fails, the number is dialed and shown as it was given.
  std::u16string dialable =
      out ? TextIn(out, out->dwDialableStringSize, out->dwDialableStringOffset) : number;
  std::u16string displayable =
      out ? TextIn(out, out->dwDisplayableStringSize, out->dwDisplayableStringOffset) : number;
  DebugLog(u"MakePhoneCall 1");
  DWORD text_bytes = DWORD((displayable.size() + 1) * sizeof(WCHAR));
  // The text sits behind the parameters in one zeroed block, which also supplies its final NUL.
  // For "112" the text takes 8 bytes, so the total is 188 bytes, or 47 DWORDs.
  std::vector<DWORD> block((CallParamsStringOffset + text_bytes + 3) / 4, 0);
  static_assert(sizeof(LINECALLPARAMS) <= CallParamsStringOffset,
                "the text follows the parameters");
  auto* params = reinterpret_cast<LINECALLPARAMS*>(block.data());
  params->dwTotalSize = CallParamsStringOffset + text_bytes;
  params->dwBearerMode = LINEBEARERMODE_VOICE;
  params->dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
  params->dwCallParamFlags = LINECALLPARAMFLAGS_IDLE;
  params->dwAddressMode = LINEADDRESSMODE_DIALABLEADDR;
  params->dwAddressID = 0;
  params->dwDisplayableAddressSize = text_bytes;
  params->dwDisplayableAddressOffset = CallParamsStringOffset;
  std::copy(
      displayable.begin(), displayable.end(),
      reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(block.data()) + CallParamsStringOffset));
  DebugLog(u"MakePhoneCall 2");
  DebugLog(u"MakePhoneCall %s", dialable.c_str());
  // The positive result is the request id that the LINE_REPLY branch compares with. The call
  // handle becomes usable once that reply reports success.
  Telephony.MakeCallRequest =
      lineMakeCall(Telephony.MakeCallLine, &Telephony.OutgoingCall, dialable.c_str(), 0, params);
  DebugLog(u"MakePhoneCall 3 %0X", Telephony.MakeCallRequest);
  bool accepted = Telephony.MakeCallRequest > 0;
  // A refused call gets no reply to clean up after it, so the line is closed here.
  if (!accepted && Telephony.MakeCallLine) CurrentLineClose();
  DebugLog(u"MakePhoneCall End %d", accepted ? 1 : 0);
  return accepted;
}

// A call whose status cannot be read counts as not live, so CurrentLineClose does not keep its
// line open for it.
bool MadeCallLive() {
  HCALL call = Telephony.OutgoingCall;
  if (!call) return false;
  LINECALLSTATUS status{};
  status.dwTotalSize = sizeof status;
  return lineGetCallStatus(call, &status) == 0 && status.dwCallState != LINECALLSTATE_IDLE &&
         status.dwCallState != LINECALLSTATE_DISCONNECTED;
}

// Order matters: drop the call, wait for idle, release the handle, then close the line. It can
// block its caller for up to 3 s, in at most 60 polls of 50 ms. With no call and no line it does
// almost nothing, so OnDisconnected can run it after every voice call.
void CurrentLineClose(LiveCall live) {
  DebugLog(u"CurrentLineClose %0X", Telephony.OutgoingCall);
  HCALL call = Telephony.OutgoingCall;
  if (live == LiveCall::Keep && MadeCallLive()) return;
  if (call && lineDrop(call, nullptr, 0) > 0) {
    // Until the drop has ended the call, at most 3 s.
    for (DWORD waited = 0; waited < LineCloseWaitMs; waited += LineClosePollMs) {
      LINECALLSTATUS status{};
      status.dwTotalSize = sizeof status;
      if (lineGetCallStatus(call, &status) != 0 || status.dwCallState == LINECALLSTATE_IDLE) break;
      Sleep(LineClosePollMs);
    }
  }
  // A sole owner may release a call only when it is idle, hence the wait above.
  if (call) lineDeallocateCall(call);
  if (Telephony.MakeCallLine) lineClose(Telephony.MakeCallLine);
  Telephony.OutgoingCall = 0;
  Telephony.MakeCallLine = 0;
  // With the request forgotten, a late reply to it no longer matches in IncomingNumber.
  Telephony.MakeCallRequest = 0;
}

// The list is a run of NUL-terminated strings closed by an empty one. Only an exact match counts:
// "112" does not match "+112". An empty number or a failed read gives false.
bool IsEmergencyListed(const WCHAR* number) {
  WCHAR list[EmergencyListChars];
  if (!number || !number[0] || FAILED(SHGetEmergencyCallList(list, EmergencyListChars)))
    return false;
  for (const WCHAR* entry = list; entry < list + EmergencyListChars && *entry;
       entry += wcslen(entry) + 1)
    if (wcscmp(entry, number) == 0) return true;
  return false;
}

// ---- the lock screen's phone keys and tones

void PhoneKey(WPARAM key) {
  DebugLog(u"Phone Key %0X", DWORD(key));
  // Noted for every key, even when nothing is ringing and the key is otherwise ignored.
  Telephony.PhoneKeyPressed = true;
  // Only the call screens' three keys, and only for a ringing call: no other key is pressed in
  // the phone's windows for another program.
  if (!Telephony.Ringing) return;
  // The menu window is looked up only when first needed; PressIncomingSoftkey does nothing without
  // it.
  if (!IncomingCall.IncomingMenuWindow && IncomingCall.IncomingCallWindow)
    FindIncomingMenuWorker(IncomingCall.IncomingCallWindow);
  if (key == PhoneKeyAnswer) {
    PressIncomingSoftkey(1);
  } else if (key == PhoneKeyIgnore) {
    // With a call waiting, Ignore uses the phone's own soft key. Otherwise the ringing call is
    // dropped through TAPI, with the soft key as the fallback.
    if (Telephony.CallWaiting) {
      PressIncomingSoftkey(2);
      DebugLog(u"End Call %0X", WindowNumber(IncomingCall.IncomingMenuWindow));
    } else if (!DropOfferingCall()) {
      PressIncomingSoftkey(2);
    }
  } else if (key == PhoneKeyEndAndAnswer && Telephony.CallWaiting && IncomingCall.PhoneCallWindow) {
    EndAndAnswer();
  } else if (key == PhoneKeyEndAndAnswer) {
    PressInIncomingDialog(key);
  }
}

void PressIncomingSoftkey(WPARAM n) {
  HWND menu = IncomingCall.IncomingMenuWindow;
  if (!menu) return;
  if (HWND softkeys = FindWindow(u"MS_SOFTKEY_CE_1.0", nullptr)) {
    // SendMessage returns only after the window has handled each message, so the soft keys are
    // bound for exactly as long as the command runs. If the soft key window is not found, the
    // command is sent alone.
    SendMessage(menu, SoftkeyBindMessage, 1, LPARAM(softkeys));
    SendMessage(menu, WM_COMMAND, n, 0);
    SendMessage(menu, SoftkeyBindMessage, 0, 0);
  } else {
    SendMessage(menu, WM_COMMAND, n, 0);
  }
}

void PlayKeyTone(WPARAM key) {
  struct Tone {
    WPARAM key;
    DWORD high, low;
  };
  // The DTMF pairs of ITU-T Q.23; '*' and '#' come as the key codes 119 and 120.
  static constexpr Tone Tones[] = {{'1', 1209, 697}, {'2', 1336, 697}, {'3', 1477, 697},
                                   {'4', 1209, 770}, {'5', 1336, 770}, {'6', 1477, 770},
                                   {'7', 1209, 852}, {'8', 1336, 852}, {'9', 1477, 852},
                                   {'0', 1336, 941}, {119, 1209, 941}, {120, 1477, 941}};
  // A key that is not in the table plays nothing.
  for (const Tone& t : Tones)
    if (t.key == key) {
      PlayDtmfTone(t.high, t.low);
      return;
    }
}

// Blocks until the tone has finished or ToneWaitMs has passed. The result is -1 only if the device
// cannot be opened; a tone that could not be written still gives 0.
int PlayDtmfTone(DWORD high, DWORD low) {
  WAVEFORMAT_MIDI format{};
  format.wfx.wFormatTag = WAVE_FORMAT_MIDI;
  format.wfx.nChannels = 1;
  format.wfx.nBlockAlign = 8;
  format.wfx.cbSize = 10;
  format.USecPerQuarterNote = ToneBeatUs;
  format.TicksPerQuarterNote = ToneTicksPerBeat;
  HWAVEOUT stream = nullptr;
  if (waveOutOpen(&stream, WAVE_MAPPER, &format.wfx, DWORD_PTR(ToneDone), 0, CALLBACK_FUNCTION) !=
      MMSYSERR_NOERROR)
    return -1;
  DWORD volume = 0;
  waveOutGetVolume(nullptr, &volume);
  // The two 16-bit channels are halved separately, so no bit moves from one into the other:
  // 0x8000C000 becomes 0x40006000. The new volume applies to this stream only.
  DWORD half = ((volume & 0xFFFF) / 2) | ((volume >> 16) / 2) << 16;
  waveOutSetVolume(stream, half);
  constexpr DWORD On = MIDI_MESSAGE_FREQGENON << 24 | 0x7F << 16,
                  Off = MIDI_MESSAGE_FREQGENOFF << 24 | 0x7F << 16;
  // Each message starts with the ticks since the one before. Both frequencies start together, the
  // high one stops 5 ticks later and the low one at the same moment. A tick is 100000 / 10 = 10000
  // us, so they sound for 50 ms.
  WAVEFORMAT_MIDI_MESSAGE messages[4] = {
      {0, On | high}, {0, On | low}, {5, Off | high}, {0, Off | low}};
  WAVEHDR header{};
  header.lpData = reinterpret_cast<LPSTR>(messages);
  header.dwBufferLength = sizeof messages;
  // A signal left from an earlier tone would end the wait at once, while the driver still reads
  // `messages` and `header` from this stack frame.
  if (Telephony.DtmfEvent) ResetEvent(Telephony.DtmfEvent);
  waveOutPrepareHeader(stream, &header, sizeof header);
  if (waveOutWrite(stream, &header, sizeof header) == MMSYSERR_NOERROR && Telephony.DtmfEvent)
    WaitForSingleObject(Telephony.DtmfEvent, ToneWaitMs);
  waveOutUnprepareHeader(stream, &header, sizeof header);
  waveOutClose(stream);
  return 0;
}

// ---- what the rest of the service asks

bool PhoneStatusBusy() {
  DWORD status = 0;
  return ReadDwordValue(HKEY_LOCAL_MACHINE, PhoneStateKey, u"Status", &status) &&
         (status & PhoneStatusHeld);
}

// The registry also shows calls for which no TAPI event has reached this service.
bool IsTalking() { return Telephony.Talking || PhoneStatusBusy(); }

// Unlike IsTalking, this includes ringing and dialing. The registry's call count is read only when
// none of the three flags is up.
bool IsInCall() {
  if (Telephony.Ringing || Telephony.Dialing || Telephony.Talking) return true;
  DWORD active = 0;
  return ReadDwordValue(HKEY_LOCAL_MACHINE, PhoneStateKey, u"Active Call Count", &active) &&
         active > 0;
}
