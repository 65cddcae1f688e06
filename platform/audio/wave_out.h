// Wave-out: the tone streams the phone plays (key tones). A stream of the MIDI-style format holds
// tone events; the device plays them (recorded in the trace) and hands each buffer back with
// WOM_DONE when it has played. A stream's volume is its own; a null stream is the device's
// volume, which phoned keeps (the shell's ControlPanel\Volume "Volume").
#pragma once

#include "platform/base/types.h"

typedef HANDLE HWAVEOUT;
typedef HWAVEOUT* LPHWAVEOUT;
typedef UINT MMRESULT;

#define WAVE_MAPPER ((UINT)-1)
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_FUNCTION 0x00030000u

#define WOM_OPEN 955
#define WOM_CLOSE 956
#define WOM_DONE 957

#define MMSYSERR_NOERROR 0
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NOMEM 7
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

// Tones: messages of {delta, event}. The delta counts beats of USecPerQuarterNote since the
// message before; an event's high byte is MIDI_MESSAGE_FREQGENON or ..._FREQGENOFF, the next the
// level (0..0x7F), the low 16 bits the frequency in Hz.
#define WAVE_FORMAT_MIDI 0x3000
#define MIDI_MESSAGE_FREQGENON 0x20u
#define MIDI_MESSAGE_FREQGENOFF 0x30u

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;  // bytes of the format's extension that follows
};

struct WAVEFORMAT_MIDI {
  WAVEFORMATEX wfx;
  DWORD USecPerQuarterNote;
  DWORD TicksPerQuarterNote;
};

struct WAVEFORMAT_MIDI_MESSAGE {
  DWORD dwDeltaTicks;
  DWORD dwMidiMsg;
};

#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_INQUEUE 0x00000010u

struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};
typedef WAVEHDR* LPWAVEHDR;

typedef void (*WAVEOUTPROC)(HWAVEOUT stream, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                            DWORD_PTR param2);

// With CALLBACK_FUNCTION `callback` is a WAVEOUTPROC; it runs on a thread of the device's.
MMRESULT waveOutOpen(LPHWAVEOUT stream, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// WAVERR_STILLPLAYING while a buffer plays.
MMRESULT waveOutClose(HWAVEOUT stream);
MMRESULT waveOutPrepareHeader(HWAVEOUT stream, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT stream, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT stream, LPWAVEHDR header, UINT size);
// Low word the left channel, high word the right, 0..0xFFFF each. A null stream: the device's.
MMRESULT waveOutGetVolume(HWAVEOUT stream, LPDWORD volume);
MMRESULT waveOutSetVolume(HWAVEOUT stream, DWORD volume);
