// The lock, unlock and reminder sounds, and the vibrations the service makes for them.
#pragma once

#include "platform/platform.h"

// Sound profile values (GetSoundProfile).
constexpr BYTE PROFILE_SILENT = 1;
constexpr BYTE PROFILE_NORMAL = 2;
constexpr BYTE PROFILE_VIBRATE = 3;

void PlayLockSound();
void PlayUnlockSound();
void PlayRemindSound(BYTE withVibration);
