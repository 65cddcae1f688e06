#include "service/telephony.h"

#include "common/log.h"

std::atomic<BYTE> Ringing{0};
std::atomic<BYTE> Talking{0};
std::atomic<BYTE> Dialing{0};
std::atomic<BYTE> OnHold{0};
bool PhoneKeyPressed = false;

bool IsInCall() { return Ringing || Talking || Dialing || OnHold; }
bool IsTalking() { return Talking != 0; }
bool PhoneStatusHeld() { return OnHold != 0; }
void InitTelephony() {}
void ShutdownTelephony() {}
void CloseCurrentLine() {}
int DropConnectedCall() { return 0; }
void PlacePhoneCall(const WCHAR*) {}
void PlayDtmf(WPARAM) {}
void PhoneKey(WPARAM) { PhoneKeyPressed = true; }
