/*
 * Turns a request into a mode, folders and type flags in the shared Request and Browser state, and
 * writes results back to the registry. TakeRequest picks a table row, reads its value, falls back
 * to the row's default pattern when nothing usable is stored, then calls ResetFolderParam. That
 * step works on RequestPath in place, so the path must be set first. WriteFolderValue later stores
 * the BrowseFolder it chose.
 */
#include "browser/request.h"

#include "browser/browsing.h"
#include "browser/program.h"
#include "browser/skin.h"
#include "common/log.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "graphics/helpers.h"
#include "platform/platform.h"

RequestState Request;

namespace {

constexpr DWORD kEmptyWritePauseMs = 100;

// The value each request number reads (request 6 reads none) and its default pattern, formatted
// with the program folder or, with `programFiles`, the Program Files folder.
struct RequestRow {
  LPCWSTR value;
  LPCWSTR defaultPattern;
  bool programFiles;
};

// Indexed directly by the request number, so the rows must keep the order of BrowseRequestNumber.
// The ".exec" of row 6 is a marker: ResetFolderParam sets ExceptionRequest from it and then cuts
// it to ".exe".
constexpr RequestRow kRequests[] = {
    {u"Wallpaper", u"%s\\gfx\\wallpaper.jpg", false},
    {u"WallpaperL", u"%s\\gfx\\wallpaperL.jpg", false},
    {u"LockSound", u"%s\\*.wav", false},
    {u"UnlockSound", u"%s\\*.wav", false},
    {u"LoadTheme", u"%s\\*.varnel", false},
    {u"UnlockRunEXE", u"%s\\*.exe", true},
    {nullptr, u"%s\\*.exec", true},
    {u"RemindSound", u"%s\\*.wav", false},
};

void CopyPath(LPWSTR dst, LPCWSTR src) { _snwprintf(dst, MAX_PATH, u"%s", src); }

void DropLast(LPWSTR path) {
  const size_t n = wcslen(path);
  if (n > 0) path[n - 1] = 0;
}

// Everything before the last occurrence of the path's first character at index 2 or later; the
// first character alone (the root) when there is none.
void DirectoryPart(LPCWSTR path, LPWSTR out) {
  // "\Music\a.wav" gives "\Music", while "\a.wav" has no second backslash and gives "\". `out`
  // must be a different buffer from `path`.
  const size_t n = wcslen(path);
  size_t cut = 0;
  for (size_t i = 2; i < n; ++i)
    if (path[i] == path[0]) cut = i;
  if (cut == 0) cut = n > 0 ? 1 : 0;
  _snwprintf(out, MAX_PATH, u"%.*s", int(cut), path);
}

bool IsVisibleFolder(LPCWSTR path) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFileW(path, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
}

// The folder above: cut at the last backslash; the root when that is the first character.
void ParentFolder(LPWSTR path) {
  LPWSTR last = wcsrchr(path, u'\\');
  if (!last || last == path) {
    CopyPath(path, u"\\");
    return;
  }
  *last = 0;
}

void ReadRequestValue(const RequestRow& row) {
  if (!row.value) return;
  RegistryGetString(HKEY_CURRENT_USER, SettingsKeyPath, row.value, Request.RequestPath, MAX_PATH);
  // A stored path that fails the check is emptied, which makes TakeRequest use the default just as
  // for a missing value.
  if (Request.RequestPath[0] && !IsDevicePath(Request.RequestPath)) {
    LogMessage(u"Refused path %s", Request.RequestPath);
    Request.RequestPath[0] = 0;
  }
}

}  // namespace

bool EndsWithNoCase(LPCWSTR name, LPCWSTR suffix) {
  return name && WcsEndsWithNoCase(name, suffix);
}

bool IsPictureName(LPCWSTR name) {
  for (LPCWSTR suffix : {u".jpg", u".jpeg", u".bmp", u".png", u".gif"})
    if (EndsWithNoCase(name, suffix)) return true;
  return false;
}

LPCWSTR RequestTypeSuffix() {
  // Depends on the flags set by ResetFolderParam; with none set the answer is ".wav", even for a
  // picture request.
  if (Request.ThemeRequest) return u".varnel";
  if (Request.ProgramRequest || Request.ExceptionRequest) return u".exe";
  return u".wav";
}

bool IsDevicePath(LPCWSTR path) {
  if (!path || path[0] != u'\\' || path[1] == u'\\' || wcschr(path, u':')) return false;
  // No ".." component, with either separator.
  for (LPCWSTR p = path; *p; ++p) {
    // Dots count only as a whole component: "\a\..\b" is refused, but "\a..b" and "\...\b" pass.
    const bool atStart = p == path || p[-1] == u'\\' || p[-1] == u'/';
    const bool dots = p[0] == u'.' && p[1] == u'.';
    if (atStart && dots && (p[2] == 0 || p[2] == u'\\' || p[2] == u'/')) return false;
  }
  return true;
}

void TakeRequest(WPARAM number) {
  Request.RequestPath[0] = 0;
  // The bound keeps the table index in range; a larger number leaves RequestPath empty and still
  // goes on to ResetFolderParam.
  if (number <= REQUEST_REMIND_SOUND) {
    const RequestRow& row = kRequests[number];
    ReadRequestValue(row);
    if (!Request.RequestPath[0]) {
      WCHAR folder[MAX_PATH] = {};
      if (row.programFiles) {
        SHGetSpecialFolderPath(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE);
      } else {
        CopyPath(folder, Program.ProgramFolder);
      }
      // With the program folder "\App", request 2 gives "\App\*.wav"; ResetFolderParam keeps that
      // pattern as SelectedFile and takes "\App" as the folder.
      _snwprintf(Request.RequestPath, MAX_PATH, row.defaultPattern, folder);
    }
  }
  ResetFolderParam();
}

void ResetFolderParam() {
  RequestState& r = Request;
  DebugLog(u"ResetFolderParam CMD %s", r.RequestPath);
  r.SelectedFile[0] = 0;
  Browser.Mode = BrowseMode::Grid;
  // The flags are taken before the cut below. Otherwise "\Program Files\*.exec" would already end
  // in ".exe" and count as a program request.
  r.ThemeRequest = EndsWithNoCase(r.RequestPath, u".varnel");
  r.ProgramRequest = EndsWithNoCase(r.RequestPath, u".exe");
  r.ExceptionRequest = EndsWithNoCase(r.RequestPath, u".exec");
  if (r.ExceptionRequest) DropLast(r.RequestPath);
  // An empty path skips this block and keeps the earlier ListFolder, such as the My Pictures
  // folder that LoadBrowserSettings puts there.
  if (r.RequestPath[0]) {
    const size_t n = wcslen(r.RequestPath);
    if (r.RequestPath[n - 1] == u' ' || r.RequestPath[n - 1] == u'Z') r.RequestPath[n - 1] = 0;
    if (EndsWithNoCase(r.RequestPath, RequestTypeSuffix())) {
      CopyPath(r.SelectedFile, r.RequestPath);
      DirectoryPart(r.RequestPath, r.ListFolder);
      Browser.Mode = BrowseMode::FileList;
    } else if (FileExists(r.RequestPath) && IsPictureName(r.RequestPath)) {
      DirectoryPart(r.RequestPath, r.ListFolder);
    } else {
      CopyPath(r.ListFolder, r.RequestPath);
      const size_t m = wcslen(r.ListFolder);
      if (m > 0 && r.ListFolder[m - 1] == r.ListFolder[0]) r.ListFolder[m - 1] = 0;
    }
  }
  DebugLog(u"<%s> <%s>", r.ListFolder, r.SelectedFile);
  // For "\Music\Rock" the grid gets that folder and the list its parent "\Music". A missing,
  // hidden or non-folder path sends both to the root.
  if (IsVisibleFolder(r.ListFolder)) {
    CopyPath(r.BrowseFolder, r.ListFolder);
    ParentFolder(r.ListFolder);
  } else {
    CopyPath(r.BrowseFolder, u"\\");
    CopyPath(r.ListFolder, u"\\");
  }
  CopyPath(r.ListHome, r.ListFolder);
}

BOOL WriteBrowserValue(LPCWSTR name, LPCWSTR text) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &key, &disposition) != ERROR_SUCCESS) {
    return 0;
  }
  // Two bytes: an empty text with its whole terminator (one byte would be half a character).
  const WCHAR empty[1] = {0};
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(empty), sizeof(empty));
  Sleep(kEmptyWritePauseMs);
  // The byte count includes the terminator: "abc" is written as 8 bytes. `text` must not be null.
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                DWORD((wcslen(text) + 1) * 2));
  RegFlushKey(key);
  RegCloseKey(key);
  return 1;
}

BOOL WriteFolderValue(LPCWSTR name) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &key, &disposition) != ERROR_SUCCESS) {
    return 0;
  }
  WCHAR folder[MAX_PATH + 1];
  // The root is "\" itself: "\\" would name a server, not a folder.
  const bool root = wcscmp(Request.BrowseFolder, u"\\") == 0;
  _snwprintf(folder, MAX_PATH, root ? u"%s" : u"%s\\", Request.BrowseFolder);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                DWORD((wcslen(folder) + 1) * 2));
  RegFlushKey(key);
  RegCloseKey(key);
  return 1;
}

BOOL WriteChoice(LPCWSTR name, LPCWSTR text) {
  return SUCCEEDED(RegistrySetString(HKEY_CURRENT_USER, SettingsKeyPath, name, text)) ? 1 : 0;
}

void PostToSettings(UINT message) {
  // Posting returns at once, so the browser does not wait for the settings program to handle the
  // message.
  if (HWND settings = FindWindow(SettingsWindowName, SettingsWindowName))
    PostMessage(settings, message, 0, 0);
}
