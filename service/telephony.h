// Telephony in the service: the lines it watches, the calls in their slots, the flags the rest of
// the service reads, the phone keys of the lock screen's call screens, the dial pad's calls and
// the key tones.
#pragma once

#include "platform/platform.h"
#include "service/shared_value.h"

constexpr int VoiceSlots = 2;
constexpr int DataSlots = 2;

// A line device as InitTapi found it.
struct LineDeviceRecord {
  BYTE Voice = 0;  // its media modes include interactive voice
  DWORD ApiVersion = 0;
  DWORD Addresses = 0;
  DWORD DeviceId = 0;
};

// What FindCallMedia tells of a call.
enum class CallMedia : BYTE { Unknown = 0, Voice = 1, Data = 2 };

// The call flags are written by the telephony callback (on the UI thread) and read by every
// thread.
struct TelephonyState {
  HLINEAPP LineApp = 0;
  DWORD LineDevices = 0;
  HLINE* Lines = nullptr;  // one a device, 0 when not opened
  LineDeviceRecord* Devices = nullptr;
  HLINE OutgoingLine = 0;  // the first line that opened: it watches every call
  HLINE MakeCallLine = 0;  // its device opened again for the calls the service places
  HCALL OutgoingCall = 0;
  LONG MakeCallRequest = 0;
  HCALL VoiceCalls[VoiceSlots] = {};
  HCALL DataCalls[DataSlots] = {};
  HCALL CurrentCall = 0;
  HCALL OfferingCall = 0;
  Shared<BYTE> Ringing;  // an offered call is waiting
  Shared<BYTE> Dialing;
  Shared<BYTE> Talking;
  BYTE CallWaiting = 0;  // the call was offered while another talked
  BYTE NumberWithheld = 0;
  BYTE EndAndAnswer = 0;         // the connection that end-and-answer makes is not announced
  bool PhoneKeyPressed = false;  // PhoneKey ran since the call began ringing
  Shared<DWORD> LastCallDisconnectTick;  // 0: none; read by the power thread at display-on
  HANDLE DtmfEvent = nullptr;            // manual-reset, set by the tone's end
};
extern TelephonyState Telephony;

// ---- the line

LONG InitTapi();  // 0, or the failure it logged
void ShutdownTapi();
// The line callback.
void IncomingNumber(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                    DWORD_PTR param2, DWORD_PTR param3);
bool IsCallOnHold(HCALL call);
CallMedia FindCallMedia(HCALL call);
void CollectCalls(HLINE line);

// ---- the calls

// Ends the active call and takes a held one back; 1 when a drop was accepted.
int DropConnectedCall();
bool DropOfferingCall();
bool MakePhoneCall(const WCHAR* number);
// Drops the call the service placed and closes its line. A live call is kept when asked (an
// unlock never hangs up the dial pad's call).
enum class LiveCall : BYTE { Drop, Keep };
void CurrentLineClose(LiveCall live = LiveCall::Drop);
// The call placed for the dial pad has not ended.
bool MadeCallLive();
// The dial pad's number is one the phone may call without the PIN.
bool IsEmergencyListed(const WCHAR* number);

// ---- the lock screen's phone keys and tones

constexpr WPARAM PhoneKeyAnswer = 112;        // VK_F1
constexpr WPARAM PhoneKeyIgnore = 113;        // VK_F2: ignore or end
constexpr WPARAM PhoneKeyEndAndAnswer = 115;  // VK_F4
void PhoneKey(WPARAM key);
void PressIncomingSoftkey(WPARAM n);
void PlayKeyTone(WPARAM key);
int PlayDtmfTone(DWORD high, DWORD low);

// ---- what the rest of the service asks

bool PhoneStatusBusy();  // the phone status shows a held call (0x4000)
bool IsTalking();        // talking, or a call is held
bool IsInCall();         // ringing, dialing or talking, or the phone counts an active call
