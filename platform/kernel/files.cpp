/*
 * Carries out the device's file calls on a host folder that serves as the device's root. Calls
 * that take a path split it into names, walk them from the root with case ignored, and pass the
 * host path found to POSIX functions; a link is accepted only if its target stays inside the root.
 * Open files and searches are kernel objects behind handles, and the handle calls look these up
 * first. Failures become a last-error code, mostly translated from errno. Some attributes live in
 * an extended attribute, and a file in the device folder may limit the store's size.
 */
#include "platform/kernel/files.h"

#include "platform/ipc/client.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/strings.h"
#include "platform/base/utf.h"
#include "platform/kernel/objects.h"

namespace {

// Attributes the host cannot keep itself are stored in an extended attribute of the entry.
constexpr const char* kAttributesXattr = "user.varnel.attributes";
// The folder and read-only attributes are missing here because AttributesOf derives them from the
// host entry's type and mode.
constexpr DWORD kStoredAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
constexpr int64_t kEpochDifference = 11644473600ll;  // seconds from 1601 to 1970

// Owns the descriptor and closes it with the last reference, so a call that has looked the file up
// can finish even if its handle is closed meanwhile. `access` keeps what the caller asked for and
// is what the calls check, since OpenFlags may open the descriptor for more.
struct FileObject : kernel::Object {
  FileObject(int descriptor, DWORD access_mask)
      : Object(kernel::Kind::File), fd(descriptor), access(access_mask) {}
  ~FileObject() override { close(fd); }
  const int fd;
  const DWORD access;
};

// A search is a list taken once by FindFirstFileW, so later changes in the folder do not show up
// in it. The lock guards `next`, the index of the entry to hand out next.
struct FindObject : kernel::Object {
  FindObject() : Object(kernel::Kind::Find) {}
  std::mutex lock;
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

// A device path resolved on the host. `host` is the entry itself: a link inside root stays a
// link, so that deleting or moving it acts on the link.
struct Resolved {
  std::string host;
  std::string name;  // the entry's host name, or the name as given for a new entry
  // False only when the last name is missing and the caller asked to create it; a missing entry is
  // otherwise an error of Resolve.
  bool exists = false;
  bool is_root = false;
};

// EEXIST becomes ERROR_ALREADY_EXISTS here. CreateFileW and CopyInto report ERROR_FILE_EXISTS
// instead and test for EEXIST before they call this.
DWORD ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Sets the last error and hands back the caller's failure value, so that a check fits in one
// return statement whatever the function's return type.
template <typename T>
T Fail(DWORD error, T result) {
  SetLastError(error);
  return result;
}

// Reads errno, so it has to come directly after the failed call, before a close or another system
// call can overwrite it.
BOOL FailErrno() { return Fail(ErrorFromErrno(errno), FALSE); }

// The store's size when `phone storage` set one, and what the files of a folder take.
bool StoreSize(ULONGLONG* size);
ULONGLONG BytesOfFiles(const std::string& folder);

// A write that would make the files take more than the store holds.
bool StoreFull(int fd, DWORD bytes) {
  ULONGLONG size = 0;
  // Without a set size only the host's own disk limits a write.
  if (!StoreSize(&size)) return false;
  struct stat st {};
  off_t position = lseek(fd, 0, SEEK_CUR);
  if (fstat(fd, &st) != 0 || position < 0) return false;
  uint64_t end = uint64_t(position) + bytes;
  // Only bytes past the present end count. In a file of 100 bytes, writing 50 at position 80 ends
  // at 130 and grows it by 30, while overwriting inside the file grows it by 0 and is allowed even
  // when the store is full. The costly sum over the files is skipped in that case.
  uint64_t growth = end > uint64_t(st.st_size) ? end - uint64_t(st.st_size) : 0;
  return growth > 0 && BytesOfFiles(device_fs::HostRoot()) + growth > size;
}

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

bool IsWildcard(WCHAR c) { return c == u'*' || c == u'?'; }

// Refuses control characters and the punctuation that device names may not contain. Wildcards pass
// only for the name part of a search pattern.
bool ValidName(const std::u16string& name, bool allow_wildcards) {
  for (WCHAR c : name) {
    if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|') return false;
    if (IsWildcard(c) && !allow_wildcards) return false;
  }
  return true;
}

// Splits a device path into its components, folding "." and ".." lexically. A path without a
// leading separator counts from the root, as the device has no current folder.
bool SplitDevicePath(const WCHAR* path, std::vector<std::u16string>* parts) {
  if (!path) return Fail(ERROR_INVALID_PARAMETER, false);
  std::u16string part;
  // The final zero is handled like a separator, so the last name is stored by the same code before
  // the loop returns. "\a\.\b\..\c" gives "a" and "c", and repeated separators add nothing.
  for (const WCHAR* p = path;; ++p) {
    if (*p && !IsSeparator(*p)) {
      part += *p;
      continue;
    }
    if (part == u"..") {
      // A path may not climb above the root, even if it would come back down afterwards.
      if (parts->empty()) return Fail(ERROR_ACCESS_DENIED, false);
      parts->pop_back();
    } else if (!part.empty() && part != u".") {
      if (!ValidName(part, false)) return Fail(ERROR_INVALID_NAME, false);
      parts->push_back(part);
    }
    part.clear();
    if (!*p) return true;
  }
}

// Leaves `real` unchanged on failure. The buffer from realpath is malloc'd, hence the free.
bool RealPath(const std::string& path, std::string* real) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return false;
  *real = resolved;
  free(resolved);
  return true;
}

// Both arguments must be real paths, as this only compares text. The check for a slash after the
// prefix keeps "/d/root2" from passing as part of "/d/root".
bool InsideRoot(const std::string& real_root, const std::string& real) {
  return real == real_root ||
         (real.size() > real_root.size() && real.compare(0, real_root.size(), real_root) == 0 &&
          real[real_root.size()] == '/');
}

// The entry of host folder `dir` named `name` without case: the exact name first, else the
// smallest matching host name, so that the choice does not depend on the folder's order.
bool FindEntry(const std::string& dir, const std::u16string& name, std::string* found) {
  std::string exact = utf::ToUtf8(name);
  struct stat st {};
  // lstat finds a link even if its target is gone; whether it may be followed is decided later by
  // FollowInside.
  if (lstat((dir + "/" + exact).c_str(), &st) == 0) {
    *found = exact;
    return true;
  }
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    std::string candidate = e->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (_wcsicmp(utf::ToUtf16(candidate).c_str(), name.c_str()) != 0) continue;
    // Compares host names by their bytes: with "Readme" and "README" in the folder, a search for
    // "readme" picks "README".
    if (!any || candidate < *found) *found = candidate;
    any = true;
  }
  closedir(d);
  return any;
}

// Where the entry `host` leads when followed: itself, or a link's target, which must stay inside
// the root. False (access denied) for a link leading out, dangling or looping.
bool FollowInside(const std::string& real_root, const std::string& host, std::string* target) {
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno), false);
  // Anything but a link leads to itself. Its folder has already been resolved by the caller's
  // walk, so the path needs no further check.
  if (!S_ISLNK(st.st_mode)) {
    *target = host;
    return true;
  }
  if (!RealPath(host, target) || !InsideRoot(real_root, *target))
    return Fail(ERROR_ACCESS_DENIED, false);
  return true;
}

// Walks the path one name at a time, with `current` as the real host folder reached so far. Each
// entry's link is checked before the walk goes on, so no step can leave the root. With for_create
// the last name may be missing, but the folders before it may not. On failure the last error is
// set and `out` may be partly filled.
bool Resolve(const WCHAR* path, bool for_create, Resolved* out) {
  std::vector<std::u16string> parts;
  if (!SplitDevicePath(path, &parts)) return false;
  std::string current;
  if (!RealPath(device_fs::HostRoot(), &current)) return Fail(ERROR_PATH_NOT_FOUND, false);
  const std::string real_root = current;
  // An empty path, "\" or "a\.." leaves no names; the loop is then skipped and the result is the
  // root itself.
  out->is_root = parts.empty();
  out->host = current;
  out->exists = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::string entry;
    if (!FindEntry(current, parts[i], &entry)) {
      if (!last) return Fail(ERROR_PATH_NOT_FOUND, false);
      if (!for_create) return Fail(ERROR_FILE_NOT_FOUND, false);
      // A new entry keeps the letter case the caller gave.
      out->host = current + "/" + utf::ToUtf8(parts[i]);
      out->name = utf::ToUtf8(parts[i]);
      out->exists = false;
      return true;
    }
    std::string host = current + "/" + entry;
    std::string target;
    // This applies to the last name as well, so a link leading out of the root is refused even
    // where the call would act only on the link.
    if (!FollowInside(real_root, host, &target)) return false;
    if (last) {
      out->host = host;
      out->name = entry;
      return true;
    }
    struct stat st {};
    if (stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return Fail(ERROR_PATH_NOT_FOUND, false);
    current = target;  // a real path: the root's, then real names or resolved links
  }
  return true;
}

// `st` describes what the entry leads to, while out->host may still be the link. Callers that act
// on the link itself use Resolve and lstat instead.
bool ResolveExisting(const WCHAR* path, Resolved* out, struct stat* st) {
  if (!Resolve(path, false, out)) return false;
  if (stat(out->host.c_str(), st) != 0) return Fail(ErrorFromErrno(errno), false);
  return true;
}

// Counts 100 ns ticks from 1601. The Unix time 0 becomes 11644473600 * 10000000 =
// 116444736000000000 ticks, split into two 32-bit halves; times before 1601 become 0.
FILETIME ToFileTime(const timespec& ts) {
  int64_t ticks = (int64_t(ts.tv_sec) + kEpochDifference) * 10000000 + ts.tv_nsec / 100;
  if (ticks < 0) ticks = 0;
  return FILETIME{DWORD(uint64_t(ticks)), DWORD(uint64_t(ticks) >> 32)};
}

// The reverse of ToFileTime. 15000000 ticks are 1 s and 500000000 ns after 1601. For dates before
// 1970 the seconds are negative and the nanoseconds still count forward, as timespec requires.
timespec ToTimespec(const FILETIME& ft) {
  uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  timespec ts{};
  ts.tv_sec = time_t(int64_t(ticks / 10000000) - kEpochDifference);
  ts.tv_nsec = long(ticks % 10000000) * 100;
  return ts;
}

// An absent, unreadable or wrongly sized attribute counts as no attributes. The mask drops bits
// that other code does not expect from here.
DWORD StoredAttributes(const std::string& host) {
  DWORD value = 0;
  if (getxattr(host.c_str(), kAttributesXattr, &value, sizeof value) != ssize_t(sizeof value))
    return 0;
  return value & kStoredAttributes;
}

bool StoreAttributes(const std::string& host, DWORD attributes) {
  DWORD value = attributes & kStoredAttributes;
  if (value == 0) {
    // With nothing to keep, the extended attribute is removed rather than stored as 0; ENODATA
    // means there was none, which is the wanted state.
    if (removexattr(host.c_str(), kAttributesXattr) == 0 || errno == ENODATA) return true;
  } else if (setxattr(host.c_str(), kAttributesXattr, &value, sizeof value, 0) == 0) {
    return true;
  }
  return Fail(errno == ENOTSUP ? DWORD(ERROR_NOT_SUPPORTED) : ErrorFromErrno(errno), false);
}

// The host keeps "read-only" as the owner's missing write permission.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

DWORD AttributesOf(const std::string& host, const struct stat& st) {
  DWORD attributes = StoredAttributes(host);
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (IsReadOnly(st)) attributes |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL stands for having no other attribute, so it is never combined with one.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// Not every file system records a birth time. The mask tells whether statx delivered one; if not,
// the modification time stands in. Links are followed, as in the stat the caller made.
FILETIME CreationTime(const std::string& host, const struct stat& st) {
  struct statx sx {};
  if (statx(AT_FDCWD, host.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    return ToFileTime(timespec{time_t(sx.stx_btime.tv_sec), long(sx.stx_btime.tv_nsec)});
  return ToFileTime(st.st_mtim);
}

void FillFindData(const std::string& host, const std::string& name, const struct stat& st,
                  WIN32_FIND_DATAW* data) {
  *data = WIN32_FIND_DATAW{};
  data->dwFileAttributes = AttributesOf(host, st);
  data->ftCreationTime = CreationTime(host, st);
  data->ftLastAccessTime = ToFileTime(st.st_atim);
  data->ftLastWriteTime = ToFileTime(st.st_mtim);
  // A folder keeps the size 0 from the cleared structure; the host's size for it says nothing
  // about its contents.
  if (!S_ISDIR(st.st_mode)) {
    data->nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
    data->nFileSizeLow = DWORD(uint64_t(st.st_size));
  }
  std::u16string wide = utf::ToUtf16(name);
  // At most MAX_PATH - 1 units are copied, so the zero left by clearing the structure always ends
  // the name.
  size_t length = std::min(wide.size(), size_t(MAX_PATH - 1));
  std::copy_n(wide.begin(), length, data->cFileName);
}

// Matches without recursion by remembering the latest '*' and where in the name its match ends.
// For "*ab" on "aab", the first 'a' matches and 'b' then fails on the second 'a'; the star takes
// one more character, and "ab" matches the rest. Earlier stars need no memory, since letting a
// later one grow covers every remaining match.
bool GlobMatch(const WCHAR* pattern, const WCHAR* name) {
  const WCHAR* star = nullptr;
  const WCHAR* resume = nullptr;
  while (*name) {
    if (*pattern == u'*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == u'?' || (*pattern && towlower(*pattern) == towlower(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      // Starts again just behind the star, which now covers one character more.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == u'*') ++pattern;
  return *pattern == 0;
}

// The device's wildcard rules: as a glob without case, where a trailing ".*" also matches a name
// without an extension ("*.*" matches every name).
bool PatternMatches(const std::u16string& pattern, const std::u16string& name) {
  if (GlobMatch(pattern.c_str(), name.c_str())) return true;
  size_t n = pattern.size();
  if (n < 2 || pattern[n - 2] != u'.' || pattern[n - 1] != u'*') return false;
  // Tries the pattern once more without its last two characters, so "read.*" becomes "read" and
  // finds a file with just that name.
  return GlobMatch(pattern.substr(0, n - 2).c_str(), name.c_str());
}

// The entries of host folder `dir` matching `pattern`, in name order. Links leading out of the
// root are left out, and so are links to folders, so that a search never walks a loop.
std::vector<WIN32_FIND_DATAW> ListFolder(const std::string& real_root, const std::string& dir,
                                         const std::u16string& pattern) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != ".." && PatternMatches(pattern, utf::ToUtf16(name)))
        names.push_back(name);
    }
    closedir(d);
  }
  // The host returns entries in no fixed order; sorting makes a search give the same sequence each
  // time.
  std::sort(names.begin(), names.end());
  std::vector<WIN32_FIND_DATAW> entries;
  for (const std::string& name : names) {
    std::string host = dir + "/" + name;
    struct stat link {};
    struct stat st {};
    std::string target;
    // Leaves out dangling links and entries that vanished after the folder was read.
    if (lstat(host.c_str(), &link) != 0 || stat(host.c_str(), &st) != 0) continue;
    if (S_ISLNK(link.st_mode) &&
        (S_ISDIR(st.st_mode) || !RealPath(host, &target) || !InsideRoot(real_root, target)))
      continue;
    // A name that does not fit in cFileName would be cut by FillFindData and could then not be
    // opened, so it is not listed.
    if (utf::ToUtf16(name).size() >= MAX_PATH) continue;
    entries.emplace_back();
    FillFindData(host, name, st, &entries.back());
  }
  return entries;
}

// Returns null with the last error set, so callers only have to return their own failure value.
std::shared_ptr<FileObject> LookupFile(HANDLE handle) {
  auto file = kernel::LookupAs<FileObject>(handle, kernel::Kind::File);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

// Truncating needs a writable descriptor, and such a file is opened for both reading and writing
// whatever `access` says. GENERIC_WRITE alone gives O_WRONLY with OPEN_EXISTING, but O_RDWR,
// O_CREAT and O_TRUNC with CREATE_ALWAYS. Without either, the flags stay at O_RDONLY, which is 0.
int OpenFlags(DWORD access, DWORD disposition) {
  int flags = O_CLOEXEC;
  bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  if ((access & GENERIC_WRITE) || truncate)
    flags |= (access & GENERIC_READ) || truncate ? O_RDWR : O_WRONLY;
  if (disposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
  if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) flags |= O_CREAT;
  if (truncate) flags |= O_TRUNC;
  return flags;
}

// Opens `host` only when it is a regular file: a FIFO or a device node in a program's folder
// would block the open or the reads for good. Never waits for a FIFO's other end; the descriptor
// blocks as usual once it is known to be a file. Otherwise -1 with errno EACCES.
int OpenRegular(const std::string& host, int flags, mode_t mode) {
  int fd = open(host.c_str(), flags | O_NONBLOCK, mode);
  if (fd < 0) {
    if (errno == ENXIO) errno = EACCES;  // a FIFO without a reader, opened for writing
    return -1;
  }
  struct stat st {};
  // The type is checked on the open descriptor, so the entry cannot be swapped between check and
  // use. F_SETFL ignores the access mode and the creation flags, and passing `flags` again keeps
  // O_APPEND while O_NONBLOCK goes away.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

// fopen's mode as open's flags ('b' and 't' make no difference here).
int StdioFlags(const std::string& mode) {
  // "r+" gives O_RDWR without O_CREAT, and "a" gives O_WRONLY with O_CREAT and O_APPEND. _wfopen
  // has already made sure that the first letter is r, w or a.
  const bool both = mode.find('+') != std::string::npos;
  int flags = O_CLOEXEC | (both ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY);
  if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
  if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
  return flags;
}

// Returns true at the end of the input and false on an error, with errno left for the caller.
// Interrupted calls are repeated, and the inner loop continues after a write that took only part
// of the buffer.
bool CopyBytes(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
  }
}

// Copies `from` into a new file beside `target` and moves it into place, so that the target is
// either the old file or the whole copy.
BOOL CopyInto(const Resolved& from, const struct stat& from_st, const std::string& target,
              bool replace) {
  // The temporary file goes into the target's own folder because rename works only within one file
  // system.
  std::string folder = target.substr(0, target.rfind('/'));
  std::string temp = folder + "/.varnel-copy-XXXXXX";
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) return FailErrno();
  int in = OpenRegular(from.host, O_RDONLY | O_CLOEXEC, 0);
  bool copied = in >= 0 && CopyBytes(in, out);
  // Kept now, because the close calls and the attribute calls below may change errno before the
  // failure is reported.
  int saved = errno;
  if (in >= 0) close(in);
  if (copied) {
    // The copy takes over the source's times and permissions, set after the last write because
    // writing would move the modification time. A failure of either call does not fail the copy.
    timespec times[2] = {from_st.st_atim, from_st.st_mtim};
    fchmod(out, from_st.st_mode & 07777);
    futimens(out, times);
  }
  close(out);
  if (copied) {
    StoreAttributes(temp, StoredAttributes(from.host));
    // Without `replace`, RENAME_NOREPLACE lets the kernel refuse a target that appeared after the
    // caller's check, which a plain rename would overwrite.
    int moved = replace
                    ? rename(temp.c_str(), target.c_str())
                    : renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (moved == 0) return TRUE;
    saved = errno;
  }
  // Reached on every failure after the temporary file was made, so no partial copy stays behind
  // under its temporary name.
  unlink(temp.c_str());
  return Fail(saved == EEXIST ? DWORD(ERROR_FILE_EXISTS) : ErrorFromErrno(saved), FALSE);
}

}  // namespace

namespace device_fs {

std::string HostRoot() { return ipc::DeviceFolder() + "/root"; }

// Sets host_path only on success. The path may itself be a link whose target lies inside the root,
// and with for_create it may name an entry that does not exist yet.
bool ToHostPath(const WCHAR* device_path, std::string* host_path, bool for_create) {
  Resolved r;
  if (!Resolve(device_path, for_create, &r)) return false;
  *host_path = r.host;
  return true;
}

}  // namespace device_fs

// The sharing mode, security attributes and template are accepted without effect. The checks run
// from the disposition to the entry and then to the access, so that each refusal gets its own
// error before the open could create or truncate anything.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags_and_attributes, HANDLE template_file) {
  (void)share_mode;
  (void)security;
  (void)template_file;
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  bool may_create =
      disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  Resolved r;
  if (!Resolve(path, may_create, &r)) return INVALID_HANDLE_VALUE;
  struct stat st {};
  bool existed = r.exists && stat(r.host.c_str(), &st) == 0;
  // The entry was found but can no longer be examined, for example because it was removed in
  // between.
  if (r.exists && !existed) return Fail(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
  if (existed && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  if (existed && disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
  bool writes =
      (access & GENERIC_WRITE) || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  // Tested explicitly because a host process running as root could open the file for writing
  // despite its mode.
  if (existed && writes && IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  if (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))
    return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);

  // The mode limits later opens only: the call that creates a read-only file can still write to it
  // through its own handle.
  mode_t mode = (flags_and_attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
  int fd = OpenRegular(r.host, OpenFlags(access, disposition), mode);
  if (fd < 0) {
    DWORD error = errno == EEXIST ? DWORD(ERROR_FILE_EXISTS) : ErrorFromErrno(errno);
    return Fail(error, INVALID_HANDLE_VALUE);
  }
  // A new or overwritten file takes the caller's attributes, while one merely opened keeps its
  // own. If they cannot be stored, the open still succeeds.
  if (!existed || disposition == CREATE_ALWAYS) StoreAttributes(r.host, flags_and_attributes);
  HANDLE handle = kernel::Insert(std::make_shared<FileObject>(fd, access));
  bool reopened = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  // Comes last, since storing the attributes may set an error of its own. Opening an existing file
  // with CREATE_ALWAYS or OPEN_ALWAYS succeeds and yet reports ERROR_ALREADY_EXISTS, so that
  // callers can tell it from a new file.
  SetLastError(reopened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read,
              LPOVERLAPPED overlapped) {
  (void)overlapped;
  if (bytes_read) *bytes_read = 0;
  auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!(f->access & GENERIC_READ)) return Fail(ERROR_ACCESS_DENIED, FALSE);
  if (!buffer && bytes_to_read) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD done = 0;
  // Repeats short reads until the request is met or the file ends. Reaching the end is a success
  // with a smaller count, possibly 0.
  while (done < bytes_to_read) {
    ssize_t n = read(f->fd, static_cast<char*>(buffer) + done, bytes_to_read - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailErrno();
    if (n == 0) break;
    done += DWORD(n);
    // Updated in each round, so after an error partway the caller still learns how many bytes
    // arrived.
    if (bytes_read) *bytes_read = done;
  }
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
               LPOVERLAPPED overlapped) {
  (void)overlapped;
  if (bytes_written) *bytes_written = 0;
  auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!(f->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED, FALSE);
  if (!buffer && bytes_to_write) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // Checked for the whole request before the first byte, so a write that does not fit the store's
  // set size leaves the file unchanged.
  if (StoreFull(f->fd, bytes_to_write)) return Fail(ERROR_DISK_FULL, FALSE);
  DWORD done = 0;
  while (done < bytes_to_write) {
    ssize_t n = write(f->fd, static_cast<const char*>(buffer) + done, bytes_to_write - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailErrno();
    done += DWORD(n);
    if (bytes_written) *bytes_written = done;
  }
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method) {
  auto f = LookupFile(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With a high part the two halves form one signed 64-bit number: high 0 and low -1 mean
  // 4294967295, and high -1 and low -1 mean -1. Without it the low part alone is signed, so -1
  // moves back by one byte.
  int64_t offset = distance_high
                       ? int64_t((uint64_t(uint32_t(*distance_high)) << 32) | uint32_t(distance))
                       : int64_t(distance);
  int64_t base = 0;
  struct stat st {};
  if (method == FILE_CURRENT)
    base = lseek(f->fd, 0, SEEK_CUR);
  else if (method == FILE_END)
    base = fstat(f->fd, &st) == 0 ? int64_t(st.st_size) : -1;
  else if (method != FILE_BEGIN)
    return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
  if (base < 0) return Fail(ErrorFromErrno(errno), INVALID_SET_FILE_POINTER);
  // Compared before moving, so a refused seek leaves the position where it was.
  if (base + offset < 0) return Fail(ERROR_NEGATIVE_SEEK, INVALID_SET_FILE_POINTER);
  off_t position = lseek(f->fd, off_t(base + offset), SEEK_SET);
  if (position < 0) return Fail(ErrorFromErrno(errno), INVALID_SET_FILE_POINTER);
  if (distance_high) *distance_high = LONG(uint64_t(position) >> 32);
  SetLastError(NO_ERROR);  // lets callers tell a position of 0xFFFFFFFF from a failure
  return DWORD(uint64_t(position));
}

DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
  auto f = LookupFile(file);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st {};
  if (fstat(f->fd, &st) != 0) return Fail(ErrorFromErrno(errno), INVALID_FILE_SIZE);
  if (size_high) *size_high = DWORD(uint64_t(st.st_size) >> 32);
  // The low half of a size can equal INVALID_FILE_SIZE; a cleared last error tells the caller that
  // this is a size and not a failure.
  SetLastError(NO_ERROR);
  return DWORD(uint64_t(st.st_size));
}

BOOL SetEndOfFile(HANDLE file) {
  auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!(f->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // The current position becomes the new length: bytes beyond it are cut off, and a file shorter
  // than that is extended with zeros.
  off_t position = lseek(f->fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(f->fd, position) != 0) return FailErrno();
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!(f->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED, FALSE);
  return fsync(f->fd) == 0 ? TRUE : FailErrno();
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write) {
  auto f = LookupFile(file);
  if (!f) return FALSE;
  struct stat st {};
  if (fstat(f->fd, &st) != 0) return FailErrno();
  if (creation) {
    struct statx sx {};
    // Asks through the descriptor, so the answer does not depend on the file's path, which may
    // have changed since it was opened. The fallback is the one CreationTime uses.
    bool born =
        statx(f->fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME);
    *creation = born ? ToFileTime(timespec{time_t(sx.stx_btime.tv_sec), long(sx.stx_btime.tv_nsec)})
                     : ToFileTime(st.st_mtim);
  }
  if (last_access) *last_access = ToFileTime(st.st_atim);
  if (last_write) *last_write = ToFileTime(st.st_mtim);
  return TRUE;
}

// The host cannot set a creation time; it is accepted and kept as it is.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* last_access,
                 const FILETIME* last_write) {
  (void)creation;
  auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!(f->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED, FALSE);
  timespec times[2];
  // A null pointer leaves that time as it is, which UTIME_OMIT tells futimens.
  times[0] = last_access ? ToTimespec(*last_access) : timespec{0, UTIME_OMIT};
  times[1] = last_write ? ToTimespec(*last_write) : timespec{0, UTIME_OMIT};
  return futimens(f->fd, times) == 0 ? TRUE : FailErrno();
}

DWORD GetFileAttributesW(LPCWSTR path) {
  Resolved r;
  struct stat st {};
  if (!ResolveExisting(path, &r, &st)) return INVALID_FILE_ATTRIBUTES;
  return AttributesOf(r.host, st);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  Resolved r;
  struct stat st {};
  if (!ResolveExisting(path, &r, &st)) return FALSE;
  if (r.is_root) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // Setting read-only removes all three write bits, while clearing it gives back only the owner's,
  // the one IsReadOnly looks at. A mode of 0664 thus becomes 0444 and then 0644.
  mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~mode_t(0222))
                                                       : (st.st_mode | S_IWUSR);
  if (chmod(r.host.c_str(), mode & 07777) != 0) return FailErrno();
  return StoreAttributes(r.host, attributes) ? TRUE : FALSE;
}

// Splits the pattern at its last separator; only the part behind it may hold wildcards. All
// matches are collected here and the first is returned at once, so a handle always stands for a
// search that found something.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATA data) {
  if (!pattern || !data) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::u16string whole = pattern;
  size_t cut = whole.find_last_of(u"\\/");
  // Both "*.txt" and "\*.txt" give an empty folder, which resolves to the root.
  std::u16string folder = cut == std::u16string::npos ? u"" : whole.substr(0, cut);
  std::u16string name = cut == std::u16string::npos ? whole : whole.substr(cut + 1);
  if (name.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  if (!ValidName(name, true)) return Fail(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);

  auto find = std::make_shared<FindObject>();
  // A plain name is looked up directly instead of listing its folder. This also finds a link to a
  // folder, which ListFolder leaves out.
  if (std::none_of(name.begin(), name.end(), IsWildcard)) {
    Resolved r;
    struct stat st {};
    if (!ResolveExisting(pattern, &r, &st)) return INVALID_HANDLE_VALUE;
    // A pattern such as "." resolves to the root, which has no entry of its own to report.
    if (r.is_root) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    find->entries.emplace_back();
    FillFindData(r.host, r.name, st, &find->entries.back());
  } else {
    Resolved r;
    struct stat st {};
    std::string real_root;
    std::string dir;
    if (!ResolveExisting(folder.c_str(), &r, &st)) {
      // What is missing here is the folder and not the file searched for, so the error is changed
      // to say so.
      if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    if (!S_ISDIR(st.st_mode) || !RealPath(device_fs::HostRoot(), &real_root) ||
        !RealPath(r.host, &dir))
      return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    find->entries = ListFolder(real_root, dir, name);
  }
  if (find->entries.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  *data = find->entries[0];
  find->next = 1;
  SetLastError(ERROR_SUCCESS);
  return kernel::Insert(find);
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATA data) {
  auto find = kernel::LookupAs<FindObject>(handle, kernel::Kind::Find);
  if (!find) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!data) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // Two threads sharing a handle each get a different entry, and none is skipped.
  std::lock_guard<std::mutex> guard(find->lock);
  if (find->next >= find->entries.size()) return Fail(ERROR_NO_MORE_FILES, FALSE);
  *data = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // The kind is tested before closing, so that a file's handle passed here is refused and stays
  // open.
  if (!kernel::LookupAs<FindObject>(handle, kernel::Kind::Find) || !kernel::Close(handle))
    return Fail(ERROR_INVALID_HANDLE, FALSE);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  Resolved r;
  struct stat st {};
  if (!Resolve(path, false, &r)) return FALSE;
  // lstat looks at the entry itself: a link is removed even if its target is read-only or a
  // folder, and the target stays.
  if (lstat(r.host.c_str(), &st) != 0) return FailErrno();
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st)))
    return Fail(ERROR_ACCESS_DENIED, FALSE);
  return unlink(r.host.c_str()) == 0 ? TRUE : FailErrno();
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR target) {
  Resolved from;
  Resolved to;
  if (!Resolve(existing, false, &from) || !Resolve(target, true, &to)) return FALSE;
  if (from.is_root || to.is_root) return Fail(ERROR_ACCESS_DENIED, FALSE);
  std::string destination = to.host;
  if (to.exists) {
    // Only a change of case of the same entry may name an existing target.
    if (to.host != from.host) return Fail(ERROR_ALREADY_EXISTS, FALSE);
    std::vector<std::u16string> parts;
    // Cannot fail or come out empty, because the same path was resolved above and is not the root.
    SplitDevicePath(target, &parts);
    // Moving "\a.txt" to "\A.TXT" resolves both to the host's "a.txt", so the new name is taken
    // from the path as the caller wrote it. If even the case is the same, there is nothing to do.
    destination = from.host.substr(0, from.host.rfind('/') + 1) + utf::ToUtf8(parts.back());
    if (destination == from.host) return TRUE;
  }
  // The kernel refuses a target created since the lookup, so a move never overwrites one.
  if (renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
    return TRUE;
  return Fail(errno == EEXIST ? DWORD(ERROR_ALREADY_EXISTS) : ErrorFromErrno(errno), FALSE);
}

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL fail_if_exists) {
  Resolved from;
  Resolved to;
  struct stat from_st {};
  if (!ResolveExisting(existing, &from, &from_st) || !Resolve(target, true, &to)) return FALSE;
  if (S_ISDIR(from_st.st_mode) || to.is_root) return Fail(ERROR_ACCESS_DENIED, FALSE);
  struct stat to_st {};
  if (to.exists && stat(to.host.c_str(), &to_st) == 0) {
    if (fail_if_exists) return Fail(ERROR_FILE_EXISTS, FALSE);
    if (S_ISDIR(to_st.st_mode) || IsReadOnly(to_st)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    // Two paths can lead to the same file through a link, so device and inode numbers are compared
    // instead of names.
    if (to_st.st_dev == from_st.st_dev && to_st.st_ino == from_st.st_ino)
      return Fail(ERROR_SHARING_VIOLATION, FALSE);
  }
  return CopyInto(from, from_st, to.host, !fail_if_exists);
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  (void)security;
  Resolved r;
  // Only the last name may be missing: parent folders are not created along the way.
  if (!Resolve(path, true, &r)) return FALSE;
  if (r.exists) return Fail(ERROR_ALREADY_EXISTS, FALSE);
  return mkdir(r.host.c_str(), 0755) == 0 ? TRUE : FailErrno();
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  Resolved r;
  struct stat st {};
  if (!Resolve(path, false, &r)) return FALSE;
  if (r.is_root) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // A link to a folder is not a folder here and is refused. rmdir itself refuses one with
  // contents, which becomes ERROR_DIR_NOT_EMPTY.
  if (lstat(r.host.c_str(), &st) != 0) return FailErrno();
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY, FALSE);
  return rmdir(r.host.c_str()) == 0 ? TRUE : FailErrno();
}

namespace {

// The device's store as `phone storage` sized it: "storage" in the device folder holds its size
// in bytes; without the file the store is the host's disk.
bool StoreSize(ULONGLONG* size) {
  // Read anew on each call, so a changed size counts from the next write or query. A file that
  // does not begin with a number is treated like a missing one.
  std::ifstream in(ipc::DeviceFolder() + "/storage");
  return bool(in >> *size);
}

ULONGLONG BytesOfFiles(const std::string& folder) {
  std::error_code ec;
  ULONGLONG bytes = 0;
  // Walks without exceptions, and an error in the walk ends the sum early. Links to folders are
  // not entered. As nothing is cached, each write that grows a file costs a pass over the whole
  // root while a size is set.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) bytes += it->file_size(ec);
  }
  return bytes;
}

}  // namespace

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER free_to_caller,
                         PULARGE_INTEGER total_bytes, PULARGE_INTEGER total_free) {
  Resolved r;
  struct stat st {};
  // A null directory means the root.
  if (!ResolveExisting(directory ? directory : u"\\", &r, &st)) return FALSE;
  struct statvfs vfs {};
  if (statvfs(r.host.c_str(), &vfs) != 0) return FailErrno();
  // statvfs counts its blocks in units of f_frsize, not of f_bsize.
  ULONGLONG total = ULONGLONG(vfs.f_blocks) * vfs.f_frsize;
  ULONGLONG available = ULONGLONG(vfs.f_bavail) * vfs.f_frsize;
  ULONGLONG free_all = ULONGLONG(vfs.f_bfree) * vfs.f_frsize;
  ULONGLONG size = 0;
  if (StoreSize(&size)) {
    const ULONGLONG used = BytesOfFiles(device_fs::HostRoot());
    total = size;
    // The free space is what the set size leaves, but no more than the host really has. With a
    // size of 1000 and 1200 bytes in use it is 0, where a plain unsigned subtraction would wrap to
    // a huge number.
    available = free_all = std::min(available, size > used ? size - used : 0);
  }
  if (free_to_caller) free_to_caller->QuadPart = available;
  if (total_bytes) total_bytes->QuadPart = total;
  if (total_free) total_free->QuadPart = free_all;
  return TRUE;
}

BOOL GetStoreInformation(LPSTORE_INFORMATION info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  ULARGE_INTEGER free_bytes;
  ULARGE_INTEGER total;
  if (!GetDiskFreeSpaceExW(u"\\", &free_bytes, &total, nullptr)) return FALSE;
  // Callers log and compare these as 32-bit signed numbers.
  info->dwStoreSize = DWORD(std::min<ULONGLONG>(total.QuadPart, 0x7FFFFFFF));
  info->dwFreeSize = DWORD(std::min<ULONGLONG>(free_bytes.QuadPart, 0x7FFFFFFF));
  return TRUE;
}

FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
  if (!path || !mode) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  std::string narrow_mode = utf::ToUtf8(mode);
  if (narrow_mode.empty() || std::string("rwa").find(narrow_mode[0]) == std::string::npos)
    return Fail(ERROR_INVALID_PARAMETER, nullptr);
  bool writes = narrow_mode.find_first_of("wa+") != std::string::npos;
  // Differs from `writes` for "r+", which may change a file but needs it to exist.
  bool creates = narrow_mode.find_first_of("wa") != std::string::npos;
  Resolved r;
  if (!Resolve(path, creates, &r)) return nullptr;
  struct stat st {};
  if (r.exists && stat(r.host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || (writes && IsReadOnly(st)))
      return Fail(ERROR_ACCESS_DENIED, nullptr);
  }
  int fd = OpenRegular(r.host, StdioFlags(narrow_mode), 0644);
  FILE* file = fd < 0 ? nullptr : fdopen(fd, narrow_mode.c_str());
  if (!file) {
    // Taken before the close, which may change errno. fdopen leaves the descriptor open when it
    // fails, so it is closed here; after a success the FILE owns it.
    SetLastError(ErrorFromErrno(errno));
    if (fd >= 0) close(fd);
  }
  return file;
}

// Reads 16-bit units with the low byte first: the bytes 41 00 0A 00 give "A" and a newline. Stops
// after a newline, which is kept, or after count - 1 units, leaving room for the closing zero.
WCHAR* fgetws(WCHAR* buffer, int count, FILE* file) {
  if (!buffer || count <= 0 || !file) return nullptr;
  // There is room only for the zero, so the result is an empty string and nothing is read from the
  // file.
  if (count == 1) {
    buffer[0] = 0;
    return buffer;
  }
  int n = 0;
  while (n < count - 1) {
    int low = std::fgetc(file);
    if (low == EOF) break;
    int high = std::fgetc(file);
    if (high == EOF) break;  // an odd last byte is no character
    buffer[n++] = WCHAR(low | (high << 8));
    if (buffer[n - 1] == u'\n') break;
  }
  // Null means that the file ended or failed before one whole character; the buffer is then left
  // without a closing zero.
  if (n == 0) return nullptr;
  buffer[n] = 0;
  return buffer;
}
