// The zip archives of the settings program (the theme package, the language pack): a thin layer
// over minizip and zlib with handles of a reading or a writing kind and numeric result codes,
// member look-up by name, extraction below a base folder, and adding files stored or deflated.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

// Results of the layer's operations; 0 is success.
enum ZipResult : DWORD {
  Zip_Ok = 0,
  Zip_NoFile = 0x200,  // a file cannot be opened or created
  Zip_WriteFailed = 0x400,
  Zip_NotFound = 0x500,    // no member of that name
  Zip_BadHeader = 0x700,   // member header damaged
  Zip_ReadFailed = 0x800,  // reading the archive failed
  Zip_WrongPassword = 0x1000,
  Zip_BadArgument = 0x10000,  // no handle, or an argument out of range
  Zip_EarlierWriteFailed = 0x40000,
  Zip_WrongKind = 0x80000,  // a handle of the other kind
  Zip_SeekFailed = 0x2000000,
  Zip_FlateFailed = 0x5000000,  // decompression or compression failed
};

enum ZipHandleKind : BYTE { ZipKind_Read = 1, ZipKind_Write = 2 };

// A member as the reading side describes it.
struct ZipEntry {
  int index;             // the member's index; for the index -1 the number of members
  WCHAR name[MAX_PATH];  // the stored name after path cleaning
  DWORD attributes;      // FILE_ATTRIBUTE bits
  FILETIME accessTime, creationTime, writeTime;  // UTC
  int64_t compressedSize, uncompressedSize;
  // The stored name was not a plain relative name: it had a drive, a leading separator, "." or
  // ".." or empty components, a zero inside, or characters without an OEM form.
  bool nameCleaned;
};

// The file of an archive as minizip reads and writes it, with what went wrong last. minizip reads
// headers a few bytes at a time: a reading file is read through a cache of its own.
struct ZipFileIo {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool opened = false;
  DWORD failure = Zip_Ok;  // Zip_WriteFailed, Zip_SeekFailed or Zip_ReadFailed
  bool reading = false;
  uint64_t position = 0;    // where minizip reads next
  uint64_t size = 0;        // of the file being read
  uint64_t cacheStart = 0;  // the file's bytes from there are in `cache`
  std::vector<BYTE> cache;
};

struct ZipArchive {
  BYTE kind;  // ZipHandleKind
  ZipFileIo io;
  void* minizip;  // unzFile or zipFile
  // Reading.
  int memberCount;
  int currentIndex;    // the member minizip stands on
  int openIndex;       // the member open for reading, -1 none
  int describedIndex;  // the member last described, -1 none
  ZipEntry described;
  std::vector<BYTE> buffer;    // the 16 KB transfer buffer, from the first extraction
  WCHAR baseDir[MAX_PATH];     // ends in a separator
  WCHAR madeFolder[MAX_PATH];  // the folder made for the last file extracted
  // Writing.
  bool failed;  // a write of the output failed: every later add fails
};

typedef ZipArchive* ZipHandle;

// The last result of each kind of operation.
struct ZipLayerState {
  std::atomic<DWORD> lastUnzipResult{0};
  std::atomic<DWORD> lastZipResult{0};
};

extern ZipLayerState ZipLayer;

constexpr size_t kZipTransferBytes = 16 * 1024;

// ---- Reading.
// A reading handle, or null (the reason in ZipLayer.lastUnzipResult). No archive of the system
// has a password; a member stored encrypted cannot be extracted (Zip_WrongPassword).
ZipHandle UnzipOpen(LPCWSTR path);
DWORD UnzipSetBaseDir(ZipHandle handle, LPCWSTR folder);
// The member of that name (case ignored when asked): its index and, when `entry` is given, its
// description. Not found: index -1, the entry zeroed with index -1, Zip_NotFound.
DWORD UnzipFindItem(ZipHandle handle, LPCWSTR name, bool ignoreCase, int* index, ZipEntry* entry);
// Index -1 gives the number of members in entry->index.
DWORD UnzipGetItem(ZipHandle handle, int index, ZipEntry* entry);
// Extracts the member to `target`: below the base folder unless the target is absolute.
DWORD UnzipExtractItem(ZipHandle handle, int index, LPCWSTR target);
DWORD UnzipClose(ZipHandle handle);
bool IsUnzipHandle(ZipHandle handle);

// ---- Writing.
// A writing handle over a new file (an existing one is replaced), or null.
ZipHandle ZipCreate(LPCWSTR path);
DWORD ZipAddFile(ZipHandle handle, LPCWSTR memberName, LPCWSTR sourcePath);
// Writes the central directory and closes; a reading handle gives Zip_WrongKind and stays open.
DWORD ZipClose(ZipHandle handle);

// ---- The layer's rules, on their own.
// The cleaned form of a stored member name; *changed when it was not a plain relative name.
void CleanMemberName(const WCHAR* stored, WCHAR* cleaned, size_t capacity, bool* changed);
// Stored (0) or deflated (8), by the member name's suffix.
int ZipMethodFor(const WCHAR* memberName);
DWORD DosDateTime(const SYSTEMTIME& time);
FILETIME DosToFileTime(DWORD dosDateTime);  // the DOS moment as local time, in UTC
// FILE_ATTRIBUTE bits from the member's "version made by" and external attributes.
DWORD MemberAttributes(DWORD versionMadeBy, DWORD externalAttributes);
