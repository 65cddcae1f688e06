// The telephony family's interface to the rest of phoned: the calls on the line, what the
// network does to them, and what the phone program (an owner of every call) does. Every change
// is told to the line apps, written to the trace and handed to the change listener. Loop thread
// only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "phone/phoned/profile.h"

namespace telephony {

struct Call {
  uint32_t id = 0;
  uint32_t state = 0;       // LINECALLSTATE_*
  uint32_t state_mode = 0;  // LINEDISCONNECTMODE_* of a disconnected call
  uint32_t states = 0;      // every state it has been in
  uint32_t media = 0;       // LINEMEDIAMODE_*
  bool incoming = false;
  std::u16string number;        // the caller's number, or the number dialled
  std::u16string network_name;  // the caller's name as the network gives it
  uint32_t caller_flags = 0;    // LINECALLPARTYID_*
  uint32_t made_on_line = 0;    // the line that dialled it (0: the phone program)
  std::set<uint32_t> owners;    // programs that own it beside the phone program
  uint64_t started_ms = 0;      // device time
  uint64_t connected_ms = 0;    // 0: never connected
  uint64_t started_filetime = 0;

  bool voice() const;
  bool live() const;  // not idle
};

// The live calls, oldest first.
const std::vector<Call>& Calls();
const Call* Find(uint32_t id);
const Call* FindIn(uint32_t states);  // the oldest live call in one of the states

using ChangeListener = void (*)(const Call& call, uint32_t old_state);
void OnChange(ChangeListener listener);

// What the network does. Incoming gives the new call, 0 when the line is full (two voice calls).
uint32_t Incoming(const std::u16string& number, const std::u16string& name, uint32_t caller_flags,
                  uint32_t media);
bool RemoteAnswer(uint32_t id);
bool RemoteHangup(uint32_t id, bool busy);

// What an owner of the call does (`by` the program, 0 for the phone program), traced as
// "call-op": LINEERR_* or 0.
long Answer(uint32_t id, uint32_t by);  // holds the connected call first
long Drop(uint32_t id, uint32_t by);
long Hold(uint32_t id, uint32_t by);
long Unhold(uint32_t id, uint32_t by);  // holds the connected call first
// A new outgoing call (0 with *error when it cannot be made).
uint32_t Dial(const std::u16string& number, uint32_t media, long* error);

// The speakerphone: the phone device's hook-switch modes follow it.
void SetSpeaker(bool on);

// The device profile of this boot, read once: "telephony" (false: no line, phone device or SIM),
// "sim", "language", "emergency" (the numbers), "phonewindows".
const profile::Profile& BootProfile();
bool ProfileFlag(const char* key, bool missing);

// The program that the phone program is, as the line apps see it.
constexpr const char16_t* kPhoneProgramName = u"cprog.exe";

}  // namespace telephony
