// The device's file system: device paths ("\Program Files\Varnel\gfx\x.png", rooted, backslashes
// or slashes) over the folder $VARNEL_DEVICE/root (VARNEL_DEVICE defaults to "device"). Names
// compare without case, as on the device; no device path reaches outside root/.
#pragma once

#include <cstdio>
#include <string>

#include "platform/base/types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x1u
#define FILE_ATTRIBUTE_HIDDEN 0x2u
#define FILE_ATTRIBUTE_SYSTEM 0x4u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_ARCHIVE 0x20u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
};
typedef WIN32_FIND_DATAW WIN32_FIND_DATA;
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATA;

struct STORE_INFORMATION {
  DWORD dwStoreSize;
  DWORD dwFreeSize;
};
typedef STORE_INFORMATION* LPSTORE_INFORMATION;

// Share modes are accepted and not enforced; the template handle is ignored. Handles close
// with CloseHandle (platform/kernel/objects.h).
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags_and_attributes, HANDLE template_file);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read,
              LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
               LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD size_high);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* last_access,
                 const FILETIME* last_write);

DWORD GetFileAttributesW(LPCWSTR path);
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);

// Patterns: `*` and `?` in the last component, case ignored; "*.*" matches every name. A path
// without wildcards finds that one entry (a folder's own entry too).
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATA data);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE find);

BOOL DeleteFileW(LPCWSTR path);
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);  // fails when the target exists
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL fail_if_exists);
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryW(LPCWSTR path);
BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER free_to_caller,
                         PULARGE_INTEGER total_bytes, PULARGE_INTEGER total_free);
BOOL GetStoreInformation(LPSTORE_INFORMATION info);  // sizes capped at 0x7FFFFFFF bytes

inline constexpr auto& CreateFile = CreateFileW;
inline constexpr auto& GetFileAttributes = GetFileAttributesW;
inline constexpr auto& SetFileAttributes = SetFileAttributesW;
inline constexpr auto& FindFirstFile = FindFirstFileW;
inline constexpr auto& FindNextFile = FindNextFileW;
inline constexpr auto& DeleteFile = DeleteFileW;
inline constexpr auto& MoveFile = MoveFileW;
inline constexpr auto& CopyFile = CopyFileW;
inline constexpr auto& CreateDirectory = CreateDirectoryW;
inline constexpr auto& RemoveDirectory = RemoveDirectoryW;
inline constexpr auto& GetDiskFreeSpaceEx = GetDiskFreeSpaceExW;

// The C library's file calls that the programs use, over the device's files: `_wfopen` takes a
// device path and a mode as fopen's ("rb", "wb", ...); `fgetws` reads UTF-16LE code units up to
// and including a line feed, at most count - 1 of them, and terminates; null at end of file.
FILE* _wfopen(const WCHAR* path, const WCHAR* mode);
WCHAR* fgetws(WCHAR* buffer, int count, FILE* file);

namespace device_fs {

// The host folder that the device's "\" stands for.
std::string HostRoot();

// Resolves a device path to the host path of the existing entry, matching each component
// without case. With `for_create` the last component may be missing; the host path then ends in
// the name as given. False with the last error set (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED for a path leaving root, ERROR_INVALID_NAME).
bool ToHostPath(const WCHAR* device_path, std::string* host_path, bool for_create);

}  // namespace device_fs
