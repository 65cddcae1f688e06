// The theme package's jobs, run on the theme workers: saving the installed theme into
// "theme.varnel", and loading a package the user picked. A load takes only the members a theme
// consists of, checks them, unpacks them into a staging folder and replaces the installed
// theme's files only when the package was complete and its pictures load; a load that fails or
// is stopped leaves the installed theme and its settings as they were.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"
#include "settings/theme_reg.h"
#include "settings/zip_archive.h"

// What a package may hold.
constexpr int kThemeMaxMembers = 1000;
constexpr int64_t kThemeMaxMemberBytes = 16ll << 20;
constexpr int64_t kThemeMaxBytes = 64ll << 20;

// Below the program folder: the unpacked package, and the installed files it replaces while the
// replacement runs.
constexpr const WCHAR* ThemeStagingFolder = u"theme.new";
constexpr const WCHAR* ThemeBackupFolder = u"theme.old";

enum ThemeMemberUse : BYTE {
  Member_Skip,    // not part of a theme (a folder entry, another file): left in the package
  Member_Take,    // theme.reg, a picture or sound of gfx, a digit of the theme's clock folders
  Member_Refuse,  // a name that is not plain: the whole package is refused
};

ThemeMemberUse ThemeMemberUseOf(const ZipEntry& entry, const ThemeValues& values);

// Every file (not the folders) of the program folder's sub-folder `sub` ("gfx\", "gfx\clockH\")
// as the members `sub` + name; the progress advances evenly from `from` to `to`. Stops after a
// file once `cancel` is set. False, with the file's name in `failed`, when a file could not be
// added.
bool AddFolderToZip(LPCWSTR sub, ZipHandle archive, double from, double to,
                    const std::atomic<bool>& cancel, WCHAR* failed);
// 1 when the archive holds a member of that name (case ignored); else 0 with the name in `out`.
int HasZipItem(ZipHandle archive, LPCWSTR name, WCHAR* out, size_t capacity);
// 1 when the archive holds every required picture as gfx/ and its name (or the load was stopped),
// else 0 with the first missing member's name.
int CheckThemePackage(ZipHandle archive, WCHAR* missing, size_t capacity, double from, double to,
                      const std::atomic<bool>& stop);
// A folder and everything below it.
void DeleteTree(LPCWSTR folder);

// The staging and backup folders removed (a load leaves the backup of the files it replaced).
void ClearThemeStaging();

// The two jobs. Each gives false with the text for the box in `message` (empty: stopped).
bool SaveThemeJob(const ThemeValues& values, const std::atomic<bool>& cancel, WCHAR* message,
                  size_t capacity);
bool LoadThemeJob(LPCWSTR package, const std::atomic<bool>& stop, WCHAR* message, size_t capacity);
