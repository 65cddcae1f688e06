/*
 * Implements the shell, sound, LED and message-text calls that programs use. Notifications, full
 * screen, sounds and LEDs become requests through ipc::Call, and their replies are turned into the
 * result form each call promises. Folder paths, class ids, the menu bar search and the system
 * messages are answered within the process. Everything audible passes through Play; the Snd
 * functions keep only a path behind their handle and play it through sndPlaySound.
 */
#include "platform/shell/shell.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "platform/ipc/client.h"
#include "platform/kernel/files.h"
#include "platform/kernel/objects.h"
#include "platform/window/window.h"

namespace {

// Window handles travel as 32-bit numbers; the step through uintptr_t is needed because a pointer
// cannot be cast straight to a narrower integer.
uint32_t Handle(HWND hwnd) { return uint32_t(reinterpret_cast<uintptr_t>(hwnd)); }

// A request's error; ERROR_NOT_READY without a device.
template <class R>
uint32_t ErrorOf(const typename R::Args& request) {
  uint32_t error = ipc::Call<R>(request).error;
  return error == ERROR_DEVICE_NOT_CONNECTED ? ERROR_NOT_READY : error;
}

// ---- special folders

struct Folder {
  int csidl;
  const WCHAR* path;
};

// The folders SHGetSpecialFolderPath knows; an id without a row here fails there.
constexpr Folder kFolders[] = {
    {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
    {CSIDL_PERSONAL, u"\\My Documents"},
    {CSIDL_STARTUP, u"\\Windows\\StartUp"},
    {CSIDL_WINDOWS, u"\\Windows"},
    {CSIDL_PROGRAM_FILES, u"\\Program Files"},
    {CSIDL_MYPICTURES, u"\\My Documents\\My Pictures"},
};

// Makes the folder and the folders above it.
void CreateFolders(const WCHAR* path) {
  std::u16string text(path);
  // The search starts at 1 to pass the leading '\'. "\Windows\StartUp" makes "\Windows" first and
  // then, with at equal to npos, the whole path. Results are ignored, so a folder that already
  // exists does not stop the ones below it.
  for (size_t at = text.find(u'\\', 1);; at = text.find(u'\\', at + 1)) {
    CreateDirectoryW(text.substr(0, at).c_str(), nullptr);
    if (at == std::u16string::npos) return;
  }
}

// ---- notifications

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as the shell names a class in the registry.
std::u16string ClassText(const CLSID& c) {
  // The three numbers are laid out highest byte first, so the text shows them as they are written;
  // Data4 is already in byte order. CLSIDFromString reverses this.
  BYTE bytes[16] = {BYTE(c.Data1 >> 24), BYTE(c.Data1 >> 16), BYTE(c.Data1 >> 8), BYTE(c.Data1),
                    BYTE(c.Data2 >> 8),  BYTE(c.Data2),       BYTE(c.Data3 >> 8), BYTE(c.Data3)};
  std::memcpy(bytes + 8, c.Data4, 8);
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text = u"{";
  for (int i = 0; i < 16; ++i) {
    // Dashes after 4, 6, 8 and 10 bytes give the groups of 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += u'-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text + u"}";
}

// A null title or HTML text is sent as an empty one.
ipc::Note Wire(const SHNOTIFICATIONDATA& n) {
  return {.class_id = ClassText(n.clsid),
          .id = n.dwID,
          .priority = uint32_t(n.npPriority),
          .duration_s = n.csDuration,
          .flags = n.grfFlags,
          .sink = Handle(n.hwndSink),
          .lparam = int64_t(n.lParam),
          .title = n.pszTitle ? n.pszTitle : u"",
          .html = n.pszHTML ? n.pszHTML : u""};
}

// A cbStruct larger than this structure passes too; Wire reads only the fields declared here.
bool ValidNote(const SHNOTIFICATIONDATA* n) {
  return n && n->cbStruct >= sizeof(SHNOTIFICATIONDATA);
}

// ---- sounds

uint32_t Le32(const BYTE* p) {
  // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would not fit
  // when shifted by 24.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// How long a wave file plays, from its RIFF header; 0 when it cannot be told.
uint32_t WaveMs(const WCHAR* path) {
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // Only the start of the file is examined: a data chunk whose header lies beyond these 512 bytes
  // gives 0.
  BYTE head[512];
  DWORD got = 0;
  BOOL read = ReadFile(file, head, sizeof head, &got, nullptr);
  CloseHandle(file);
  // The first 12 bytes are "RIFF", a size and "WAVE"; the chunks follow.
  if (!read || got < 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return 0;
  // Stays 0 until a "fmt " chunk is met, so a data chunk that comes first gives 0 and no division
  // by zero.
  uint64_t byte_rate = 0;
  for (uint64_t at = 12; at + 8 <= got;) {
    uint64_t size = Le32(head + at + 4);
    if (std::memcmp(head + at, "fmt ", 4) == 0 && at + 16 <= got) byte_rate = Le32(head + at + 16);
    // The length comes from the chunk's header, not from bytes read: 176400 bytes at 88200 a
    // second are 2000 ms. The product is 64-bit and the result is capped to 32 bits.
    if (std::memcmp(head + at, "data", 4) == 0)
      return byte_rate ? uint32_t(std::min<uint64_t>(size * 1000 / byte_rate, 0xFFFFFFFFu)) : 0;
    // Chunks are padded to an even size: one of 5 bytes takes 8 + 5 + 1 = 14. With a 64-bit
    // position a huge size ends the loop instead of wrapping round.
    at += 8 + size + (size & 1);
  }
  return 0;
}

// The meaning of detail follows the kind: the play flags for File and Stop, the beep type for
// Beep. Only a file carries a duration in ms.
BOOL Play(ipc::SoundKind kind, const WCHAR* path, uint32_t detail, uint32_t ms) {
  return ipc::Call<ipc::ShellSound>({kind, path, detail, ms}).played;
}

}  // namespace

BOOL SHFullScreen(HWND window, DWORD state) {
  return ErrorOf<ipc::ShellFullScreen>({Handle(window), state}) ? FALSE : TRUE;
}

// The buffer must hold MAX_PATH characters. A null path and an unknown folder end in the same
// error. With create set the folders are made, but the result does not tell whether that worked.
BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int folder, BOOL create) {
  for (const Folder& f : kFolders) {
    if (f.csidl != folder) continue;
    if (!path) break;
    wcscpy_s(path, MAX_PATH, f.path);
    if (create) CreateFolders(f.path);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

HRESULT CLSIDFromString(LPCWSTR text, CLSID* clsid) {
  // {8-4-4-4-12}: the groups' hex digits in order, the dashes at fixed places.
  static constexpr int kDashes[] = {9, 14, 19, 24};
  // 38 characters are 32 digits, 4 dashes and 2 braces. Checking the length first keeps every
  // index below within the text.
  if (!text || !clsid || wcslen(text) != 38 || text[0] != u'{' || text[37] != u'}')
    return E_INVALIDARG;
  BYTE bytes[16];
  int n = 0;
  for (int i = 1; i < 37; ++i) {
    if (i == kDashes[0] || i == kDashes[1] || i == kDashes[2] || i == kDashes[3]) {
      if (text[i] != u'-') return E_INVALIDARG;
      continue;
    }
    WCHAR c = text[i];
    int v = c >= u'0' && c <= u'9'   ? c - u'0'
            : c >= u'a' && c <= u'f' ? c - u'a' + 10
            : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                     : -1;
    if (v < 0) return E_INVALIDARG;
    // n counts digits, not positions. The first digit of a pair assigns the whole byte, so the
    // array needs no clearing, and the second fills the low half: "3F" gives 0x30, then 0x3F.
    if (n % 2 == 0)
      bytes[n / 2] = BYTE(v << 4);
    else
      bytes[n / 2] |= BYTE(v);
    ++n;
  }
  // *clsid is written only from here on, so refused text leaves it as it was.
  clsid->Data1 =
      uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  clsid->Data2 = WORD(bytes[4] << 8 | bytes[5]);
  clsid->Data3 = WORD(bytes[6] << 8 | bytes[7]);
  std::memcpy(clsid->Data4, bytes + 8, 8);
  return S_OK;
}

// Returns a Win32 error code, with ERROR_SUCCESS for success, not a BOOL or an HRESULT; the update
// and remove calls do the same.
LRESULT SHNotificationAdd(const SHNOTIFICATIONDATA* data) {
  if (!ValidNote(data)) return ERROR_INVALID_PARAMETER;
  return LRESULT(ErrorOf<ipc::ShellNoteAdd>({Wire(*data)}));
}

// The whole note is sent whatever the mask says; the mask goes along unchanged.
LRESULT SHNotificationUpdate(DWORD update_mask, const SHNOTIFICATIONDATA* data) {
  if (!ValidNote(data)) return ERROR_INVALID_PARAMETER;
  return LRESULT(ErrorOf<ipc::ShellNoteUpdate>({update_mask, Wire(*data)}));
}

// The class and the id together name the note to remove.
LRESULT SHNotificationRemove(const CLSID* clsid, DWORD id) {
  if (!clsid) return ERROR_INVALID_PARAMETER;
  return LRESULT(ErrorOf<ipc::ShellNoteRemove>({ClassText(*clsid), id}));
}

HRESULT SHGetEmergencyCallList(LPWSTR list, UINT chars) {
  if (!list) return E_INVALIDARG;
  auto reply = ipc::Call<ipc::EmergencyNumbers>();
  if (reply.error) return E_FAIL;
  std::u16string all;
  // Each number ends in a zero and one more closes the list: two numbers of three digits need 4 +
  // 4 + 1 = 9 characters. With no numbers the list is a single zero.
  for (const std::u16string& number : reply.numbers) all += number + u'\0';
  all += u'\0';
  // Checked before the copy, so a buffer that is too small is left untouched.
  if (chars < all.size()) return E_INVALIDARG;
  std::memcpy(list, all.data(), all.size() * sizeof(WCHAR));
  return S_OK;
}

HWND SHFindMenuBar(HWND window) {
  if (!window) return nullptr;
  struct Search {
    HWND owner;
    HWND found;
  } search{window, nullptr};
  // The lambda must capture nothing to serve as a plain callback, so the search state goes through
  // the LPARAM. It lives on this stack frame, which is enough because EnumWindows returns only
  // after its last callback.
  EnumWindows(
      [](HWND hwnd, LPARAM context) {
        auto* s = reinterpret_cast<Search*>(context);
        // Room for the 11 characters compared and a terminating zero; the comparison is by prefix
        // and ignores case.
        WCHAR name[16];
        if (GetParent(hwnd) != s->owner || !GetClassName(hwnd, name, 16) ||
            _wcsnicmp(name, u"menu_worker", 11) != 0)
          return TRUE;
        s->found = hwnd;
        // FALSE ends the enumeration, so the first match is kept.
        return FALSE;
      },
      LPARAM(&search));
  return search.found;
}

// A null path asks for a stop. A missing file fails here, before any request is made; otherwise
// the duration is measured and sent with the path, as 0 when the header does not give it.
BOOL sndPlaySound(LPCWSTR path, UINT flags) {
  if (!path) return Play(ipc::SoundKind::Stop, u"", flags, 0);
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return FALSE;
  return Play(ipc::SoundKind::File, path, flags, WaveMs(path));
}

BOOL PlaySound(LPCWSTR sound, HMODULE, DWORD flags) {
  // Only file names are supported, not aliases, resources or memory. A null sound passes with any
  // flags, since it means stop.
  if (sound && !(flags & SND_FILENAME)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return sndPlaySound(sound, flags & ~SND_FILENAME);
}

BOOL MessageBeep(UINT type) { return Play(ipc::SoundKind::Beep, u"", type, 0); }

// Having no LEDs is reported as failure, with the output left alone.
BOOL NLedGetDeviceInfo(INT id, LPVOID output) {
  if (id != NLED_COUNT_INFO_ID || !output) return FALSE;
  uint32_t count = ipc::Call<ipc::ShellLedCount>().count;
  if (count == 0) return FALSE;
  static_cast<NLED_COUNT_INFO*>(output)->cLeds = count;
  return TRUE;
}

// Only the LED number and its off, on or blink state are sent; the other settings are not read.
BOOL NLedSetDevice(INT id, LPVOID input) {
  if (id != NLED_SETTINGS_INFO_ID || !input) return FALSE;
  const auto* settings = static_cast<const NLED_SETTINGS_INFO*>(input);
  return ErrorOf<ipc::ShellLed>({uint32_t(settings->LedNum), int32_t(settings->OffOnBlink)}) ? FALSE
                                                                                             : TRUE;
}

namespace {

// Null marks a code without a text, which FormatMessage turns into ERROR_NOT_SUPPORTED.
const WCHAR* SystemText(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return u"The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND:
      return u"The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND:
      return u"The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED:
      return u"Access is denied.";
    case ERROR_SHARING_VIOLATION:
      return u"The process cannot access the file because it is being used by another process.";
    case ERROR_DISK_FULL:
      return u"There is not enough space on the disk.";
    case ERROR_INVALID_HANDLE:
      return u"The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY:
      return u"Not enough storage is available to process this command.";
    case ERROR_OUTOFMEMORY:
      return u"Not enough storage is available to complete this operation.";
    case ERROR_GEN_FAILURE:
      return u"A device attached to the system is not functioning.";
    case ERROR_NOT_SUPPORTED:
      return u"The request is not supported.";
    case ERROR_INVALID_PARAMETER:
      return u"The parameter is incorrect.";
    case ERROR_INVALID_WINDOW_HANDLE:
      return u"Invalid window handle.";
    default:
      return nullptr;
  }
}

}  // namespace

DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPWSTR buffer,
                    DWORD size, va_list* arguments) {
  (void)source;
  (void)language_id;
  (void)arguments;
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR* text = SystemText(message_id);
  if (!text) {
    SetLastError(ERROR_NOT_SUPPORTED);  // no text for that code
    return 0;
  }
  DWORD length = DWORD(wcslen(text));
  WCHAR* out = buffer;
  // With this flag, buffer is really the address of a pointer that receives the new block, and
  // size is not consulted. The caller frees the block with LocalFree.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    out = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (length + 1) * sizeof(WCHAR)));
    if (!out) return 0;
    *reinterpret_cast<WCHAR**>(buffer) = out;
  } else if (size <= length) {
    // size counts characters and must leave room for the zero: "Access is denied." has 17, so 18
    // is the smallest that works. Nothing is written on failure.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(out, text, (length + 1) * sizeof(WCHAR));
  return length;
}

void InitCommonControls() {}

// Reports success without doing anything, so callers carry on.
BOOL ImmDisableIME(DWORD thread_id) {
  (void)thread_id;
  return TRUE;
}

UINT ImmGetVirtualKey(HWND) { return 0; }

// ---- aygshell's sounds: a handle is the sound file's path.

namespace {

// Being a kernel::Object lets a path sit behind an ordinary handle. The functions below recognise
// it by dynamic cast, so a handle to another object is refused.
struct SoundObject : kernel::Object {
  explicit SoundObject(std::u16string file) : Object(kernel::Kind::Other), path(std::move(file)) {}
  const std::u16string path;
};

}  // namespace

HRESULT SndOpen(LPCWSTR path, HSOUND* sound) {
  if (!path || !sound) return E_INVALIDARG;
  *sound = nullptr;
  // The file is checked but not kept open. *sound is already null, so a failure leaves no stale
  // handle with the caller.
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
    return HRESULT_FROM_WIN32(GetLastError());
  *sound = kernel::Insert(std::make_shared<SoundObject>(path));
  return S_OK;
}

HRESULT SndPlayAsync(HSOUND sound, DWORD) {
  auto object = std::dynamic_pointer_cast<SoundObject>(kernel::Lookup(sound));
  if (!object) return E_INVALIDARG;
  // The shared pointer keeps the path alive during the call even if the handle is closed
  // meanwhile. The file is looked up again, so one deleted since SndOpen gives E_FAIL.
  return sndPlaySound(object->path.c_str(), SND_ASYNC | SND_NODEFAULT) ? S_OK : E_FAIL;
}

HRESULT SndClose(HSOUND sound) {
  // The type is checked before closing, so a handle to something else is not closed by mistake.
  if (!std::dynamic_pointer_cast<SoundObject>(kernel::Lookup(sound))) return E_INVALIDARG;
  CloseHandle(sound);
  return S_OK;
}

// Scope and handle are both ignored: the null path sends a stop request that names no particular
// sound.
HRESULT SndStop(SND_SCOPE, HSOUND) { return sndPlaySound(nullptr, SND_ASYNC) ? S_OK : E_FAIL; }
