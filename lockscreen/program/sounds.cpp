/*
 * Turns a lock, an unlock or a reminder into a sound, a vibration or silence, according to the
 * sound profile. The file name and the profile are read on each call, so a change takes effect
 * without a restart. Sounds play asynchronously, and most vibrations are posted to the service.
 */
#include "lockscreen/program/sounds.h"

#include "graphics/helpers.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/status_bar.h"
#include "common/protocol.h"

namespace {

constexpr WPARAM VibrateLongMs = 150;
constexpr WPARAM VibrateHapticMs = 35;

// The sound file of `name` when its value reads and the file exists.
bool SoundFile(LPCWSTR name, LPWSTR path) {
  return ReadSettingString(name, path, MAX_PATH) && path[0] != 0 && FileExists(path);
}

}  // namespace

void PlayLockSound() {
  if (MusicPanelShown()) return;
  WCHAR path[MAX_PATH];
  // Without a usable file the haptic pulse is still sent, whatever the profile.
  if (!SoundFile(u"LockSound", path)) {
    if (Settings.HapticFeedback) PostToService(WM_Vibrate, VibrateHapticMs, 0);
    return;
  }
  const BYTE profile = ReadSoundProfile();
  if (profile == PROFILE_VIBRATE) {
    PostToService(WM_Vibrate, VibrateLongMs, 0);
    return;
  }
  if (Settings.HapticFeedback) PostToService(WM_Vibrate, VibrateHapticMs, 0);
  // SND_NOSTOP gives way to a sound already playing; the unlock sound leaves it out and
  // interrupts.
  if (profile != PROFILE_SILENT) sndPlaySound(path, SND_ASYNC | SND_NODEFAULT | SND_NOSTOP);
}

void PlayUnlockSound() {
  if (MusicPanelShown()) return;
  WCHAR path[MAX_PATH];
  if (!SoundFile(u"UnlockSound", path)) return;
  const BYTE profile = ReadSoundProfile();
  if (profile == PROFILE_VIBRATE) {
    if (!Settings.HapticFeedback) PostToService(WM_Vibrate, VibrateLongMs, 0);
    return;
  }
  if (profile != PROFILE_SILENT) sndPlaySound(path, SND_ASYNC | SND_NODEFAULT);
}

void PlayRemindSound(BYTE withVibration) {
  const BYTE profile = ReadSoundProfile();
  if (withVibration && profile != PROFILE_SILENT) {
    HWND service = FindWindow(ServiceWindowName, ServiceWindowName);
    if (service) SendMessage(service, WM_RemindAlert, 0, 0);  // returns once it has vibrated
  }
  WCHAR path[MAX_PATH];
  if (!SoundFile(u"RemindSound", path)) return;
  if (profile == PROFILE_VIBRATE) {
    // With withVibration set the service has already vibrated above, and a second request would
    // repeat it.
    if (!withVibration) PostToService(WM_RemindAlert, 0, 0);
    return;
  }
  if (profile != PROFILE_SILENT) sndPlaySound(path, SND_ASYNC | SND_NODEFAULT | SND_NOSTOP);
}
