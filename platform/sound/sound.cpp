/*
 * Reads and writes the device's one sound profile through the same request, whose first field
 * tells a set from a get; nothing is cached here.
 */
#include "platform/sound/sound.h"

#include "platform/ipc/client.h"

HRESULT SndGetSound(SND_EVENT event, SNDFILEINFO* info) {
  if (event != SND_EVENT_ALL || !info) return E_INVALIDARG;
  auto reply = ipc::Call<ipc::SoundProfile>({false, 0});
  if (reply.error) return E_FAIL;
  // The profile names no sound file, so both texts come back empty.
  info->szPathName[0] = 0;
  info->szDisplayName[0] = 0;
  info->sstType = SND_SOUNDTYPE(reply.type);
  return S_OK;
}

HRESULT SndSetSound(SND_EVENT event, const SNDFILEINFO* info, BOOL) {
  if (event != SND_EVENT_ALL || !info) return E_INVALIDARG;
  SND_SOUNDTYPE type = info->sstType;
  if (type != SND_SOUNDTYPE_ON && type != SND_SOUNDTYPE_VIBRATE && type != SND_SOUNDTYPE_NONE)
    return E_INVALIDARG;
  return ipc::Call<ipc::SoundProfile>({true, uint32_t(type)}).error ? E_FAIL : S_OK;
}
