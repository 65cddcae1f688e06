// The device's sound settings: the sound profile of the sound events (SndGetSound and
// SndSetSound, which the shell keeps as ControlPanel\Notifications\ShellOverrides "Mode") and
// the wave-out volume of the device. Our own declarations.
#pragma once

#include "platform/base/types.h"

enum SND_EVENT {
  SND_EVENT_ALL = 0,  // every sound event together
};

enum SND_SOUNDTYPE {
  SND_SOUNDTYPE_ON = 0,
  SND_SOUNDTYPE_FILE = 1,
  SND_SOUNDTYPE_VIBRATE = 2,
  SND_SOUNDTYPE_NONE = 3,
};

struct SNDFILEINFO {
  WCHAR szPathName[MAX_PATH];
  WCHAR szDisplayName[MAX_PATH];
  SND_SOUNDTYPE sstType;
};

// Only SND_EVENT_ALL. The profile is on (Mode 0, or no Mode), vibrate (Mode 1) or none (any other
// Mode); setting it writes Mode 0, 1 or 2 (the broker tells whoever watches it). E_INVALIDARG for
// another event or type, E_FAIL without a device.
HRESULT SndGetSound(SND_EVENT event, SNDFILEINFO* info);
HRESULT SndSetSound(SND_EVENT event, const SNDFILEINFO* info, BOOL suppress_ui);
