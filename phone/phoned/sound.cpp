// The sound family: the device's wave-out volume and its sound profile, kept where the shell keeps
// them (HKCU ControlPanel\Volume "Volume"; ControlPanel\Notifications\ShellOverrides "Mode", which
// the broker tells its watchers of), and the ring level the programs keep
// (ControlPanel\SoundCategories\Ring "InitVol"), all three for `phone volume`.
#include <cstdio>
#include <string>

#include "phone/phoned/registry.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/sound/sound.h"

namespace families {
namespace {

constexpr char16_t kVolumeKey[] = u"ControlPanel\\Volume";
constexpr char16_t kProfileKey[] = u"ControlPanel\\Notifications\\ShellOverrides";
constexpr char16_t kRingKey[] = u"ControlPanel\\SoundCategories\\Ring";
constexpr uint32_t kDefaultVolume = 0xFFFFFFFF;  // both channels at full
constexpr uint32_t kDefaultRingLevel = 3;        // of 0..5

// Mode as the shell keeps it: 0 on, 1 vibrate, 2 (anything else) none; no Mode counts as on.
constexpr uint32_t kModeOn = 0, kModeVibrate = 1, kModeNone = 2;

uint32_t Volume() {
  return registry::GetDword(regstore::kCurrentUser, kVolumeKey, u"Volume").value_or(kDefaultVolume);
}

uint32_t ProfileType() {
  uint32_t mode =
      registry::GetDword(regstore::kCurrentUser, kProfileKey, u"Mode").value_or(kModeOn);
  if (mode == kModeOn) return SND_SOUNDTYPE_ON;
  return mode == kModeVibrate ? SND_SOUNDTYPE_VIBRATE : SND_SOUNDTYPE_NONE;
}

const char* ProfileName(uint32_t type) {
  return type == SND_SOUNDTYPE_ON ? "normal" : type == SND_SOUNDTYPE_VIBRATE ? "vibrate" : "silent";
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

ipc::SoundVolume::Reply OnVolume(server::Client&, const ipc::SoundVolume::Args& in) {
  if (in.set) {
    if (!registry::SetDword(regstore::kCurrentUser, kVolumeKey, u"Volume", in.volume))
      return {.error = ERROR_GEN_FAILURE};
    trace::Write("volume", trace::Json().Str("wave", Hex(in.volume)));
  }
  return {.volume = Volume()};
}

ipc::SoundProfile::Reply OnProfile(server::Client&, const ipc::SoundProfile::Args& in) {
  if (in.set) {
    uint32_t mode = in.type == SND_SOUNDTYPE_ON        ? kModeOn
                    : in.type == SND_SOUNDTYPE_VIBRATE ? kModeVibrate
                    : in.type == SND_SOUNDTYPE_NONE    ? kModeNone
                                                       : UINT32_MAX;
    if (mode == UINT32_MAX) return {.error = ERROR_INVALID_PARAMETER};
    if (!registry::SetDword(regstore::kCurrentUser, kProfileKey, u"Mode", mode))
      return {.error = ERROR_GEN_FAILURE};
    trace::Write("sound-profile", trace::Json().Str("profile", ProfileName(in.type)));
  }
  return {.type = ProfileType()};
}

ipc::SoundState::Reply OnState(server::Client&, const ipc::SoundState::Args&) {
  uint32_t volume = Volume();
  uint32_t ring = registry::GetDword(regstore::kCurrentUser, kRingKey, u"InitVol").value_or(0);
  trace::Json j;
  j.Str("wave", Hex(volume)).Num("left", volume & 0xFFFF).Num("right", volume >> 16);
  j.Num("ringer", ring).Str("profile", ProfileName(ProfileType()));
  return {.json = "{" + j.members() + "}"};
}

}  // namespace

void InitSound() {
  // A device comes with its ring level set.
  if (!registry::GetDword(regstore::kCurrentUser, kRingKey, u"InitVol"))
    registry::SetDword(regstore::kCurrentUser, kRingKey, u"InitVol", kDefaultRingLevel);
  server::Handle<ipc::SoundVolume>(OnVolume);
  server::Handle<ipc::SoundProfile>(OnProfile);
  server::Handle<ipc::SoundState>(OnState);
}

}  // namespace families
