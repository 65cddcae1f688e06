// The volume control over the lock screen or a call.
#pragma once

#include "platform/platform.h"

// Toggles the ring mode between ringing and vibrating.
void ChangeVibrate();
bool VolumeControlPenDown(int x, int y);
void VolumeControlPenMove(int x, int y);
void VolumeControlPenUp();
void VolumeControlKey(UINT key);
int CurrentCallVolume();
void DrawVolumeControl(BYTE opacity);

// ---- Opening and closing (until it is built the control is a screen state that closes again
// through timer 1037).
void LoadVolumeControl();
void VolumeControl2Normal();
