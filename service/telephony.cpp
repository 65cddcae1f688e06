#include "service/telephony.h"

#include "common/log.h"

TelephonyState Telephony;

bool IsInCall() { return Telephony.Ringing || Telephony.Talking || Telephony.Dialing || Telephony.OnHold; }
bool IsTalking() { return Telephony.Talking != 0; }
bool PhoneStatusHeld() { return Telephony.OnHold != 0; }
void InitTelephony() {}
void ShutdownTelephony() {}
void CloseCurrentLine() {}
int DropConnectedCall() { return 0; }
void PlacePhoneCall(const WCHAR*) {}
void PlayDtmf(WPARAM) {}
void PhoneKey(WPARAM) { Telephony.PhoneKeyPressed = true; }
