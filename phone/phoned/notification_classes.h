// The shell's notification classes of the device's own events (messages, missed calls,
// reminders): each a subkey of HKCU ControlPanel\Notifications with its "Options" (a DWORD of
// NOTIFICATION_OPTION_* bits, which the user sets in the control panel). Loop thread only.
#pragma once

#include <cstdint>
#include <string>

namespace noteclass {

enum class Class { Sms, Mms, Email, MissedCall, Reminder };

// Option bits: what the device does when an event of the class happens.
constexpr uint32_t kSound = 0x1;
constexpr uint32_t kRepeat = 0x2;
constexpr uint32_t kVibrate = 0x4;
constexpr uint32_t kBubble = 0x8;  // a message on the screen

std::u16string Id(Class c);  // "{8-4-4-4-12}"
uint32_t Options(Class c);   // 0 when the class has none
void WriteDefaults();        // for the classes that have no options yet

}  // namespace noteclass
