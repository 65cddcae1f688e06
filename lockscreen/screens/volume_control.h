// The volume control over whatever is in front (screen state 3: the system volume, the ring
// level, Silent and Vibrate) or over a call (state 4: the phone's in-call volume), and the sound
// profile switches that the slider's left end uses too. It closes itself 3 s after the last action.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

// Volumes are 16 bits a channel; the bars show 15 steps of 0x1111, the ring level 0..5 three rows
// a step; a key moves a fifth of the range.
constexpr DWORD kVolumeStep = 4369;      // 0x1111, one row of a bar
constexpr DWORD kVolumeKeyStep = 13107;  // 0x3333
constexpr DWORD kVolumeMax = 0xFFFF;
constexpr int kBarRows = 15;
constexpr DWORD kRingLevels = 5;

struct VolumeControlPictures {
  Surface Button;      // vcbutton.png: two cells, off and on
  Surface Bar;         // vcbar.png, or vcibar.png in a call: four segments high
  Surface Background;  // the composed screen behind the control, labels included
  Surface Label;       // one label while it is rendered into the background
};
extern VolumeControlPictures VolumePictures;

struct VolumeControlState {
  // Layout.
  int ButtonWidth, ButtonHeight, ButtonX, SilentButtonY, VibrateButtonY;
  int BarWidth, SegmentHeight, BarTop;  // the bar is kBarRows segments high
  int SystemBarX, RingBarX, InCallBarX;
  // What the pen pressed, until its release.
  BYTE SilentPressed, VibratePressed, BeepAtRelease, RingPreviewAtRelease;
  HWND FrontWindow;  // in front when the control opened
  // The phone device of the in-call volume.
  HPHONEAPP PhoneApp;
  HPHONE Phone;
  DWORD HookSwitch;  // PHONEHOOKSWITCHDEV_*
  BYTE PhoneOpen;
};
extern VolumeControlState Volume;

void LoadVolumeControl();
void VolumeControl2Normal();

bool InitInCallVolume();
void SetInCallVolume(DWORD v);
DWORD GetInCallVolume();
void InCallVolumeUp(DWORD v, DWORD step);
void InCallVolumeDown(DWORD v, DWORD step);
void SystemVolumeUp(DWORD v, DWORD step);
void SystemVolumeDown(DWORD v, DWORD step);
// The wave volume of both channels (in the normal profile), and the ring level 0..5.
void SetSystemVolume(DWORD v);
void SetRingLevel(DWORD n);
void SetRingLevelFromBar(DWORD n);
// kind 1 the system volume, 2 the ringer: the maker's copies of the value.
void SaveHtcVolume(int kind, DWORD value);

// The sound type of every sound event: vibrate and on, none and on, and on.
void ChangeVibrate();
void ChangeSilent();
void SoundOn();
void RingPreview();

// The wave volume as one channel: the bitwise OR of the two.
DWORD SystemVolume();
DWORD RingLevel();

// Pen and keys while the control is up (states 3 and 4).
bool VolumeControlPenDown(int x, int y);
void VolumePenMove(int x, int y);
void InCallVolumePenMove(int x, int y);
void VolumeControlPenMove(int x, int y);
void VolumeControlPenUp();
void VolumeControlKey(UINT key);
int CurrentCallVolume();

void DrawVolumeBar(int x, int level);
void DrawVolumeControl(BYTE opacity);
void DrawInCallVolume(BYTE opacity);
