// Telephony in the service: the line, the call flags the rest of the service reads, the key
// tones and the calls it places. Until the line is driven, no call is ever up.
#pragma once

#include "platform/platform.h"
#include "service/shared_value.h"

// The call flags are written by the telephony callback and read by every thread.
struct TelephonyState {
  Shared<BYTE> Ringing;
  Shared<BYTE> Talking;
  Shared<BYTE> Dialing;
  Shared<BYTE> OnHold;
  bool PhoneKeyPressed = false;  // PhoneKey ran since the call began ringing
  Shared<DWORD> LastCallDisconnectTick;  // 0: none; read by the power thread at display-on
  HANDLE DtmfEvent = nullptr;  // manual-reset, for the key tones
};
extern TelephonyState Telephony;

bool IsInCall();  // ringing, talking, on hold or dialing
bool IsTalking();
bool PhoneStatusHeld();  // the phone status shows a held call (0x4000)
void InitTelephony();
void ShutdownTelephony();
void CloseCurrentLine();
int DropConnectedCall();
void PlacePhoneCall(const WCHAR* number);
void PlayDtmf(WPARAM key);
void PhoneKey(WPARAM key);
