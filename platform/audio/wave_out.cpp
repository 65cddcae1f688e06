// Wave-out streams of tones: a written buffer becomes one AudioTone request (the frequencies that
// sound and for how long), and WOM_DONE follows on a thread of its own once that much device time
// has passed.
#include "platform/audio/wave_out.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/ipc/client.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/threads.h"

namespace {

constexpr DWORD kStreamVolume = 0xFFFFFFFF;  // a new stream plays at full on both channels
constexpr DWORD kMaxMessages = 4096;

// One open stream; its address is the HWAVEOUT handed to the caller. `playing` counts written
// buffers whose WOM_DONE callback has not returned yet. It is atomic because waveOutWrite raises
// it while Finish lowers it on other threads.
struct Stream {
  WAVEOUTPROC callback = nullptr;
  DWORD_PTR instance = 0;
  DWORD usec_per_beat = 0;
  DWORD volume = kStreamVolume;
  std::atomic<int> playing{0};
};

// Guards the set itself, not the fields of the streams in it.
std::mutex g_lock;
std::set<Stream*> g_streams;

// Uses the handle purely as a key and never dereferences it, so null, closed or foreign handles
// come back as null. The lock ends with the lookup.
Stream* Find(HWAVEOUT handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto* s = static_cast<Stream*>(handle);
  return g_streams.count(s) ? s : nullptr;
}

struct Tone {
  std::vector<uint32_t> hertz;
  uint64_t ms = 0;
};

// What the messages sound like: every frequency switched on, until the last one is off.
Tone ToneOf(const WAVEFORMAT_MIDI_MESSAGE* messages, DWORD count, DWORD usec_per_beat) {
  Tone tone;
  // Frequencies on at this point in the list; an off event for one that is not here is ignored and
  // does not lengthen the tone.
  std::set<uint32_t> sounding;
  uint64_t beats = 0, last_off = 0;
  for (DWORD i = 0; i < count; ++i) {
    beats += messages[i].dwDeltaTicks;
    uint32_t kind = messages[i].dwMidiMsg >> 24, hertz = messages[i].dwMidiMsg & 0xFFFF;
    if (kind == MIDI_MESSAGE_FREQGENON) {
      sounding.insert(hertz);
      // Each frequency is listed once, in order of first use, however often it is switched on
      // again.
      if (std::find(tone.hertz.begin(), tone.hertz.end(), hertz) == tone.hertz.end())
        tone.hertz.push_back(hertz);
    } else if (kind == MIDI_MESSAGE_FREQGENOFF && sounding.erase(hertz)) {
      last_off = beats;
    }
  }
  // With 500000 microseconds per beat, an on at beat 0 and its off at beat 2 give 2 * 500000 /
  // 1000 = 1000 ms. Without a matching off the length is 0.
  tone.ms = last_off * usec_per_beat / 1000;
  return tone;
}

// Arguments for one Finish thread, which deletes them. The header stays the caller's and must
// outlive the wait.
struct Done {
  Stream* stream;
  LPWAVEHDR header;
  uint64_t ms;
};

DWORD Finish(LPVOID parameter) {
  auto* done = static_cast<Done*>(parameter);
  // The cap stays below 0xFFFFFFFF, which Sleep takes as INFINITE.
  Sleep(DWORD(std::min<uint64_t>(done->ms, 0xFFFFFFF0u)));
  // The flags change before the callback, so the callback can already unprepare the header or
  // write it again.
  done->header->dwFlags = (done->header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  Stream* s = done->stream;
  if (s->callback) s->callback(s, WOM_DONE, s->instance, DWORD_PTR(done->header), 0);
  // Lowered only after the callback returns, so a waveOutClose from inside it still gets
  // WAVERR_STILLPLAYING. Once the count is zero the stream may be deleted, so it is not touched
  // below.
  --s->playing;
  delete done;
  return 0;
}

}  // namespace

MMRESULT waveOutOpen(LPHWAVEOUT stream, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  if (!stream || !format) return MMSYSERR_INVALPARAM;
  if (device != WAVE_MAPPER && device != 0) return MMSYSERR_INVALPARAM;
  if (flags != CALLBACK_NULL && flags != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  // The extension is the two DWORDs after WAVEFORMATEX, 8 bytes; a smaller cbSize is refused
  // before the cast below reads them.
  const size_t extension = sizeof(WAVEFORMAT_MIDI) - sizeof(WAVEFORMATEX);
  if (format->wFormatTag != WAVE_FORMAT_MIDI || format->nChannels != 1 ||
      format->cbSize < extension)
    return WAVERR_BADFORMAT;
  auto* midi = reinterpret_cast<const WAVEFORMAT_MIDI*>(format);
  // Zero would make every buffer last 0 ms.
  if (midi->USecPerQuarterNote == 0) return WAVERR_BADFORMAT;
  auto* s = new Stream;
  s->callback = flags == CALLBACK_FUNCTION ? reinterpret_cast<WAVEOUTPROC>(callback) : nullptr;
  s->instance = instance;
  s->usec_per_beat = midi->USecPerQuarterNote;
  std::lock_guard<std::mutex> guard(g_lock);
  g_streams.insert(s);
  *stream = s;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
  Stream* s = Find(handle);
  if (!s) return MMSYSERR_INVALHANDLE;
  // A Finish thread still holds this pointer until its count is given back.
  if (s->playing) return WAVERR_STILLPLAYING;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // Unlisted before it is deleted, so Find cannot return freed memory as a live stream.
    g_streams.erase(s);
  }
  delete s;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
  if (!Find(handle)) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
  if (!Find(handle)) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  // Finish still writes to a queued header.
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
  Stream* s = Find(handle);
  if (!s) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR) || (!header->lpData && header->dwBufferLength))
    return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  // A trailing partial message is dropped: 20 bytes hold two 8-byte messages.
  DWORD count = header->dwBufferLength / sizeof(WAVEFORMAT_MIDI_MESSAGE);
  if (count > kMaxMessages) return MMSYSERR_INVALPARAM;
  std::vector<WAVEFORMAT_MIDI_MESSAGE> messages(count);
  // Copied because lpData is a char pointer with no promise of DWORD alignment.
  if (count) std::memcpy(messages.data(), header->lpData, count * sizeof(WAVEFORMAT_MIDI_MESSAGE));
  Tone tone = ToneOf(messages.data(), count, s->usec_per_beat);
  // A buffer that switches nothing on makes no request but still completes with WOM_DONE. The tone
  // takes the low volume word, the left channel.
  if (!tone.hertz.empty())
    ipc::Call<ipc::AudioTone>(
        {tone.hertz, uint32_t(std::min<uint64_t>(tone.ms, 0xFFFFFFFFu)), s->volume & 0xFFFF});
  // Flag and count are set before the thread starts, since Finish may run at once for a 0 ms tone
  // and undo both.
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  ++s->playing;
  HANDLE thread = CreateThread(nullptr, 0, Finish, new Done{s, header, tone.ms}, 0, nullptr);
  if (!thread) return MMSYSERR_NOMEM;
  // Closing the handle does not stop the thread; nobody waits on it.
  CloseHandle(thread);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT handle, LPDWORD volume) {
  if (!volume) return MMSYSERR_INVALPARAM;
  if (!handle) {  // the device's, which phoned keeps
    auto device = ipc::Call<ipc::SoundVolume>({false, 0});
    if (device.error) return MMSYSERR_NODRIVER;
    *volume = device.volume;
    return MMSYSERR_NOERROR;
  }
  Stream* s = Find(handle);
  if (!s) return MMSYSERR_INVALHANDLE;
  *volume = s->volume;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT handle, DWORD volume) {
  if (!handle)
    return ipc::Call<ipc::SoundVolume>({true, volume}).error ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
  Stream* s = Find(handle);
  if (!s) return MMSYSERR_INVALHANDLE;
  // Takes effect with the next write, as the volume travels with each tone request.
  s->volume = volume;
  return MMSYSERR_NOERROR;
}
