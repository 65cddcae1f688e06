/*
 * Carries a theme's settings between the program's variables, a ThemeValues record, a text file in
 * registry format and the registry. SnapshotThemeValues fills the record from the variables and
 * WriteThemeReg writes it out; LoadThemeReg reads such a file back and ApplyThemeValues stores the
 * record in the registry. A value's number indexes the name table and the record's arrays alike,
 * and the settings table, searched by name, gives its type and limits. A value that is missing or
 * refused on reading stays not present and is skipped on storing, so the current setting remains.
 */
#include "settings/theme_reg.h"

#include <cstring>
#include <vector>

#include "common/log.h"
#include "common/settings_store_values.h"
#include "settings/settings_store.h"
#include "settings/text_file.h"

// The order must match the value numbers, such as kThemeClockPath, since names are looked up by
// number. The names also serve as the keys in theme.reg and in the registry.
const WCHAR* const ThemeValueNames[kThemeValueCount] = {
    u"TimeFormat",      u"ClockPath",        u"Time2Format",    u"Clock2Path",
    u"AlignClock",      u"Wallpaper",        u"WallpaperL",     u"SliderPosition",
    u"SlideTextMirror", u"SlideTextSize",    u"TopmostCurtain", u"TopCurtain",
    u"BottomCurtain",   u"CurtainAlpha",     u"TextShadow",     u"TextSize",
    u"AppointmentLine", u"AlignAppointment", u"LockSound",      u"UnlockSound",
};

namespace {

// The longest line a value can take: a path of 259 characters with its name and quotes.
constexpr size_t kLongestLine = 320;

// Each name in the table needs an entry in the settings table, because the result of the search is
// dereferenced at once.
const SettingValue& Entry(int value) { return *FindSettingValue(ThemeValueNames[value]); }

std::u16string Quoted(const WCHAR* name) {
  std::u16string text = u"\"";
  text += name;
  text += u"\"";
  return text;
}

bool ReadWholeFile(LPCWSTR path, std::u16string* text) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr);
  // A file over the limit gets no buffer and is never read, so a huge file costs no memory.
  std::vector<BYTE> bytes(size <= kThemeRegMaxBytes ? size : 0);
  DWORD read = 0;
  bool ok = size <= kThemeRegMaxBytes &&
            (size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size));
  CloseHandle(file);
  if (!ok) return false;
  // Two bytes make a character, and an odd last byte is dropped: 5 bytes give 2 characters.
  text->assign(bytes.size() / 2, 0);
  std::memcpy(text->data(), bytes.data(), text->size() * 2);
  // The byte-order mark has to go, or the first line would not match a prefix at its start.
  if (!text->empty() && (*text)[0] == 0xFEFF) text->erase(0, 1);
  return true;
}

int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Takes the text as it stands between the quotes, with no escapes, just as WriteThemeReg writes
// it. The line "ClockPath"="clockH\" leaves clockH\" after the prefix, and dropping the last quote
// gives clockH\.
void ReadText(const std::u16string& file, int value, ThemeValues* values) {
  const WCHAR* name = ThemeValueNames[value];
  std::u16string prefix = Quoted(name) + u"=\"";
  WCHAR text[kLongestLine] = {};
  ReadThemeRegValue(file, prefix.c_str(), text, kLongestLine);
  size_t length = wcslen(text);
  if (length == 0) return;
  if (text[length - 1] == u'"') text[--length] = 0;
  if (length == 0) return;  // an empty text leaves the setting as it is
  bool folder = value == kThemeClockPath || value == kThemeClock2Path;
  // For a text the entry's max is its greatest length in characters. Clock folders must also be
  // one plain name, because they become part of file paths and decide which package members are
  // taken.
  if (length > Entry(value).max || (folder && !IsPlainClockFolder(text))) {
    LogMessage(u"LoadThemeReg refused %s", name);
    return;
  }
  DebugLog(u"LoadThemeReg %s=%s", name, text);
  wcscpy_s(values->text[value], MAX_PATH, text);
  values->present[value] = true;
}

// A one-byte value's line: "name"=hex: and two hex digits.
void LoadThemeRegHex(const std::u16string& file, int value, ThemeValues* values) {
  const WCHAR* name = ThemeValueNames[value];
  std::u16string prefix = Quoted(name) + u"=hex:";
  WCHAR text[kLongestLine] = {};
  ReadThemeRegValue(file, prefix.c_str(), text, kLongestLine);
  if (!text[0]) return;
  int high = HexDigit(text[0]), low = text[1] ? HexDigit(text[1]) : -1;
  // Exactly two digits are accepted: "0a" gives 0 * 16 + 10 = 10, while "a", "0g" and "0a,01" give
  // -1, which is below a minimum of 0 or more and so is refused with the values out of range.
  int byte = high < 0 || low < 0 || text[2] ? -1 : high * 16 + low;
  const SettingValue& entry = Entry(value);
  if (byte < int(entry.min) || byte > int(entry.max)) {
    LogMessage(u"LoadThemeReg refused %s", name);
    return;
  }
  DebugLog(u"LoadThemeReg %s=%d", name, byte);
  values->byte[value] = BYTE(byte);
  values->present[value] = true;
}

}  // namespace

bool IsThemeText(int value) { return Entry(value).type == REG_SZ; }

// Accepts one folder name with its closing backslash, such as "clockH\". Dots, colons and inner
// slashes are refused, so "..\" or "a\b\" cannot lead to another folder; a lone backslash is too
// short.
bool IsPlainClockFolder(const WCHAR* text) {
  size_t length = wcslen(text);
  if (length < 2 || text[length - 1] != u'\\') return false;
  for (size_t i = 0; i + 1 < length; ++i) {
    WCHAR c = text[i];
    bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                 c == u'_' || c == u'-';
    if (!plain) return false;
  }
  return true;
}

// Every value is marked present. The binding's variable is read as text or as a single byte
// according to the type in the settings table, so the two must agree.
void SnapshotThemeValues(ThemeValues* values) {
  *values = ThemeValues{};
  for (int value = 0; value < kThemeValueCount; ++value) {
    const SettingBinding& binding = *FindSettingBinding(Entry(value));
    if (IsThemeText(value))
      wcscpy_s(values->text[value], MAX_PATH, static_cast<const WCHAR*>(binding.variable));
    else
      values->byte[value] = *static_cast<const BYTE*>(binding.variable);
    values->present[value] = true;
  }
}

bool WriteThemeReg(LPCWSTR path, const ThemeValues& values) {
  TextFile file;
  if (!CreateTextFile(file, path)) return false;
  WriteTextLine(file, u"Windows Registry Editor Version 5.00");
  WriteTextLine(file, u"");
  WriteTextLine(file, u"[HKEY_CURRENT_USER\\Software\\Tolvane\\Varnel]");
  // Every value is written whether present or not, so the record should be a full one, as
  // SnapshotThemeValues makes it.
  for (int value = 0; value < kThemeValueCount; ++value) {
    if (IsThemeText(value)) {
      std::u16string line = Quoted(ThemeValueNames[value]) + u"=" + Quoted(values.text[value]);
      WriteTextLine(file, line.c_str());
    } else {
      WriteRegHexLine(file, ThemeValueNames[value], &values.byte[value], 1);
    }
  }
  return CloseTextFile(file);
}

// Finds the first line that starts with the prefix, case and spacing included, and copies the rest
// of it. The output is empty when no line matches or the rest does not fit with its terminating
// zero; it is not cut short. Lines may end in LF or CR LF, and the last one may have no ending.
void ReadThemeRegValue(const std::u16string& file, LPCWSTR prefix, WCHAR* out, size_t capacity) {
  out[0] = 0;
  std::u16string_view wanted(prefix);
  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find(u'\n', start);
    if (end == std::u16string::npos) end = file.size();
    std::u16string_view line(file.data() + start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    // A longer line is passed over and the search goes on, so a later line with the same prefix
    // can still match.
    if (line.size() <= kLongestLine && line.substr(0, wanted.size()) == wanted) {
      std::u16string_view value = line.substr(wanted.size());
      if (value.size() >= capacity) return;
      value.copy(out, value.size());
      out[value.size()] = 0;
      return;
    }
    start = end + 1;
  }
}

// False means only that the file could not be read. Refused values are logged and left not
// present, so even an empty file gives true with nothing to apply.
bool LoadThemeReg(LPCWSTR path, ThemeValues* values) {
  DebugLog(u"LoadThemeReg");
  *values = ThemeValues{};
  std::u16string file;
  if (!ReadWholeFile(path, &file)) return false;
  for (int value = 0; value < kThemeValueCount; ++value)
    if (IsThemeText(value)) ReadText(file, value, values);
  for (int value = 0; value < kThemeValueCount; ++value)
    if (!IsThemeText(value)) LoadThemeRegHex(file, value, values);
  return true;
}

bool ApplyThemeValues(const ThemeValues& values) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = true;
  for (int value = 0; value < kThemeValueCount; ++value) {
    if (!values.present[value]) continue;
    const WCHAR* name = ThemeValueNames[value];
    LONG written =
        IsThemeText(value)
            ? RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(values.text[value]),
                            DWORD(wcslen(values.text[value]) * sizeof(WCHAR)))
            : RegSetValueEx(key, name, 0, REG_BINARY, &values.byte[value], 1);
    // A failed value does not end the loop: the others are still written, and the result is false.
    if (written != ERROR_SUCCESS) {
      LogMessage(u"Error: RegSetValueEx %s", name);
      ok = false;
    }
  }
  RegCloseKey(key);
  return ok;
}
