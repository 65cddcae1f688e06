/*
 * Reads and writes zip archives with minizip, which reaches the disk through callbacks over the
 * platform's file calls. An archive is opened either for reading or for writing, and every later
 * call first turns away a null handle or one of the other kind. A reader finds, describes and
 * extracts members by index and keeps count of where minizip stands, because minizip steps through
 * the directory one member at a time. A writer adds files one after another until a failure blocks
 * it. The callbacks note failures in the archive's own ZipFileIo, and a handle ends with the close
 * call of its kind.
 */
#include "settings/zip_archive.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <climits>
#include <cstring>

ZipLayerState ZipLayer;

namespace {

// A FILETIME counts units of 100 nanoseconds from 1601; this is the count at the start of 1970,
// where Unix time begins.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000ll;
constexpr int64_t kFileTimeUnitsPerSecond = 10000000ll;
constexpr WORD kExtendedTimestampId = 0x5455;  // "UT"
constexpr BYTE kAllThreeTimes = 7;             // write, access and creation time present
constexpr DWORD kVersionMadeBy = 0x0B17;       // Windows NTFS, version 2.3
constexpr int kDeflateLevel = 8;
// The four Unix values are mode bits moved up into the high 16 bits of a member's external
// attributes, for example owner read 0x0100 << 16. The low byte is left for the Windows
// attributes.
constexpr DWORD kUnixRegularFile = 0x80000000u;
constexpr DWORD kUnixFolder = 0x40000000u;
constexpr DWORD kUnixOwnerRead = 0x01000000u;
constexpr DWORD kUnixOwnerWrite = 0x00800000u;
constexpr DWORD kKeptWindowsAttributes = 0x37;  // read-only, hidden, system, folder, archive
constexpr DWORD kDosAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY |
                                 FILE_ATTRIBUTE_SYSTEM;
constexpr ULONG kEncryptedFlag = 1;

// Hands its argument back so that a caller can record the result and return it in one expression.
DWORD SetUnzipResult(DWORD result) {
  ZipLayer.lastUnzipResult = result;
  return result;
}

DWORD SetZipResult(DWORD result) {
  ZipLayer.lastZipResult = result;
  return result;
}

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// A single leading separator already counts as absolute. The first character is tested before the
// second is read, so an empty path is relative.
bool IsAbsolute(const WCHAR* path) { return IsSeparator(path[0]) || (path[0] && path[1] == u':'); }

// ---- minizip's file functions over the platform's files.

constexpr size_t kReadCacheBytes = 64 * 1024;

// minizip passes the path through untouched, which is why it can be a wide string here. The
// ZipFileIo set as `opaque` is also returned as the stream, so the other callbacks work on the
// same object.
voidpf ZCALLBACK OpenArchiveFile(voidpf opaque, const void* path, int mode) {
  ZipFileIo& io = *static_cast<ZipFileIo*>(opaque);
  const WCHAR* name = static_cast<const WCHAR*>(path);
  io.reading = !(mode & ZLIB_FILEFUNC_MODE_CREATE);
  if (!io.reading)
    io.file =
        CreateFile(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  else
    io.file = CreateFile(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (io.file == INVALID_HANDLE_VALUE) return nullptr;
  // Lets UnzipOpen tell a file that could not be opened from one that opened but is no readable
  // archive.
  io.opened = true;
  if (io.reading) {
    DWORD high = 0;
    DWORD low = GetFileSize(io.file, &high);
    io.size = uint64_t(high) << 32 | low;
  }
  return &io;
}

// The file's bytes from `at`, read straight into `buffer`.
DWORD ReadAt(ZipFileIo& io, uint64_t at, void* buffer, DWORD size) {
  // SetFilePointer takes the offset in two halves: 0x100000010 goes in as high 1 and low 0x10. A
  // returned low half equal to INVALID_SET_FILE_POINTER can be a real position, so the last error
  // decides.
  LONG high = LONG(at >> 32);
  DWORD read = 0;
  if ((SetFilePointer(io.file, LONG(DWORD(at)), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
       GetLastError() != ERROR_SUCCESS) ||
      !ReadFile(io.file, buffer, size, &read, nullptr)) {
    io.failure = Zip_ReadFailed;
    return 0;
  }
  return read;
}

// Serves a read from the cache where it can and returns fewer bytes than asked at the end of the
// file or after a failure. With 65536 bytes cached from offset 0 and the position at 65530, a
// request for 10 bytes copies 6, refills the cache at 65536 and copies the other 4.
uLong ZCALLBACK ReadArchiveFile(voidpf, voidpf stream, void* buffer, uLong size) {
  ZipFileIo& io = *static_cast<ZipFileIo*>(stream);
  if (!io.reading) return 0;
  BYTE* out = static_cast<BYTE*>(buffer);
  uLong done = 0;
  while (done < size && io.position < io.size) {
    uint64_t cacheEnd = io.cacheStart + io.cache.size();
    if (io.position >= io.cacheStart && io.position < cacheEnd) {
      size_t from = size_t(io.position - io.cacheStart);
      size_t count = std::min<size_t>(size - done, io.cache.size() - from);
      std::memcpy(out + done, io.cache.data() + from, count);
      done += uLong(count);
      io.position += count;
    } else if (size - done >= kReadCacheBytes) {
      // A large request goes straight to the caller's buffer; the cache keeps its old range, which
      // still matches the file.
      DWORD read = ReadAt(io, io.position, out + done, DWORD(size - done));
      if (read == 0) break;
      done += read;
      io.position += read;
    } else {
      io.cache.resize(kReadCacheBytes);
      DWORD read = ReadAt(io, io.position, io.cache.data(), DWORD(kReadCacheBytes));
      // The cache must be cut to the bytes really read, since its size tells where the valid range
      // ends. After an empty read the loop has to stop, or it would try the same position for
      // ever.
      io.cache.resize(read);
      io.cacheStart = io.position;
      if (read == 0) break;
    }
  }
  return done;
}

uLong ZCALLBACK WriteArchiveFile(voidpf, voidpf stream, const void* buffer, uLong size) {
  ZipFileIo& io = *static_cast<ZipFileIo*>(stream);
  DWORD written = 0;
  // A short write counts as a failure too. The failure is kept in `io`, so a later
  // ArchiveFileError or ZipClose still sees it.
  if (!WriteFile(io.file, buffer, DWORD(size), &written, nullptr) || written != size)
    io.failure = Zip_WriteFailed;
  return written;
}

ZPOS64_T ZCALLBACK TellArchiveFile(voidpf, voidpf stream) {
  ZipFileIo& io = *static_cast<ZipFileIo*>(stream);
  // While reading, the position is only a number in `io`; the handle's own file pointer is set
  // anew by ReadAt before each read.
  if (io.reading) return io.position;
  LONG high = 0;
  DWORD low = SetFilePointer(io.file, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
    io.failure = Zip_SeekFailed;
    return ZPOS64_T(-1);
  }
  return ZPOS64_T(DWORD(high)) << 32 | low;
}

long ZCALLBACK SeekArchiveFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  ZipFileIo& io = *static_cast<ZipFileIo*>(stream);
  if (io.reading) {
    uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? io.position
                    : origin == ZLIB_FILEFUNC_SEEK_END ? io.size
                                                       : 0;
    // No file call is needed, and a position past the end simply makes the next read return 0. The
    // unsigned sum wraps, so a negative offset passed in unsigned form also lands where it should.
    io.position = base + offset;
    return 0;
  }
  DWORD method = origin == ZLIB_FILEFUNC_SEEK_CUR   ? FILE_CURRENT
                 : origin == ZLIB_FILEFUNC_SEEK_END ? FILE_END
                                                    : FILE_BEGIN;
  LONG high = LONG(offset >> 32);
  // Clears any older error, which would otherwise pass for a failed seek when the new position's
  // low half happens to be 0xFFFFFFFF.
  SetLastError(ERROR_SUCCESS);
  DWORD low = SetFilePointer(io.file, LONG(DWORD(offset)), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
    io.failure = Zip_SeekFailed;
    return -1;
  }
  return 0;
}

int ZCALLBACK CloseArchiveFile(voidpf, voidpf stream) {
  ZipFileIo& io = *static_cast<ZipFileIo*>(stream);
  if (io.file != INVALID_HANDLE_VALUE) CloseHandle(io.file);
  // Only the file handle ends here. The ZipFileIo is part of the ZipArchive and goes with it.
  io.file = INVALID_HANDLE_VALUE;
  return 0;
}

int ZCALLBACK ArchiveFileError(voidpf, voidpf stream) {
  return static_cast<ZipFileIo*>(stream)->failure != Zip_Ok;
}

zlib_filefunc64_def FileFunctions(ZipFileIo& io) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenArchiveFile;
  functions.zread_file = ReadArchiveFile;
  functions.zwrite_file = WriteArchiveFile;
  functions.ztell64_file = TellArchiveFile;
  functions.zseek64_file = SeekArchiveFile;
  functions.zclose_file = CloseArchiveFile;
  functions.zerror_file = ArchiveFileError;
  // minizip keeps this pointer, so the archive object must stay at its address until minizip has
  // closed the file.
  functions.opaque = &io;
  return functions;
}

// ---- Times.

FILETIME FromUnixSeconds(int32_t seconds) {
  // The seconds are widened before the multiplication, which would overflow 32 bits, and their
  // sign is kept, so times before 1970 work: -1 gives 10000000 units less than the epoch value.
  uint64_t units = uint64_t(int64_t(seconds) * kFileTimeUnitsPerSecond + kUnixEpochAsFileTime);
  return FILETIME{DWORD(units), DWORD(units >> 32)};
}

// The reverse of FromUnixSeconds. The fraction of a second is lost, and the result is cut to the
// 32 bits that the timestamp block has room for.
uint32_t ToUnixSeconds(const FILETIME& time) {
  int64_t units = int64_t(uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime);
  return uint32_t((units - kUnixEpochAsFileTime) / kFileTimeUnitsPerSecond);
}

// Starts with the last byte, the highest one: the bytes 55 54 give 0x54 first and then 0x5455.
uint32_t ReadLe(const BYTE* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

void PutLe(BYTE* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = BYTE(value >> (8 * i));
}

// The extended timestamp block of an extra field, when there is one.
void ApplyExtendedTimestamp(const std::vector<BYTE>& extra, ZipEntry* entry) {
  // An extra field is a chain of blocks, each with a two-byte id, a two-byte size and then its
  // data. Blocks with another id are stepped over by their size.
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    WORD id = WORD(ReadLe(&extra[at], 2));
    size_t size = ReadLe(&extra[at + 2], 2);
    const BYTE* data = &extra[at + 4];
    // The declared size may reach past the end of the field, so only the bytes really there are
    // used.
    size_t available = std::min(size, extra.size() - at - 4);
    if (id == kExtendedTimestampId && available >= 1) {
      BYTE flags = data[0];
      size_t offset = 1;
      FILETIME* times[] = {&entry->writeTime, &entry->accessTime, &entry->creationTime};
      for (int bit = 0; bit < 3; ++bit) {
        // An absent time takes up no room, so the offset moves on only for set bits. With flags 5
        // the write time is at offset 1 and the creation time at 5.
        if (!(flags & (1 << bit))) continue;
        // Flags may promise more times than the block holds. Those already read are kept, and the
        // others stay as the caller set them.
        if (offset + 4 > available) break;
        *times[bit] = FromUnixSeconds(int32_t(ReadLe(data + offset, 4)));
        offset += 4;
      }
      return;
    }
    at += 4 + size;
  }
}

// ---- Reading.

ZipArchive* Reading(ZipHandle handle, DWORD* result) {
  *result = !handle ? Zip_BadArgument : handle->kind != ZipKind_Read ? Zip_WrongKind : Zip_Ok;
  return *result == Zip_Ok ? handle : nullptr;
}

void CloseOpenMember(ZipArchive& a) {
  // An `openIndex` of -1 means that no member is open, so calling this twice does no harm.
  if (a.openIndex < 0) return;
  unzCloseCurrentFile(a.minizip);
  a.openIndex = -1;
}

DWORD MoveTo(ZipArchive& a, int index) {
  // minizip can only step forward or return to the first member. Going from 5 to 7 takes two
  // steps; going from 7 to 5 returns to 0 and takes five.
  if (index < a.currentIndex) {
    if (unzGoToFirstFile(a.minizip) != UNZ_OK) return Zip_ReadFailed;
    a.currentIndex = 0;
  }
  while (a.currentIndex < index) {
    if (unzGoToNextFile(a.minizip) != UNZ_OK) return Zip_ReadFailed;
    ++a.currentIndex;
  }
  return Zip_Ok;
}

// The member minizip stands on, opened raw for its local extra field and closed again.
DWORD ReadLocalExtra(ZipArchive& a, std::vector<BYTE>* extra) {
  // The local field is read because it can hold all three times, while OpenMember puts only the
  // write time in the central one.
  if (unzOpenCurrentFile2(a.minizip, nullptr, nullptr, 1) != UNZ_OK) return Zip_ReadFailed;
  // Without a buffer the call returns the size of the field, which is then used to make room for
  // it.
  int size = unzGetLocalExtrafield(a.minizip, nullptr, 0);
  DWORD result = Zip_Ok;
  if (size < 0) {
    result = Zip_ReadFailed;
  } else if (size > 0) {
    extra->resize(size_t(size));
    if (unzGetLocalExtrafield(a.minizip, extra->data(), unsigned(size)) != size)
      result = Zip_ReadFailed;
  }
  unzCloseCurrentFile(a.minizip);
  return result;
}

void DescribeName(const char* raw, size_t storedBytes, ZipEntry* entry) {
  WCHAR wide[MAX_PATH] = {};
  // The header's name length is compared with the length up to the first zero. A name that was cut
  // to fit the buffer or has a zero inside differs, and is reported as cleaned.
  size_t bytes = std::strlen(raw);
  MultiByteToWideChar(CP_OEMCP, 0, raw, int(bytes), wide, MAX_PATH - 1);
  bool changed = false;
  CleanMemberName(wide, entry->name, MAX_PATH, &changed);
  entry->nameCleaned = changed || bytes != storedBytes;
}

DWORD Describe(ZipArchive& a, int index, ZipEntry* entry) {
  // This test, like the one on ReadLocalExtra, relies on Zip_Ok being 0.
  if (DWORD moved = MoveTo(a, index)) return moved;
  unz_file_info64 info{};
  // One byte less than the buffer is offered to minizip, so the last zero remains as the end of a
  // name that fills it.
  char raw[MAX_PATH] = {};
  if (unzGetCurrentFileInfo64(a.minizip, &info, raw, MAX_PATH - 1, nullptr, 0, nullptr, 0) !=
      UNZ_OK)
    return Zip_BadHeader;
  std::vector<BYTE> extra;
  if (DWORD read = ReadLocalExtra(a, &extra)) return read;
  *entry = ZipEntry{};
  entry->index = index;
  DescribeName(raw, info.size_filename, entry);
  entry->attributes = MemberAttributes(DWORD(info.version), DWORD(info.external_fa));
  size_t length = wcslen(entry->name);
  // A folder may be marked by nothing but the separator at the end of its name; CleanMemberName
  // keeps that separator for this test.
  if (length > 0 && IsSeparator(entry->name[length - 1]))
    entry->attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // All three times start from the DOS time, and the extended timestamp then replaces those it
  // holds.
  entry->writeTime = entry->accessTime = entry->creationTime = DosToFileTime(DWORD(info.dosDate));
  // Four bytes are just a block's id and size, so a shorter or equal field has no times to give.
  if (extra.size() > 4) ApplyExtendedTimestamp(extra, entry);
  entry->compressedSize = int64_t(info.compressed_size);
  entry->uncompressedSize = int64_t(info.uncompressed_size);
  // The last description is remembered, so that asking again for the same index, as
  // UnzipExtractItem does, needs no further reading.
  a.describedIndex = index;
  a.described = *entry;
  return Zip_Ok;
}

// Creates each missing folder on the way down: "\a\b" gives "\a" and then "\a\b". The walk starts
// at 1 so that a leading separator is not taken for a folder. An empty path succeeds, and folders
// made before a failure stay.
bool CreateFolders(const WCHAR* path) {
  WCHAR partial[MAX_PATH];
  size_t length = wcslen(path);
  if (length >= MAX_PATH) return false;
  for (size_t i = 1; i <= length; ++i) {
    if (i < length && !IsSeparator(path[i])) continue;
    wcsncpy(partial, path, i);
    partial[i] = 0;
    if (GetFileAttributes(partial) == INVALID_FILE_ATTRIBUTES && !CreateDirectory(partial, nullptr))
      return false;
  }
  return true;
}

bool TargetPath(const ZipArchive& a, LPCWSTR target, WCHAR* path) {
  int written = IsAbsolute(target) ? _snwprintf(path, MAX_PATH, u"%s", target)
                                   : _snwprintf(path, MAX_PATH, u"%s%s", a.baseDir, target);
  // A negative or too large count means that the path did not fit. A path of exactly MAX_PATH
  // characters is refused as well, as it leaves no room for the zero.
  return written >= 0 && written < MAX_PATH;
}

DWORD CopyMemberData(ZipArchive& a, HANDLE file, const ZipEntry& entry) {
  // The buffer is made at the first extraction and reused by the later ones from this archive.
  if (a.buffer.empty()) a.buffer.resize(kZipTransferBytes);
  int64_t copied = 0;
  for (;;) {
    int read = unzReadCurrentFile(a.minizip, a.buffer.data(), unsigned(a.buffer.size()));
    if (read < 0) return Zip_FlateFailed;
    if (read == 0) break;
    DWORD written = 0;
    if (!WriteFile(file, a.buffer.data(), DWORD(read), &written, nullptr) || written != DWORD(read))
      return Zip_WriteFailed;
    copied += read;
  }
  // Data that ends before the size given in the directory is treated as damaged, even when minizip
  // reported no error.
  return copied < entry.uncompressedSize ? Zip_FlateFailed : Zip_Ok;
}

DWORD ExtractFile(ZipArchive& a, const ZipEntry& entry, const WCHAR* path) {
  WCHAR folder[MAX_PATH];
  wcscpy_s(folder, MAX_PATH, path);
  // Without a separator the folder part becomes empty and no folder is made. "\theme\a.png" leaves
  // "\theme".
  WCHAR* last = folder;
  for (WCHAR* p = folder; *p; ++p)
    if (IsSeparator(*p)) last = p;
  *last = 0;
  // The folder made last is remembered, so a run of members in one folder checks the disk only
  // once.
  if (folder[0] && wcscmp(folder, a.madeFolder) != 0) {
    if (!CreateFolders(folder)) return Zip_NoFile;
    wcscpy_s(a.madeFolder, MAX_PATH, folder);
  }
  // Only the archive bit is kept: a read-only or hidden theme file could not be replaced later.
  DWORD attributes = entry.attributes & FILE_ATTRIBUTE_ARCHIVE;
  HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Zip_NoFile;
  DWORD result = Zip_Ok;
  if (unzOpenCurrentFile(a.minizip) != UNZ_OK) {
    result = Zip_BadHeader;
  } else {
    a.openIndex = entry.index;
    result = CopyMemberData(a, file, entry);
    a.openIndex = -1;
    // minizip reports a wrong CRC only when a fully read member is closed. An earlier error is
    // kept, as it is nearer to the cause.
    if (unzCloseCurrentFile(a.minizip) == UNZ_CRCERROR && result == Zip_Ok)
      result = Zip_FlateFailed;
  }
  // The times are set after the last write, which would otherwise change the write time again.
  if (result == Zip_Ok) SetFileTime(file, &entry.creationTime, &entry.accessTime, &entry.writeTime);
  // The file was opened without sharing, so the handle must be closed before DeleteFile can remove
  // it.
  CloseHandle(file);
  // Nothing half written stays behind.
  if (result != Zip_Ok) DeleteFile(path);
  return result;
}

// ---- Writing.

ZipArchive* Writing(ZipHandle handle, DWORD* result) {
  *result = !handle ? Zip_BadArgument : handle->kind != ZipKind_Write ? Zip_WrongKind : Zip_Ok;
  return *result == Zip_Ok ? handle : nullptr;
}

// What a failed minizip call of the writer means.
DWORD WriteFailure(ZipArchive& a) {
  // Without a noted file failure the error came from minizip itself. A file failure also marks the
  // archive as failed, and ZipAddFile then takes no more members.
  if (a.io.failure == Zip_Ok) return Zip_FlateFailed;
  a.failed = true;
  return a.io.failure;
}

struct SourceFile {
  HANDLE handle;
  DWORD attributes;
  FILETIME creation, access, write;
};

// After true the caller owns the handle and must close it; after false none is left open.
bool OpenSource(LPCWSTR path, SourceFile* source) {
  source->attributes = GetFileAttributes(path);
  if (source->attributes == INVALID_FILE_ATTRIBUTES) return false;
  source->handle =
      CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (source->handle == INVALID_HANDLE_VALUE) return false;
  if (GetFileTime(source->handle, &source->creation, &source->access, &source->write)) return true;
  CloseHandle(source->handle);
  return false;
}

// Fills both halves, so that readers of either kind find their attributes. A plain file with only
// the archive bit, 0x20, gives 0x81800020.
DWORD ExternalAttributes(DWORD windows) {
  DWORD external = (windows & kKeptWindowsAttributes) | kUnixOwnerRead;
  external |= (windows & FILE_ATTRIBUTE_DIRECTORY) ? kUnixFolder : kUnixRegularFile;
  if (!(windows & FILE_ATTRIBUTE_READONLY)) external |= kUnixOwnerWrite;
  return external;
}

DWORD OpenMember(ZipArchive& a, const char* name, int method, const SourceFile& source) {
  // Both blocks have 4 bytes of id and size. The local data is 13 bytes, one of flags and three
  // times of 4; the central data is 5, the flags and the write time. The central flags still name
  // all three times, as they describe the local block.
  BYTE local[17], central[9];
  PutLe(local, kExtendedTimestampId, 2);
  PutLe(local + 2, 13, 2);
  local[4] = kAllThreeTimes;
  PutLe(local + 5, ToUnixSeconds(source.write), 4);
  PutLe(local + 9, ToUnixSeconds(source.access), 4);
  PutLe(local + 13, ToUnixSeconds(source.creation), 4);
  PutLe(central, kExtendedTimestampId, 2);
  PutLe(central + 2, 5, 2);
  central[4] = kAllThreeTimes;
  PutLe(central + 5, ToUnixSeconds(source.write), 4);
  zip_fileinfo info{};
  SYSTEMTIME written{};
  FileTimeToSystemTime(&source.write, &written);
  info.dosDate = DosDateTime(written);
  info.external_fa = ExternalAttributes(source.attributes);
  // Method 0 stores the data and so gets level 0. The negative window bits ask for a bare deflate
  // stream without a zlib header, as zip members need.
  int opened = zipOpenNewFileInZip4_64(a.minizip, name, &info, local, sizeof(local), central,
                                       sizeof(central), nullptr, method, method ? kDeflateLevel : 0,
                                       0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                       kVersionMadeBy, 0, 0);
  return opened == ZIP_OK ? DWORD(Zip_Ok) : WriteFailure(a);
}

DWORD CopySource(ZipArchive& a, HANDLE source) {
  std::vector<BYTE> buffer(kZipTransferBytes);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(source, buffer.data(), DWORD(buffer.size()), &read, nullptr)) {
      // The member is left incomplete in the archive: the archive cannot be used any more.
      a.failed = true;
      return Zip_NoFile;
    }
    if (read == 0) return Zip_Ok;
    if (zipWriteInFileInZip(a.minizip, buffer.data(), read) != ZIP_OK) return WriteFailure(a);
  }
}

}  // namespace

// ---- The layer's rules.

void CleanMemberName(const WCHAR* stored, WCHAR* cleaned, size_t capacity, bool* changed) {
  *changed = false;
  // Works on the name in three steps: drop a drive, find the part after the last "..", then
  // rebuild it. "C:\a\..\b\.\c.txt" becomes "b\c.txt" and counts as changed.
  const WCHAR* p = stored;
  if (p[0] && p[1] == u':') {
    p += 2;
    *changed = true;
  }
  // Whatever stands before the last ".." component would be climbed out of: it is dropped, and
  // so are "." and empty components.
  const WCHAR* start = p;
  for (const WCHAR* c = p; *c;) {
    const WCHAR* end = c;
    while (*end && !IsSeparator(*end)) ++end;
    // The start moves on at every "..", so the last one decides. A name that ends in ".." comes
    // out empty.
    if (end - c == 2 && c[0] == u'.' && c[1] == u'.') start = *end ? end + 1 : end;
    c = *end ? end + 1 : end;
  }
  if (start != p) *changed = true;
  std::u16string result;
  for (const WCHAR* c = start; *c;) {
    const WCHAR* end = c;
    while (*end && !IsSeparator(*end)) ++end;
    // A leading separator makes an empty first component, so the rebuilt name never begins with a
    // separator.
    if (end == c || (end - c == 1 && c[0] == u'.')) {
      *changed = true;
    } else {
      // Control characters and colons stay in the name and only set `*changed`.
      for (const WCHAR* k = c; k < end; ++k)
        if (*k < 0x20 || *k == u':') *changed = true;
      result.append(c, end);
      if (*end) result += *end;
    }
    c = *end ? end + 1 : end;
  }
  // The capacity includes the closing zero, so at most capacity - 1 characters are kept.
  if (result.size() >= capacity) {
    result.resize(capacity - 1);
    *changed = true;
  }
  std::copy(result.begin(), result.end(), cleaned);
  cleaned[result.size()] = 0;
}

// Files that are already packed are stored, as deflating them again gains next to nothing. Only
// the text from the last dot counts, in any case: "a.tar.GZ" is stored, while "x.zip/readme" and a
// name without a dot are deflated.
int ZipMethodFor(const WCHAR* memberName) {
  static constexpr const WCHAR* kStoredSuffixes[] = {u".Z",   u".zip", u".zoo", u".arc",
                                                     u".lzh", u".arj", u".gz",  u".tgz"};
  const WCHAR* dot = wcsrchr(memberName, u'.');
  if (dot)
    for (const WCHAR* suffix : kStoredSuffixes)
      if (_wcsicmp(dot, suffix) == 0) return 0;
  return Z_DEFLATED;
}

// Packs the date into the high word and the time into the low one. Years before 1980 become 1980,
// and seconds are halved to fit 5 bits. 3 May 2010, 10:20:31 gives 0x3CA3 and 0x528F, so
// 0x3CA3528F.
DWORD DosDateTime(const SYSTEMTIME& t) {
  DWORD date = DWORD(std::max(int(t.wYear) - 1980, 0)) << 9 | DWORD(t.wMonth) << 5 | t.wDay;
  DWORD time = DWORD(t.wHour) << 11 | DWORD(t.wMinute) << 5 | DWORD(t.wSecond / 2);
  return date << 16 | time;
}

// Takes the fields as local time and returns UTC. An impossible date, such as month 0 from an
// empty field, gives a zero FILETIME.
FILETIME DosToFileTime(DWORD dosDateTime) {
  WORD date = WORD(dosDateTime >> 16), time = WORD(dosDateTime);
  SYSTEMTIME local{};
  local.wYear = WORD(1980 + (date >> 9));
  local.wMonth = WORD((date >> 5) & 0x0F);
  local.wDay = WORD(date & 0x1F);
  local.wHour = WORD(time >> 11);
  local.wMinute = WORD((time >> 5) & 0x3F);
  local.wSecond = WORD(2 * (time & 0x1F));
  FILETIME localTime{}, utc{};
  if (!SystemTimeToFileTime(&local, &localTime) || !LocalFileTimeToFileTime(&localTime, &utc))
    return FILETIME{};
  return utc;
}

DWORD MemberAttributes(DWORD versionMadeBy, DWORD external) {
  // The high byte names the system that made the member. The listed ones keep Windows attributes
  // in the low byte; for the others they are worked out from the Unix mode bits. Members written
  // here carry 11, from 0x0B17.
  switch (versionMadeBy >> 8) {
    case 0:
    case 7:
    case 11:
    case 14:
      return external & kDosAttributes;
    default: {
      DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
      if (external & kUnixFolder) attributes |= FILE_ATTRIBUTE_DIRECTORY;
      if (!(external & kUnixOwnerWrite)) attributes |= FILE_ATTRIBUTE_READONLY;
      return attributes;
    }
  }
}

// ---- Reading.

ZipHandle UnzipOpen(LPCWSTR path) {
  auto* a = new ZipArchive{};
  a->kind = ZipKind_Read;
  // Index 0 is a real member, so "none" has to be -1.
  a->openIndex = a->describedIndex = -1;
  wcscpy_s(a->baseDir, MAX_PATH, u"\\");
  zlib_filefunc64_def functions = FileFunctions(a->io);
  a->minizip = unzOpen2_64(path, &functions);
  unz_global_info64 global{};
  if (a->minizip && unzGetGlobalInfo64(a->minizip, &global) == UNZ_OK &&
      global.number_entry <= ZPOS64_T(INT_MAX)) {
    a->memberCount = int(global.number_entry);
    SetUnzipResult(Zip_Ok);
    return a;
  }
  // The result is taken from `io` before the archive is deleted, and minizip is closed before that
  // too, since its callbacks still use `io`.
  SetUnzipResult(a->io.opened ? Zip_ReadFailed : Zip_NoFile);
  if (a->minizip) unzClose(a->minizip);
  delete a;
  return nullptr;
}

DWORD UnzipSetBaseDir(ZipHandle handle, LPCWSTR folder) {
  DWORD result;
  ZipArchive* a = Reading(handle, &result);
  if (!a) return SetUnzipResult(result);
  size_t length = wcslen(folder);
  bool separated = length > 0 && IsSeparator(folder[length - 1]);
  // Counts the separator that may have to be added. TargetPath puts the target right behind the
  // folder and relies on it ending in one.
  if (length + (separated ? 0 : 1) >= MAX_PATH) return SetUnzipResult(Zip_BadArgument);
  _snwprintf(a->baseDir, MAX_PATH, separated ? u"%s" : u"%s\\", folder);
  return SetUnzipResult(Zip_Ok);
}

DWORD UnzipFindItem(ZipHandle handle, LPCWSTR name, bool ignoreCase, int* index, ZipEntry* entry) {
  DWORD result;
  ZipArchive* a = Reading(handle, &result);
  if (!a) return SetUnzipResult(result);
  CloseOpenMember(*a);
  char oem[MAX_PATH];
  unz64_file_pos position{};
  // The search compares the names as stored in the archive, not the cleaned ones. A name too long
  // for the buffer fails to convert and ends as not found.
  if (WideCharToMultiByte(CP_OEMCP, 0, name, -1, oem, MAX_PATH, nullptr, nullptr) > 0 &&
      unzLocateFile(a->minizip, oem, ignoreCase ? 2 : 1) == UNZ_OK &&
      unzGetFilePos64(a->minizip, &position) == UNZ_OK) {
    // The search moves minizip by itself, so the index must be taken over here or MoveTo would
    // count from the wrong member.
    a->currentIndex = int(position.num_of_file);
    *index = a->currentIndex;
    return SetUnzipResult(entry ? UnzipGetItem(a, *index, entry) : Zip_Ok);
  }
  // minizip stays on the member it stood on.
  *index = -1;
  if (entry) {
    *entry = ZipEntry{};
    entry->index = -1;
  }
  return SetUnzipResult(Zip_NotFound);
}

DWORD UnzipGetItem(ZipHandle handle, int index, ZipEntry* entry) {
  DWORD result;
  ZipArchive* a = Reading(handle, &result);
  if (!a) return SetUnzipResult(result);
  if (index < -1 || index >= a->memberCount) return SetUnzipResult(Zip_BadArgument);
  CloseOpenMember(*a);
  // Index -1 asks for the archive as a whole: the entry is empty except for its index, which holds
  // the number of members.
  if (index == -1) {
    *entry = ZipEntry{};
    entry->index = a->memberCount;
    return SetUnzipResult(Zip_Ok);
  }
  // This way out does not move minizip, so it may stand on another member afterwards.
  if (index == a->describedIndex) {
    *entry = a->described;
    return SetUnzipResult(Zip_Ok);
  }
  return SetUnzipResult(Describe(*a, index, entry));
}

DWORD UnzipExtractItem(ZipHandle handle, int index, LPCWSTR target) {
  DWORD result;
  ZipArchive* a = Reading(handle, &result);
  if (!a) return SetUnzipResult(result);
  CloseOpenMember(*a);
  if (index < 0 || index >= a->memberCount) return SetUnzipResult(Zip_BadArgument);
  ZipEntry entry;
  if ((result = UnzipGetItem(a, index, &entry)) != Zip_Ok) return SetUnzipResult(result);
  // The description may come from memory: minizip must stand on the member itself.
  if ((result = MoveTo(*a, index)) != Zip_Ok) return SetUnzipResult(result);
  WCHAR path[MAX_PATH];
  if (!TargetPath(*a, target, path)) return SetUnzipResult(Zip_BadArgument);
  // A folder member has no data to unpack; making its path is the whole extraction.
  if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY)
    return SetUnzipResult(CreateFolders(path) ? Zip_Ok : Zip_NoFile);
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(a->minizip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return SetUnzipResult(Zip_BadHeader);
  // Checked before ExtractFile creates the target, so an encrypted member leaves an existing file
  // there untouched.
  if (info.flag & kEncryptedFlag) return SetUnzipResult(Zip_WrongPassword);
  return SetUnzipResult(ExtractFile(*a, entry, path));
}

DWORD UnzipClose(ZipHandle handle) {
  DWORD result;
  ZipArchive* a = Reading(handle, &result);
  if (!a) return SetUnzipResult(result);
  CloseOpenMember(*a);
  // minizip closes the file through `a->io`, so the archive may be deleted only after this. A
  // handle of the wrong kind is left as it was.
  unzClose(a->minizip);
  delete a;
  return SetUnzipResult(Zip_Ok);
}

bool IsUnzipHandle(ZipHandle handle) { return handle && handle->kind == ZipKind_Read; }

// ---- Writing.

ZipHandle ZipCreate(LPCWSTR path) {
  auto* a = new ZipArchive{};
  a->kind = ZipKind_Write;
  zlib_filefunc64_def functions = FileFunctions(a->io);
  // Asks for a new archive, so OpenArchiveFile replaces a file that is already at the path.
  a->minizip = zipOpen2_64(path, APPEND_STATUS_CREATE, nullptr, &functions);
  if (a->minizip) {
    SetZipResult(Zip_Ok);
    return a;
  }
  SetZipResult(Zip_NoFile);
  delete a;
  return nullptr;
}

DWORD ZipAddFile(ZipHandle handle, LPCWSTR memberName, LPCWSTR sourcePath) {
  DWORD result;
  ZipArchive* a = Writing(handle, &result);
  if (!a) return SetZipResult(result);
  // After a failed write or a source that could not be read to its end, no further member is
  // added.
  if (a->failed) return SetZipResult(Zip_EarlierWriteFailed);
  if (!memberName || !memberName[0]) return SetZipResult(Zip_BadArgument);
  std::u16string name = memberName;
  // Zip names use forward slashes between folders.
  std::replace(name.begin(), name.end(), u'\\', u'/');
  char oem[MAX_PATH];
  if (WideCharToMultiByte(CP_OEMCP, 0, name.c_str(), -1, oem, MAX_PATH, nullptr, nullptr) <= 0)
    return SetZipResult(Zip_BadArgument);
  SourceFile source;
  if (!OpenSource(sourcePath, &source)) return SetZipResult(Zip_NoFile);
  result = OpenMember(*a, oem, ZipMethodFor(name.c_str()), source);
  if (result == Zip_Ok) {
    result = CopySource(*a, source.handle);
    // minizip writes the real CRC-32 and sizes back into the local header here.
    if (zipCloseFileInZip(a->minizip) != ZIP_OK && result == Zip_Ok) result = WriteFailure(*a);
  }
  CloseHandle(source.handle);
  return SetZipResult(result);
}

DWORD ZipClose(ZipHandle handle) {
  DWORD result;
  ZipArchive* a = Writing(handle, &result);
  if (!a) return SetZipResult(result);
  // zipClose writes the central directory, without which the file is no usable archive. A file
  // failure noted at any earlier point also makes the result a failed write. The handle is gone in
  // either case.
  result =
      zipClose(a->minizip, nullptr) == ZIP_OK && a->io.failure == Zip_Ok ? Zip_Ok : Zip_WriteFailed;
  delete a;
  return SetZipResult(result);
}
