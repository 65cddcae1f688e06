/*
 * Writes UTF-16 text through a handle that the caller keeps in a TextFile. The caller creates the
 * file, writes its lines and closes it, in that order. The line writers return nothing: a failed
 * or short write sets the failed flag, which CloseTextFile turns into its result, so one check at
 * the end covers them all.
 */
#include "settings/text_file.h"

#include <cstdarg>
#include <string>

#include "settings/companions.h"

namespace {

constexpr int kFormattedLineChars = 256;

void WriteBytes(TextFile& file, const void* bytes, DWORD count) {
  if (file.handle == INVALID_HANDLE_VALUE || count == 0) return;
  DWORD written = 0;
  if (!WriteFile(file.handle, bytes, count, &written, nullptr) || written != count)
    file.failed = true;
}

}  // namespace

bool CreateTextFile(TextFile& file, LPCWSTR name) {
  WCHAR path[MAX_PATH];
  // The length is tested first, so "a:\b" is taken whole while "theme.reg" goes below the program
  // folder.
  if (wcslen(name) <= 3 || name[1] == u':')
    wcscpy_s(path, MAX_PATH, name);
  else
    _snwprintf(path, MAX_PATH, u"%s\\%s", Companions.ProgramFolder, name);
  file.failed = false;
  file.handle =
      CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file.handle == INVALID_HANDLE_VALUE) return false;
  static constexpr BYTE kByteOrderMark[] = {0xFF, 0xFE};
  // A failure here does not fail the creation; it shows when the file is closed.
  WriteBytes(file, kByteOrderMark, sizeof(kByteOrderMark));
  return true;
}

void WriteTextLine(TextFile& file, LPCWSTR text) {
  WriteBytes(file, text, DWORD(wcslen(text) * sizeof(WCHAR)));
  WriteBytes(file, u"\r\n", 2 * sizeof(WCHAR));
}

void WriteTextLineF(TextFile& file, LPCWSTR format, ...) {
  WCHAR line[kFormattedLineChars];
  va_list args;
  va_start(args, format);
  _vsnwprintf(line, kFormattedLineChars, format, args);
  va_end(args);
  WriteTextLine(file, line);
}

// The bytes 0x0a and 0xff under the name X give "X"=hex:0a,ff.
void WriteRegHexLine(TextFile& file, LPCWSTR name, const BYTE* bytes, int count) {
  std::u16string line = u"\"";
  line += name;
  line += u"\"=hex:";
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  for (int i = 0; i < count; ++i) {
    if (i > 0) line += u',';
    line += kDigits[bytes[i] >> 4];
    line += kDigits[bytes[i] & 15];
  }
  WriteTextLine(file, line.c_str());
}

bool CloseTextFile(TextFile& file) {
  if (file.handle == INVALID_HANDLE_VALUE) return false;
  if (!FlushFileBuffers(file.handle)) file.failed = true;
  CloseHandle(file.handle);
  // From here on writes do nothing and a second close gives false.
  file.handle = INVALID_HANDLE_VALUE;
  return !file.failed;
}
