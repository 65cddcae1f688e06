/*
 * Shows the volume and changes it by pen or key: two bars and two profile buttons normally, a
 * single bar for the phone device during a call. LoadVolumeControl picks the mode, places the
 * pictures, composes a background and brings the lock window forward; VolumeControl2Normal undoes
 * this. The levels are not kept here: the handlers and the drawing read them again from the wave
 * device, the registry or the phone. A bar changes as soon as the pen touches it, while buttons
 * and sounds wait for VolumeControlPenUp, which learns of them through flags in Volume. Setting a
 * level restarts the close timer, and ArmClose(0) ends the control.
 */
#include "lockscreen/screens/volume_control.h"

#include <algorithm>

#include "common/langfile.h"
#include "common/log.h"
#include "common/protocol.h"
#include "graphics/blit.h"
#include "graphics/text.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/sounds.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"

VolumeControlPictures VolumePictures;
VolumeControlState Volume;

namespace {

constexpr UINT kCloseMs = 3000;
constexpr UINT kBeepType = 1;  // MessageBeep's type of the control's clicks
constexpr BYTE kBarOpacity = 29, kButtonOpacity = 30, kHeldOpacity = 20, kDimmedScreen = 11;
constexpr DWORD kVibrateMs = 150;
constexpr DWORD kSoundOnVolume = 13107;         // a device switched on at volume 0 gets a fifth
constexpr DWORD kRingLevelVolume = 0x33333333;  // one ring level on both channels
constexpr DWORD kTapiVersion = 0x20000;
constexpr DWORD kSimpleModeCoupled = 1;
constexpr DWORD kHookSwitchInUse =
    PHONEHOOKSWITCHMODE_MIC | PHONEHOOKSWITCHMODE_SPEAKER | PHONEHOOKSWITCHMODE_MICSPEAKER;
constexpr int kHitAbove = 4, kHitBelow = 19;  // a bar's pen area in segments around its top

constexpr LPCWSTR kOverridesKey = u"ControlPanel\\Notifications\\ShellOverrides";
constexpr LPCWSTR kVolumeKey = u"ControlPanel\\Volume";
constexpr LPCWSTR kRingKey = u"ControlPanel\\SoundCategories\\Ring";
constexpr LPCWSTR kOverlayKey = u"Software\\HTC\\VolumeOverlay";

// v must fit in 16 bits, or its upper half would mix with the other channel's copy: 0x3333 becomes
// 0x33333333.
DWORD BothChannels(DWORD v) { return v | v << 16; }

void WriteDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD value) {
  HKEY k = nullptr;
  if (RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(k);
}

void ArmClose(UINT ms = kCloseMs) { SetLockTimer(LockTimer::VolumeClose, ms); }

// No sound in the silent profile.
void Beep() {
  if (GetSoundProfile() != PROFILE_SILENT) MessageBeep(kBeepType);
}

bool NormalProfile() { return GetSoundProfile() == PROFILE_NORMAL; }

DWORD SimpleMode() {
  DWORD mode = 0;
  RegistryGetDWORD(HKEY_LOCAL_MACHINE, kOverlayKey, u"SimpleMode", &mode);
  DebugLog(u"Simple Mode:%d", mode);
  return mode;
}

// Both channels at v, with the maker's copy; false when the device refuses it.
bool SetWaveVolume(DWORD v) {
  SaveHtcVolume(1, BothChannels(v));
  return waveOutSetVolume(nullptr, BothChannels(v)) == MMSYSERR_NOERROR;
}

// Sets one type for all sound events. Sound switched on at wave volume 0 would still be silent, so
// that case is lifted to kSoundOnVolume; another volume is left as it is.
void SetSoundType(SND_SOUNDTYPE type) {
  SNDFILEINFO info{};
  info.sstType = type;
  SndSetSound(SND_EVENT_ALL, &info, TRUE);
  DWORD wave = 0;
  if (type == SND_SOUNDTYPE_ON && waveOutGetVolume(nullptr, &wave) == MMSYSERR_NOERROR && wave == 0)
    waveOutSetVolume(nullptr, BothChannels(kSoundOnVolume));
}

SND_SOUNDTYPE SoundType() {
  SNDFILEINFO info{};
  SndGetSound(SND_EVENT_ALL, &info);
  return info.sstType;
}

// ---- layout and pictures

bool LoadBar(bool inCall) {
  if (inCall && LoadPicture(VolumePictures.Bar, u"vcibar.png")) return true;
  return LoadPicture(VolumePictures.Bar, u"vcbar.png");
}

// Needs the pictures loaded, since the sizes come from them. The bar picture stacks four segments,
// and four picture heights plus the two buttons are centred: a 640 high screen, 40 high buttons
// and an 80 high picture give BarTop (640 - 80 - 320) / 2 = 120 and segments of 20.
void LayOut() {
  VolumeControlState& v = Volume;
  const int w = Layout.ScreenWidth, h = Layout.ScreenHeight;
  v.ButtonWidth = VolumePictures.Button.width / 2;
  v.ButtonHeight = VolumePictures.Button.height;
  v.BarWidth = VolumePictures.Bar.width;
  v.SegmentHeight = VolumePictures.Bar.height / 4;
  v.BarTop = (h - 2 * v.ButtonHeight - 4 * int(VolumePictures.Bar.height)) / 2;
  v.ButtonX = (w - v.ButtonWidth) / 2;
  v.SilentButtonY = Settings.TextHeight + kBarRows * v.SegmentHeight + v.BarTop;
  v.VibrateButtonY = v.SilentButtonY + v.ButtonHeight;
  v.SystemBarX = (w / 2 - v.BarWidth) / 2 + 10;
  v.RingBarX = w / 2 + (w / 2 - v.BarWidth) / 2;
  v.InCallBarX = (w - v.BarWidth) / 2;
}

// One Label surface serves all texts, so each must be drawn before the next is rendered.
void RenderLabel(LPCWSTR text) {
  DrawPlainText(VolumePictures.Label, Display, Settings.TextHeight, 700, RGB(255, 255, 255), text,
                0, 0, 0, 0, 0);
}

void DrawLabelUnder(int barX, LPCWSTR text) {
  RenderLabel(text);
  const int x = barX + (Volume.BarWidth - int(VolumePictures.Label.width)) / 2;
  VolumePictures.Label.DrawPart(Display, x, Volume.BarTop + kBarRows * Volume.SegmentHeight, 0, 0,
                                0, 0, DRAW_COLORKEY, OPACITY_FULL);
}

// The screen behind the control, with the labels of its state, kept as one picture.
void ComposeBackground(bool inCall) {
  Surface& background = VolumePictures.Background;
  if (Settings.TransparentVC) {
    if (background.CaptureScreen(Display, nullptr))
      background.CopyToBackBuffer(Display, kDimmedScreen);
  } else {
    WCHAR path[MAX_PATH];
    Surface loaded;
    if (ThemePicturePath(u"vcbg.png", path) && loaded.LoadFile(Display, path, 0, 0, 0) &&
        Surface::Scale(background, Display, loaded, Layout.ScreenWidth, Layout.ScreenHeight, true,
                       false))
      background.CopyToBackBuffer(Display, OPACITY_FULL);
  }
  if (inCall) {
    DrawLabelUnder(Volume.InCallBarX, s_Volume);
  } else {
    DrawLabelUnder(Volume.SystemBarX, s_System);
    DrawLabelUnder(Volume.RingBarX, s_Ringtone);
  }
  background.Load(Display, nullptr, 0, 0, 0, false);
}

// PhoneOpen turns this into a no-op when no phone was opened. The device is closed before the TAPI
// session it belongs to.
void ClosePhoneDevice() {
  if (!Volume.PhoneOpen) return;
  phoneClose(Volume.Phone);
  phoneShutdown(Volume.PhoneApp);
  Volume.PhoneOpen = 0;
}

void ClearPressed() {
  Volume.SilentPressed = Volume.VibratePressed = Volume.BeepAtRelease =
      Volume.RingPreviewAtRelease = 0;
}

// ---- the pen

bool InsideButton(int y, int x, int buttonY) {
  return x >= Volume.ButtonX && x < Volume.ButtonX + Volume.ButtonWidth && y >= buttonY &&
         y < buttonY + Volume.ButtonHeight;
}

// The pen may overshoot both ends of the bar: with segments of 10 and a top of 100, y from 60 to
// 289 counts. A segment height of 0 is never hit, which also keeps BarRow from dividing by zero.
bool InBarArea(int barX, int x, int y) {
  const int s = Volume.SegmentHeight;
  return s > 0 && x >= barX && x < barX + Volume.BarWidth && y >= Volume.BarTop - kHitAbove * s &&
         y < Volume.BarTop + kHitBelow * s;
}

// The bar's row under the pen: negative above its top.
int BarRow(int y) {
  const int offset = y - Volume.BarTop, s = Volume.SegmentHeight;
  return offset >= 0 ? offset / s : -((-offset + s - 1) / s);
}

// A level of the volume bars from the row the pen is on: full above the top, empty below.
DWORD VolumeAtRow(int row) {
  return kVolumeMax - kVolumeStep * DWORD(std::clamp(row, 0, kBarRows));
}

DWORD RingLevelAtRow(int row) {
  return kRingLevels - DWORD(std::clamp(row / 3, 0, int(kRingLevels)));
}

// Goes one step towards the pen with each move instead of jumping to it. One row either side of
// the topmost filled one is tolerated, so a resting pen does not make the level swing: with 15
// rows and 5 filled, rows 9 to 11 change nothing, 12 lowers and 8 raises.
void FollowSystemBar(int y) {
  const DWORD v = SystemVolume();
  const int n = int(v / kVolumeStep), row = BarRow(y), filledTop = kBarRows - n;
  if (row > filledTop + 1) {
    // At the last step down the control goes silent, once: the pen's further moves leave it so.
    if (n == 1) {
      // ChangeSilent is a toggle and leaves the volume at one step, so without this test the next
      // move would switch the sound on again.
      if (GetSoundProfile() != PROFILE_SILENT) ChangeSilent();
    } else {
      SystemVolumeDown(v, kVolumeStep);
    }
  } else if (row < filledTop - 1) {
    SystemVolumeUp(v, kVolumeStep);
  }
  Volume.BeepAtRelease = 1;
}

// Works like FollowSystemBar, with three rows to a level. The level is set even when it did not
// change, which restarts the close timer.
void FollowRingBar(int y) {
  DWORD m = RingLevel();
  const int row = BarRow(y), filledTop = kBarRows - 3 * int(m);
  if (row > filledTop + 1)
    m = m > 0 ? m - 1 : 0;
  else if (row < filledTop - 1)
    m = std::min(m + 1, kRingLevels);
  SetRingLevelFromBar(m);
  Volume.RingPreviewAtRelease = 1;
}

void DrawToggle(int y, bool on, bool held, LPCWSTR text) {
  Surface& button = VolumePictures.Button;
  const int w = Volume.ButtonWidth;
  button.DrawPart(Display, Volume.ButtonX, y, w, 0, on ? w : 0, 0, DRAW_OPACITY, kButtonOpacity);
  if (held) button.DrawPart(Display, Volume.ButtonX, y, w, 0, 0, 0, DRAW_OPACITY, kHeldOpacity);
  RenderLabel(text);
  Surface& label = VolumePictures.Label;
  label.DrawPart(Display, Volume.ButtonX + (w - int(label.width)) / 2,
                 y + (Volume.ButtonHeight - int(label.height)) / 2, 0, 0, 0, 0, DRAW_COLORKEY,
                 OPACITY_FULL);
}

void DrawCommon(BYTE a) {
  VolumePictures.Background.CopyToBackBuffer(Display, OPACITY_FULL);
  if (!Settings.TransparentVC) DrawCurtainAndTopBar(a);
}

bool IsUpKey(UINT key) { return key == VK_F6 || key == VK_UP || key == VK_PRIOR; }
bool IsDownKey(UINT key) { return key == VK_F7 || key == VK_DOWN || key == VK_NEXT; }

// The keys walk one ladder. Down lowers the volume, goes silent from a volume of at most
// kVolumeKeyStep, then from silent to vibrate, where it stops. Up goes from vibrate to silent,
// then switches the sound on and raises the volume.
void SystemKey(UINT key) {
  const DWORD v = SystemVolume();
  const BYTE profile = GetSoundProfile();
  if (IsUpKey(key)) {
    if (profile == PROFILE_VIBRATE) {
      ChangeSilent();
    } else {
      if (profile == PROFILE_SILENT) SoundOn();
      SystemVolumeUp(v, kVolumeKeyStep);
    }
    Beep();
  } else if (IsDownKey(key)) {
    if (profile == PROFILE_SILENT) {
      SetWaveVolume(0);
      ChangeVibrate();
    } else if (profile == PROFILE_NORMAL && v > kVolumeKeyStep) {
      SystemVolumeDown(v, kVolumeKeyStep);
      Beep();
    } else if (profile == PROFILE_NORMAL) {
      ChangeSilent();
    }
  }
}

}  // namespace

// ---- opening and closing

void LoadVolumeControl() {
  const BYTE state = State.ScreenState;
  // The pads, the shutdown slider and a ringing call's screen keep the screen.
  if (state == SCREEN_INCOMING_CALL || state == SCREEN_VOLUME || state == SCREEN_VOLUME_IN_CALL ||
      state == SCREEN_PIN || state == SCREEN_DIAL_PAD || state == SCREEN_SHUTDOWN)
    return;
  const bool inCall = State.CallTalking || State.CallDialing;
  if (inCall) {
    // Tried before anything changes, so a phone that cannot be opened leaves the screen as it was.
    if (!InitInCallVolume()) return;
    VolumePictures.Button.Release(true);
  } else {
    LoadPicture(VolumePictures.Button, u"vcbutton.png");
  }
  State.ScreenState = inCall ? SCREEN_VOLUME_IN_CALL : SCREEN_VOLUME;
  PostToService(WM_VolumeControl, 1, 0);
  // The order from here matters: the bar's size feeds LayOut, LayOut's places feed the background,
  // and the front window and the background are both taken before the lock window comes forward.
  LoadBar(inCall);
  LayOut();
  Volume.FrontWindow = GetForegroundWindow();
  ClearPressed();
  ComposeBackground(inCall);
  UpdateTime2();
  Display.Resume();
  DebugLog(u"Start Volume Control");
  SetScreenTimer(0);
  ShowWindow(Program.LockWindow, SW_SHOW);
  BringLockToFront();
  ArmClose();
  DrawScreen(OPACITY_FULL, OPACITY_FULL);
}

void VolumeControl2Normal() {
  if (State.ScreenState != SCREEN_VOLUME && State.ScreenState != SCREEN_VOLUME_IN_CALL) return;
  KillLockTimer(LockTimer::VolumeClose);
  PostToService(WM_VolumeControl, 0, 0);
  const HWND front = Volume.FrontWindow;
  DebugLog(u"VolumeControl2Normal %0X", unsigned(uintptr_t(front)));
  if (front && IsWindowVisible(front)) {
    ShowWindow(front, SW_SHOW);
    SetForegroundWindow(front);
  }
  // A lock screen that is up stays up, whatever was in front of it.
  if (front == Program.LockWindow || State.LockScreenUp) {
    SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
  } else {
    KillAllTimer(1);
    ShowWindow(Program.LockWindow, SW_HIDE);
  }
  // The state to return to is worked out from the call as it is now, not remembered from the
  // opening, since dialling may have ended meanwhile.
  const bool backToDialing =
      Settings.CallerID && State.LastCallKind == CALL_OUTGOING && State.CallDialing;
  State.ScreenState = backToDialing ? SCREEN_OUTGOING_CALL : SCREEN_LOCK;
  VolumePictures.Background.Release(true);
  VolumePictures.Button.Release(true);
  ClosePhoneDevice();
  ClearPressed();
  SetScreenTimer(0);
}

// ---- the in-call volume

bool InitInCallVolume() {
  PHONEINITIALIZEEXPARAMS params{};
  params.dwTotalSize = sizeof(params);
  params.dwOptions = PHONEINITIALIZEEXOPTION_USEEVENT;
  DWORD devices = 0, version = kTapiVersion;
  LONG result = phoneInitializeEx(&Volume.PhoneApp, Program.AppInstance, nullptr, u"Varnel",
                                  &devices, &version, &params);
  DebugLog(u"IC 1: %d", result);
  if (result != 0) return false;
  DWORD negotiated = 0;
  LINEEXTENSIONID extension{};
  result = phoneNegotiateAPIVersion(Volume.PhoneApp, 0, kTapiVersion, kTapiVersion, &negotiated,
                                    &extension);
  DebugLog(u"IC 2: %d", result);
  result = phoneOpen(Volume.PhoneApp, 0, &Volume.Phone, negotiated, 0, 0, PHONEPRIVILEGE_OWNER);
  DebugLog(u"IC 3: %d", result);
  if (params.Handles.hEvent) CloseHandle(params.Handles.hEvent);  // no phone messages are read
  if (result != 0) {
    phoneShutdown(Volume.PhoneApp);
    return false;
  }
  PHONESTATUS status{};
  status.dwTotalSize = sizeof(status);
  result = phoneGetStatus(Volume.Phone, &status);
  DebugLog(u"IC GetStatus(%d) sp=%d he=%d ha=%d", result, status.dwSpeakerHookSwitchMode,
           status.dwHeadsetHookSwitchMode, status.dwHandsetHookSwitchMode);
  // The hook-switch device in use: off hook, with its microphone or speaker.
  Volume.HookSwitch = status.dwSpeakerHookSwitchMode & kHookSwitchInUse ? PHONEHOOKSWITCHDEV_SPEAKER
                      : status.dwHeadsetHookSwitchMode & kHookSwitchInUse
                          ? PHONEHOOKSWITCHDEV_HEADSET
                          : PHONEHOOKSWITCHDEV_HANDSET;
  DebugLog(u"IC Hook: %d", Volume.HookSwitch);
  Volume.PhoneOpen = 1;
  return true;
}

// Volume and gain get the same number, and GetInCallVolume relies on that: it reads back only the
// gain.
void SetInCallVolume(DWORD v) {
  ArmClose();
  LONG volume = phoneSetVolume(Volume.Phone, Volume.HookSwitch, v);
  DebugLog(u"SetInCallVolumeV: %d(%d) %d", volume, Volume.HookSwitch, v);
  LONG gain = phoneSetGain(Volume.Phone, Volume.HookSwitch, v);
  DebugLog(u"SetInCallVolumeG: %d(%d) %d", gain, Volume.HookSwitch, v);
}

DWORD GetInCallVolume() {
  DWORD gain = 0;
  LONG result = phoneGetGain(Volume.Phone, Volume.HookSwitch, &gain);
  DebugLog(u"GetInCallVolume: %d(%d)", gain, result);
  return result == 0 ? std::min(gain, kVolumeMax) : 0;
}

void InCallVolumeUp(DWORD v, DWORD step) {
  const DWORD next = std::min(v + step, kVolumeMax);
  DebugLog(u"New InCallVC:%d", next);
  SetInCallVolume(next);
}

// Compared before subtracting, since an unsigned number would wrap: 0x1000 less 0x3333 gives 0 and
// not a huge volume.
void InCallVolumeDown(DWORD v, DWORD step) {
  const DWORD next = v < step ? 0 : v - step;
  DebugLog(u"New InCallVC:%d", next);
  SetInCallVolume(next);
}

// ---- the system volume and the ring level

void SystemVolumeUp(DWORD v, DWORD step) {
  const DWORD next = std::min(v + step, kVolumeMax);
  DebugLog(u"New VC up:%0X", next);
  SetSystemVolume(next);
}

void SystemVolumeDown(DWORD v, DWORD step) {
  const DWORD next = v < step ? 0 : v - step;
  DebugLog(u"New VC down:%0X", next);
  SetSystemVolume(next);
}

// Outside the normal profile v does not reach the device; the sound is only switched on.
void SetSystemVolume(DWORD v) {
  ArmClose();
  if (NormalProfile()) {
    if (!SetWaveVolume(v)) return;
  } else {
    SoundOn();
  }
  if (SimpleMode() != kSimpleModeCoupled) return;
  // The low hex digit stands for the whole volume when its four digits are alike: 0xFFFF gives 15
  // / 3 = 5 and 0x6666 gives 2. A volume above 0 but below kVolumeKeyStep gets 1, where a low
  // digit of 1 or 2 would give 0.
  SetRingLevel(v >= 1 && v < kVolumeKeyStep ? 1 : (v & 0xF) / 3);
}

// n is at most 5, since 5 * 0x33333333 is 0xFFFFFFFF and 6 would overflow. Outside the normal
// profile the level is dropped and only the sound comes on.
void SetRingLevel(DWORD n) {
  ArmClose();
  if (!NormalProfile()) {
    SoundOn();
    return;
  }
  SaveHtcVolume(2, n * kRingLevelVolume);
  WriteDword(HKEY_CURRENT_USER, kRingKey, u"InitVol", n);
}

// In the coupled mode the wave volume follows the ring level. It is written directly and not
// through SetSystemVolume, which would call SetRingLevel again; level 2 becomes 0x66666666, both
// channels at 0x6666.
void SetRingLevelFromBar(DWORD n) {
  SetRingLevel(n);
  if (SimpleMode() != kSimpleModeCoupled) return;
  if (NormalProfile()) {
    SaveHtcVolume(1, n * kRingLevelVolume);
    waveOutSetVolume(nullptr, n * kRingLevelVolume);
  } else {
    SoundOn();
  }
}

void SaveHtcVolume(int kind, DWORD value) {
  WriteDword(HKEY_CURRENT_USER, kOverridesKey, kind == 1 ? u"SavedVolume" : u"SavedRingerVolume",
             value);
  WriteDword(HKEY_CURRENT_USER, kVolumeKey, kind == 1 ? u"Volume" : u"Ringer", value);
  DebugLog(u"HTCV %d %0X", kind, value);
}

// ORs the two channels, which is exact while they are equal, as BothChannels makes them; when one
// is 0 the other counts. A device that cannot be read gives 0.
DWORD SystemVolume() {
  DWORD wave = 0;
  if (waveOutGetVolume(nullptr, &wave) != MMSYSERR_NOERROR) return 0;
  return (wave & 0xFFFF) | (wave >> 16);
}

DWORD RingLevel() {
  DWORD level = 0;
  RegistryGetDWORD(HKEY_CURRENT_USER, kRingKey, u"InitVol", &level);
  return std::min(level, kRingLevels);
}

// ---- the sound profile

void ChangeVibrate() {
  const SND_SOUNDTYPE type = SoundType();
  DebugLog(u"Change Vibrate SND:%d", int(type));
  if (type == SND_SOUNDTYPE_VIBRATE) {
    SetSoundType(SND_SOUNDTYPE_ON);
    return;
  }
  SetSoundType(SND_SOUNDTYPE_VIBRATE);
  PostToService(WM_Vibrate, kVibrateMs, 0);
}

// From vibrate this goes to silent and not to on, which the up key in SystemKey counts on.
void ChangeSilent() {
  const SND_SOUNDTYPE type = SoundType();
  DebugLog(u"Change Silent SND:%d", int(type));
  SetSoundType(type == SND_SOUNDTYPE_NONE ? SND_SOUNDTYPE_ON : SND_SOUNDTYPE_NONE);
}

void SoundOn() { SetSoundType(SND_SOUNDTYPE_ON); }

// The beep at the ring level; the volume as it was before, both channels as they were.
void RingPreview() {
  DWORD before = 0;
  const bool known = waveOutGetVolume(nullptr, &before) == MMSYSERR_NOERROR;
  waveOutSetVolume(nullptr, BothChannels(RingLevel() * kVolumeKeyStep));
  Beep();
  if (known) waveOutSetVolume(nullptr, before);
}

// ---- pen and keys

bool VolumeControlPenDown(int x, int y) {
  if (State.ScreenState == SCREEN_VOLUME) {
    if (InsideButton(y, x, Volume.SilentButtonY)) {
      Volume.SilentPressed = 1;
    } else if (InsideButton(y, x, Volume.VibrateButtonY)) {
      Volume.VibratePressed = 1;
    } else if (InBarArea(Volume.SystemBarX, x, y)) {
      SetSystemVolume(VolumeAtRow(BarRow(y)));
      Volume.BeepAtRelease = 1;
    } else if (InBarArea(Volume.RingBarX, x, y)) {
      SetRingLevelFromBar(RingLevelAtRow(BarRow(y)));
      Volume.RingPreviewAtRelease = 1;
    } else {
      return false;
    }
  } else if (InBarArea(Volume.InCallBarX, x, y)) {
    SetInCallVolume(VolumeAtRow(BarRow(y)));
    Volume.BeepAtRelease = 1;
  } else {
    return false;
  }
  PressFeedback();
  return true;
}

void VolumePenMove(int x, int y) {
  if (Volume.SilentPressed || Volume.VibratePressed) return;
  if (InBarArea(Volume.SystemBarX, x, y)) {
    FollowSystemBar(y);
  } else if (InBarArea(Volume.RingBarX, x, y)) {
    FollowRingBar(y);
  } else {
    ArmClose(0);
  }
}

void InCallVolumePenMove(int x, int y) {
  if (!InBarArea(Volume.InCallBarX, x, y)) {
    ArmClose(0);
    return;
  }
  const DWORD gain = GetInCallVolume();
  // n rows are filled. With n = 5, rows 9 to 11 change nothing, row 12 or a higher number lowers
  // by one step, and row 8 or a smaller number raises by one.
  const int n = int(gain / kVolumeStep), row = BarRow(y);
  if (row > 16 - n)
    SetInCallVolume(gain < kVolumeStep ? 0 : gain - kVolumeStep);
  else if (row < 14 - n)
    SetInCallVolume(std::min(gain + kVolumeStep, kVolumeMax));
  Volume.BeepAtRelease = 1;
}

void VolumeControlPenMove(int x, int y) {
  if (State.ScreenState == SCREEN_VOLUME)
    VolumePenMove(x, y);
  else
    InCallVolumePenMove(x, y);
  SetScreenTimer(0);
}

// A button acts only when the pen is lifted on the one it pressed. A drag that changed both bars
// gives the plain beep, because that flag is tested first. With no flag set the pen touched no
// control, and the screen closes.
void VolumeControlPenUp() {
  const int x = Input.PenX, y = Input.PenY;
  if (Volume.SilentPressed || Volume.VibratePressed) {
    ArmClose();
    if (Volume.SilentPressed && InsideButton(y, x, Volume.SilentButtonY)) ChangeSilent();
    if (Volume.VibratePressed && InsideButton(y, x, Volume.VibrateButtonY)) ChangeVibrate();
    Beep();
  } else if (Volume.BeepAtRelease) {
    Beep();
  } else if (Volume.RingPreviewAtRelease) {
    RingPreview();
  } else {
    ArmClose(0);
  }
  ClearPressed();
  SetScreenTimer(0);
}

void VolumeControlKey(UINT key) {
  if (State.ScreenState == SCREEN_VOLUME) {
    SystemKey(key);
  } else if (IsUpKey(key) || IsDownKey(key)) {
    const DWORD v = GetInCallVolume();
    if (IsUpKey(key))
      InCallVolumeUp(v, kVolumeKeyStep);
    else
      InCallVolumeDown(v, kVolumeKeyStep);
    Beep();
  }
  SetScreenTimer(0);
}

int CurrentCallVolume() { return int(GetInCallVolume()); }

// ---- drawing

void DrawVolumeBar(int x, int level) {
  Surface& bar = VolumePictures.Bar;
  const int s = Volume.SegmentHeight, w = Volume.BarWidth, top = Volume.BarTop;
  if (s <= 0) return;
  level = std::clamp(level, 0, kBarRows);
  // Empty rows from the first segment, filled ones from the fourth; between them the end cap of
  // the second and third segments over the last empty row and the first filled one.
  const int cap = level == 0 ? kBarRows : level == kBarRows ? -2 : kBarRows - level - 1;
  for (int row = 0; row < cap; ++row)
    bar.DrawPart(Display, x, top + row * s, w, s, 0, 0, DRAW_OPACITY, kBarOpacity);
  if (cap >= 0 && cap < kBarRows)
    bar.DrawPart(Display, x, top + cap * s, w, 2 * s, 0, s, DRAW_OPACITY, kBarOpacity);
  for (int row = cap + 2; row < kBarRows; ++row)
    bar.DrawPart(Display, x, top + row * s, w, s, 0, 3 * s, DRAW_OPACITY, kBarOpacity);
}

void DrawVolumeControl(BYTE a) {
  DrawCommon(a);
  DrawVolumeBar(Volume.SystemBarX, int(SystemVolume() / kVolumeStep));
  DrawVolumeBar(Volume.RingBarX, int(RingLevel() * 3));
  const BYTE profile = GetSoundProfile();
  DrawToggle(Volume.SilentButtonY, profile == PROFILE_SILENT, Volume.SilentPressed, s_Silent);
  DrawToggle(Volume.VibrateButtonY, profile == PROFILE_VIBRATE, Volume.VibratePressed, s_Vibrate);
}

void DrawInCallVolume(BYTE a) {
  DrawCommon(a);
  DrawVolumeBar(Volume.InCallBarX, int(GetInCallVolume() / kVolumeStep));
}
