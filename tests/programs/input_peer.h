// What input_program reports to the test's window (class kTestClass), by posted messages.
#pragma once

#include "platform/window/messages.h"

namespace input_peer {

constexpr const char16_t* kTestClass = u"InputTest";
constexpr UINT kHookSaw = WM_APP + 20;    // "hook": wParam the key, lParam 1 for a release
constexpr UINT kPowerSaw = WM_APP + 21;   // "power": wParam Message, lParam Flags
constexpr UINT kPowerInfo = WM_APP + 22;  // "power": after kPowerSaw(PBT_POWERINFOCHANGE):
                                          // wParam the percent, lParam the AC line status
constexpr UINT kReady = WM_APP + 23;      // the hook or the notification request is in place

// The key the peer's hook swallows; it hands every other key on.
constexpr DWORD kSwallowedKey = 0x75;  // volume up

}  // namespace input_peer
