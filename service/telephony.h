// Telephony in the service: the line, the call flags the rest of the service reads, the key
// tones and the calls it places. Until the line is driven, no call is ever up.
#pragma once

#include <atomic>

#include "platform/platform.h"

extern std::atomic<BYTE> Ringing;
extern std::atomic<BYTE> Talking;
extern std::atomic<BYTE> Dialing;
extern std::atomic<BYTE> OnHold;
extern bool PhoneKeyPressed;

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
