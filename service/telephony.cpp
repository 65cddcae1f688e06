#include "service/telephony.h"

#include "common/log.h"

TelephonyState Telephony;

bool IsInCall() { return Telephony.Ringing || Telephony.Talking || Telephony.Dialing || Telephony.OnHold; }
bool IsTalking() { return Telephony.Talking != 0; }
bool PhoneStatusHeld() { return Telephony.OnHold != 0; }

// Stand-in: no line until telephony is driven.
void InitTelephony() {}

// Stand-in: no line until telephony is driven.
void ShutdownTelephony() {}

// Stand-in: no line until telephony is driven.
void CloseCurrentLine() {}

// Stand-in: no call to drop until telephony is driven.
int DropConnectedCall() { return 0; }

// Stand-in: no call placed until telephony is driven.
void PlacePhoneCall(const WCHAR*) {}

// Stand-in: no key tones until telephony is driven.
void PlayDtmf(WPARAM) {}

// Stand-in: the key is only noted until the incoming-call window is driven.
void PhoneKey(WPARAM) { Telephony.PhoneKeyPressed = true; }
