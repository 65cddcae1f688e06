/*
 * Saves the installed theme as a zip package and puts a picked package in its place, reporting
 * progress through the shared ThemeJob. Saving adds the gfx files, the clock folders and a
 * temporary theme.reg to a partial file, which is renamed at the end. Loading checks names and
 * sizes, then the required pictures, reads the settings, unpacks, decodes the pictures, and only
 * then swaps folders and writes the registry. The settings come before the unpacking because they
 * name the clock folders whose files are taken. Steps put the name of what failed in a buffer,
 * from which the job builds its message.
 */
#include "settings/theme_package.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "common/log.h"
#include "settings/companions.h"
#include "settings/program.h"
#include "settings/screens.h"
#include "settings/themes.h"
#include "settings/words.h"

namespace {

constexpr const WCHAR* kPackageName = u"theme.varnel";
// The package being written; it replaces theme.varnel only once it is complete.
constexpr const WCHAR* kPartialPackageName = u"theme.varnel.part";
constexpr const WCHAR* kThemeRegName = u"theme.reg";
constexpr const WCHAR* kThemeFileSuffixes[] = {u".png", u".jpg", u".jpeg",
                                               u".gif", u".bmp", u".wav"};

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

void ProgramPath(WCHAR* path, LPCWSTR name) {
  _snwprintf(path, MAX_PATH, u"%s\\%s", Companions.ProgramFolder, name);
}

// The load and the store are two separate operations, so the sum is right only while one thread at
// a time moves the progress.
void Advance(double step) { ThemeJob.progress = ThemeJob.progress.load() + step; }

void Message(WCHAR* message, size_t capacity, LPCWSTR text, LPCWSTR name) {
  _snwprintf(message, capacity, u"%s %s", text, name);
}

// Only the text from the last dot counts, with case ignored: "a.PNG" passes, "a.png.exe" does not.
bool HasThemeSuffix(const std::u16string& name) {
  size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  for (const WCHAR* suffix : kThemeFileSuffixes)
    if (_wcsicmp(name.c_str() + dot, suffix) == 0) return true;
  return false;
}

// Splits at either slash and keeps empty parts: "gfx/clockH/1.png" gives three parts, and "gfx/"
// gives "gfx" and an empty one. The result has at least one part, so callers may use front and
// back without a test.
std::vector<std::u16string> Components(const WCHAR* name) {
  std::vector<std::u16string> parts(1);
  for (const WCHAR* p = name; *p; ++p) {
    if (IsSeparator(*p))
      parts.emplace_back();
    else
      parts.back() += *p;
  }
  return parts;
}

// The clock folder of a theme value ("clockH\") as a folder name, when the theme has one.
bool IsThemeClockFolder(const std::u16string& folder, const ThemeValues& values) {
  for (int value : {kThemeClockPath, kThemeClock2Path}) {
    if (!values.present[value]) continue;
    std::u16string named(values.text[value]);
    // Drops the closing backslash, so "clockH\" compares as "clockH". The text cannot be empty
    // here when the values come from LoadThemeReg, which marks a clock folder present only after
    // IsPlainClockFolder accepted it.
    named.pop_back();
    if (_wcsicmp(named.c_str(), folder.c_str()) == 0) return true;
  }
  return false;
}

// The files of a folder (not its sub-folders), by name.
std::vector<std::u16string> FolderFiles(const WCHAR* folder) {
  std::vector<std::u16string> names;
  WCHAR pattern[MAX_PATH];
  size_t length = wcslen(folder);
  // AddFolderToZip passes folders that already end in a backslash, so a second one is added only
  // where it is needed.
  _snwprintf(pattern, MAX_PATH, length && IsSeparator(folder[length - 1]) ? u"%s*" : u"%s\\*",
             folder);
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFile(find, &found));
  FindClose(find);
  return names;
}

// A null folder gives a path directly below the program folder.
std::u16string Below(LPCWSTR folder, const std::u16string& relative) {
  std::u16string path = Companions.ProgramFolder;
  if (folder) {
    path += u'\\';
    path += folder;
  }
  return path + u'\\' + relative;
}

// ---- The load.

// Every member checked before anything is written: names and sizes.
bool ScanPackage(ZipHandle archive, int count, WCHAR* refused) {
  int64_t total = 0;
  for (int index = 0; index < count; ++index) {
    ZipEntry entry;
    if (UnzipGetItem(archive, index, &entry) != Zip_Ok) {
      _snwprintf(refused, MAX_PATH, u"%d", index);
      return false;
    }
    // A negative size counts as 0, so it cannot lower the total. The limits themselves are
    // allowed: four members of 16 MB make exactly 64 MB and pass, a fifth is refused.
    total += std::max<int64_t>(entry.uncompressedSize, 0);
    bool tooLarge =
        entry.uncompressedSize > kThemeMaxMemberBytes || total > kThemeMaxBytes ||
        (_wcsicmp(entry.name, kThemeRegName) == 0 && entry.uncompressedSize > kThemeRegMaxBytes);
    if (entry.nameCleaned || tooLarge) {
      LogMessage(u"LoadThemeEvent refused %s", entry.name);
      wcscpy_s(refused, MAX_PATH, entry.name);
      return false;
    }
  }
  return true;
}

// Unpacks theme.reg into the staging folder and reads it.
bool ReadPackageSettings(ZipHandle archive, int regIndex, ThemeValues* values) {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\%s\\%s", Companions.ProgramFolder, ThemeStagingFolder,
             kThemeRegName);
  return UnzipExtractItem(archive, regIndex, kThemeRegName) == Zip_Ok && LoadThemeReg(path, values);
}

// The theme's members below the staging folder.
bool ExtractAllItems(ZipHandle archive, int count, double from, double to,
                     const ThemeValues& values, const std::atomic<bool>& stop, WCHAR* failed) {
  // The progress range is shared equally by all members, taken or not: 35 members between 20 and
  // 90 move it by 2 each.
  double step = count > 0 ? (to - from) / count : 0;
  // A stop ends the loop but still gives true, so the caller has to test the flag itself before it
  // goes on.
  for (int index = 0; index < count && !stop; ++index) {
    ZipEntry entry;
    DWORD result = UnzipGetItem(archive, index, &entry);
    if (result == Zip_Ok && ThemeMemberUseOf(entry, values) == Member_Take)
      result = UnzipExtractItem(archive, index, entry.name);
    if (result != Zip_Ok) {
      LogMessage(u"LoadThemeEvent extract %s %X", entry.name, unsigned(result));
      wcscpy_s(failed, MAX_PATH, entry.name);
      return false;
    }
    Advance(step);
  }
  return true;
}

// Each required picture decodes from the staging folder and is large enough to lay out with.
bool VerifyStagedImages(WCHAR* failed) {
  for (const WCHAR* name : ThemeImages) {
    WCHAR path[MAX_PATH];
    _snwprintf(path, MAX_PATH, u"%s\\%s\\gfx\\%s", Companions.ProgramFolder, ThemeStagingFolder,
               name);
    Surface picture;
    int minWidth = 1, minHeight = 1;
    PictureMinimum(name, &minWidth, &minHeight);
    // The order matters: the size tests need a decoded picture. The minimums are raised to at
    // least 1, so a picture without width or height is not accepted. The status strip has a
    // further test of its width.
    bool usable = picture.LoadFile(Display, path, 0, 0, 0) &&
                  PictureUsable(picture, std::max(minWidth, 1), std::max(minHeight, 1)) &&
                  (_wcsicmp(name, u"stsystem.png") != 0 || StatusStripFits(picture.width));
    if (!usable) {
      _snwprintf(failed, MAX_PATH, u"gfx/%s", name);
      return false;
    }
  }
  return true;
}

// The entries of a folder (files and folders), by name.
std::vector<WIN32_FIND_DATA> Entries(const std::u16string& folder) {
  std::vector<WIN32_FIND_DATA> entries;
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile((folder + u"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    std::u16string name(found.cFileName);
    if (name != u"." && name != u"..") entries.push_back(found);
  } while (FindNextFile(find, &found));
  FindClose(find);
  return entries;
}

// Lower case lets KeepOld match names that differ only in case.
std::u16string Folded(const WCHAR* name) {
  std::u16string folded(name);
  for (WCHAR& c : folded) c = towlower(c);
  return folded;
}

// One finished move, recorded so that InstallStagedTheme can take it back.
struct Kept {
  std::u16string from, to;
};

// What the package does not bring stays: every entry of the old folder missing from the new one
// moves over; folders both have are merged the same way.
bool KeepOld(const std::u16string& old, const std::u16string& now, std::vector<Kept>& kept) {
  std::vector<std::u16string> present;
  for (const WIN32_FIND_DATA& entry : Entries(now)) present.push_back(Folded(entry.cFileName));
  for (const WIN32_FIND_DATA& entry : Entries(old)) {
    std::u16string from = old + u'\\' + entry.cFileName, to = now + u'\\' + entry.cFileName;
    std::u16string folded = Folded(entry.cFileName);
    bool there = std::find(present.begin(), present.end(), folded) != present.end();
    // A folder missing from the new theme moves whole, as one entry. A file that both have stays
    // in the old folder, so the package's copy wins. With a.png and b.png in the old folder and
    // only A.PNG in the new one, b.png alone moves.
    if (!there) {
      if (!MoveFile(from.c_str(), to.c_str())) return false;
      kept.push_back({from, to});
    } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
               (GetFileAttributes(to.c_str()) & FILE_ATTRIBUTE_DIRECTORY) &&
               !KeepOld(from, to, kept)) {
      return false;
    }
  }
  return true;
}

// The staged gfx folder takes the place of the installed one, which goes to the backup folder
// with the files the package replaces; then the settings. All or nothing.
bool InstallStagedTheme(const ThemeValues& values, WCHAR* failed) {
  std::u16string installed = Below(nullptr, u"gfx"), staged = Below(ThemeStagingFolder, u"gfx");
  std::u16string backup = Below(nullptr, ThemeBackupFolder), aside = backup + u"\\gfx";
  CreateDirectory(backup.c_str(), nullptr);
  // The installed folder has to leave first, because MoveFile does not replace an existing folder.
  // If this fails, nothing has been changed and there is nothing to take back.
  if (!MoveFile(installed.c_str(), aside.c_str())) {
    wcscpy_s(failed, MAX_PATH, u"gfx");
    return false;
  }
  std::vector<Kept> kept;
  bool ok = MoveFile(staged.c_str(), installed.c_str());
  bool swapped = ok;
  if (ok) ok = KeepOld(aside, installed, kept);
  if (!ok) wcscpy_s(failed, MAX_PATH, u"gfx");
  // The registry is written only after every file move succeeded, so a failed move leaves the
  // settings untouched.
  if (ok && !ApplyThemeValues(values)) {
    wcscpy_s(failed, MAX_PATH, kThemeRegName);
    ok = false;
  }
  if (ok) return true;
  LogMessage(u"LoadThemeEvent install %s", failed);
  // The way back runs in reverse. The kept files return to the old folder while their recorded
  // paths still hold, then the new folder goes back to staging, which frees the name gfx for the
  // old folder. Moving gfx first would make the recorded paths point nowhere.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) MoveFile(it->to.c_str(), it->from.c_str());
  if (swapped) MoveFile(installed.c_str(), staged.c_str());
  MoveFile(aside.c_str(), installed.c_str());
  return false;
}

// The load's steps once the package is open; false with the message (empty when stopped).
bool LoadOpenPackage(ZipHandle archive, LPCWSTR package, const std::atomic<bool>& stop,
                     WCHAR* message, size_t capacity) {
  ZipEntry counted;
  // Index -1 asks about the archive as a whole; the member count is then in counted.index.
  UnzipGetItem(archive, -1, &counted);
  WCHAR name[MAX_PATH] = {};
  // The count is checked before the scan, so a package with too many members is refused without
  // walking through them.
  if (counted.index > kThemeMaxMembers) {
    GetFileNamePart(package, name, MAX_PATH);
    Message(message, capacity, Words.s_ThemeNotLoaded, name);
    return false;
  }
  int regIndex = -1;
  UnzipFindItem(archive, kThemeRegName, true, &regIndex, nullptr);
  DebugLog(u"LoadThemeEvent .REG %d", regIndex);
  if (regIndex < 0) {
    Message(message, capacity, Words.s_InvalidTheme, kThemeRegName);
    return false;
  }
  if (!ScanPackage(archive, counted.index, name)) {
    Message(message, capacity, Words.s_ThemeNotLoaded, name);
    return false;
  }
  ThemeJob.progress = 1;
  if (!CheckThemePackage(archive, name, MAX_PATH, 1, 20, stop)) {
    LogMessage(u"Missed file: %s", name);
    Message(message, capacity, Words.s_InvalidTheme, name);
    return false;
  }
  // A stopped check reports the pictures as complete, so the flag is tested here; the message
  // stays empty, which tells the caller of a stop.
  if (stop) return false;
  ThemeJob.progress = 20;
  ThemeJob.title = Title_Loading;
  ThemeValues values;
  if (!ReadPackageSettings(archive, regIndex, &values)) {
    Message(message, capacity, Words.s_ThemeNotLoaded, kThemeRegName);
    return false;
  }
  // From here a stop leaves ok true and skips the remaining steps, so no failure message is made
  // and the last line gives false.
  bool ok = ExtractAllItems(archive, counted.index, 20, 90, values, stop, name);
  if (ok && !stop) ok = VerifyStagedImages(name);
  if (ok && !stop) {
    ThemeJob.progress = 96;
    ok = InstallStagedTheme(values, name);
  }
  if (!ok) Message(message, capacity, Words.s_ThemeNotLoaded, name);
  return ok && !stop;
}

}  // namespace

// The place in the package decides. At the top only theme.reg is taken; one level down, pictures
// and sounds of gfx; two levels down, only those in a clock folder the values name. With ClockPath
// "clockH\", "gfx/clockH/1.png" is taken and "gfx/other/1.png" is skipped.
ThemeMemberUse ThemeMemberUseOf(const ZipEntry& entry, const ThemeValues& values) {
  if (entry.nameCleaned) return Member_Refuse;
  if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) return Member_Skip;
  std::vector<std::u16string> parts = Components(entry.name);
  if (parts.size() == 1)
    return _wcsicmp(entry.name, kThemeRegName) == 0 ? Member_Take : Member_Skip;
  if (_wcsicmp(parts[0].c_str(), u"gfx") != 0 || !HasThemeSuffix(parts.back())) return Member_Skip;
  if (parts.size() == 2) return Member_Take;
  return parts.size() == 3 && IsThemeClockFolder(parts[1], values) ? Member_Take : Member_Skip;
}

// The sub-folder must end in a backslash, as file names are appended to it directly: "gfx\" and
// "a.png" give "gfx\a.png". A missing or empty folder adds nothing and counts as success. A cancel
// also gives true, so callers test the flag as well.
bool AddFolderToZip(LPCWSTR sub, ZipHandle archive, double from, double to,
                    const std::atomic<bool>& cancel, WCHAR* failed) {
  WCHAR folder[MAX_PATH];
  _snwprintf(folder, MAX_PATH, u"%s\\%s", Companions.ProgramFolder, sub);
  std::vector<std::u16string> files = FolderFiles(folder);
  double step = files.empty() ? 0 : (to - from) / double(files.size());
  for (const std::u16string& file : files) {
    WCHAR member[MAX_PATH], source[MAX_PATH];
    _snwprintf(member, MAX_PATH, u"%s%s", sub, file.c_str());
    _snwprintf(source, MAX_PATH, u"%s\\%s%s", Companions.ProgramFolder, sub, file.c_str());
    DWORD result = ZipAddFile(archive, member, source);
    if (result != Zip_Ok) {
      LogMessage(u"SaveThemeEvent %s %X", member, unsigned(result));
      wcscpy_s(failed, MAX_PATH, member);
      return false;
    }
    Advance(step);
    if (cancel) break;
  }
  return true;
}

int HasZipItem(ZipHandle archive, LPCWSTR name, WCHAR* out, size_t capacity) {
  int index = -1;
  if (UnzipFindItem(archive, name, true, &index, nullptr) == Zip_Ok) return 1;
  wcscpy_s(out, capacity, name);
  return 0;
}

int CheckThemePackage(ZipHandle archive, WCHAR* missing, size_t capacity, double from, double to,
                      const std::atomic<bool>& stop) {
  double step = (to - from) / kThemeImageCount;
  for (const WCHAR* image : ThemeImages) {
    if (stop) return 1;
    WCHAR member[MAX_PATH];
    _snwprintf(member, MAX_PATH, u"gfx/%s", image);
    if (!HasZipItem(archive, member, missing, capacity)) return 0;
    Advance(step);
  }
  return 1;
}

// The contents go first, since RemoveDirectory removes only an empty folder. Results are not
// checked, and a folder that does not exist is simply passed over.
void DeleteTree(LPCWSTR folder) {
  for (const WIN32_FIND_DATA& entry : Entries(folder)) {
    std::u16string path = std::u16string(folder) + u'\\' + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      DeleteTree(path.c_str());
    else
      DeleteFile(path.c_str());
  }
  RemoveDirectory(folder);
}

bool SaveThemeJob(const ThemeValues& values, const std::atomic<bool>& cancel, WCHAR* message,
                  size_t capacity) {
  WCHAR partial[MAX_PATH], package[MAX_PATH], reg[MAX_PATH], failed[MAX_PATH] = {};
  ProgramPath(partial, kPartialPackageName);
  ProgramPath(package, kPackageName);
  ProgramPath(reg, kThemeRegName);
  ZipHandle archive = ZipCreate(partial);
  bool ok = archive != nullptr;
  if (!ok) wcscpy_s(failed, MAX_PATH, kPackageName);
  if (ok) ok = AddFolderToZip(u"gfx\\", archive, 0, 89, cancel, failed);
  ThemeJob.progress = 89;
  WCHAR sub[MAX_PATH];
  const struct {
    int value;
    double from, to;
  } clocks[] = {{kThemeClockPath, 89, 93}, {kThemeClock2Path, 93, 97}};
  for (const auto& clock : clocks) {
    const WCHAR* folder = values.text[clock.value];
    // An empty clock folder setting, or one that is not a single plain name, is left out without
    // failing the save.
    if (ok && !cancel && folder[0] && IsPlainClockFolder(folder)) {
      _snwprintf(sub, MAX_PATH, u"gfx\\%s", folder);
      ok = AddFolderToZip(sub, archive, clock.from, clock.to, cancel, failed);
    }
    // Set outright, so the progress reaches the end of the range even when the clock had no files
    // or was skipped.
    ThemeJob.progress = clock.to;
  }
  if (ok && !cancel) {
    // WriteThemeReg gets the bare name, which CreateTextFile places in the program folder; that is
    // the same file as the full path in reg, which is added to the archive.
    ok = WriteThemeReg(kThemeRegName, values) && ZipAddFile(archive, kThemeRegName, reg) == Zip_Ok;
    if (!ok) wcscpy_s(failed, MAX_PATH, kThemeRegName);
    ThemeJob.progress = 98;
    DebugLog(u"Theme created %d", int(ok));
  }
  // The archive is closed after a failure or cancel too, before the partial file is moved or
  // deleted. Its own failure counts only if all went well so far, so the first failed name is the
  // one reported.
  if (archive && ZipClose(archive) != Zip_Ok && ok) {
    ok = false;
    wcscpy_s(failed, MAX_PATH, kPackageName);
  }
  DeleteFile(reg);
  if (ok && !cancel) {
    // MoveFile does not overwrite, so an earlier package has to go first.
    DeleteFile(package);
    ok = MoveFile(partial, package);
    if (!ok) wcscpy_s(failed, MAX_PATH, kPackageName);
  }
  // After a successful move there is nothing left under this name; after a failure or cancel this
  // removes the unfinished package.
  DeleteFile(partial);
  message[0] = 0;
  if (!ok) Message(message, capacity, Words.s_ThemeNotSaved, failed);
  return ok && !cancel;
}

void ClearThemeStaging() {
  DeleteTree(Below(nullptr, ThemeStagingFolder).c_str());
  DeleteTree(Below(nullptr, ThemeBackupFolder).c_str());
}

bool LoadThemeJob(LPCWSTR package, const std::atomic<bool>& stop, WCHAR* message, size_t capacity) {
  message[0] = 0;
  // Leftovers of an earlier load must go first: a gfx folder still in the backup would make the
  // first move of InstallStagedTheme fail, and old staged files could pass for the package's own.
  ClearThemeStaging();
  ZipHandle archive = UnzipOpen(package);
  DebugLog(u"LoadThemeEvent %d", archive ? 1 : 0);
  if (!archive) {
    Message(message, capacity, Words.s_InvalidTheme, kThemeRegName);
    return false;
  }
  WCHAR staging[MAX_PATH];
  ProgramPath(staging, ThemeStagingFolder);
  // Must come before LoadOpenPackage, whose extractions use names relative to this folder.
  UnzipSetBaseDir(archive, staging);
  bool ok = LoadOpenPackage(archive, package, stop, message, capacity);
  UnzipClose(archive);
  // After a load the replaced files go once the service restarts; a failed load leaves nothing.
  if (!ok) ClearThemeStaging();
  return ok;
}
