/*
 * Creates and opens a window's square pixel store and hands the drawn area from the drawing
 * program to the composing one through a single atomic word in the header. AddDamage merges a
 * rectangle into that word and TakeDamage swaps it for 0, so the two processes need no lock for
 * it. Only an AddDamage that finds the word at 0 returns true, so one notice serves all drawing
 * until the next take.
 */
#include "platform/display/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <utility>

#include "platform/display/panel.h"

namespace store {
namespace {

constexpr size_t kPixelOffset = 64;
constexpr LONG kMaxSide = 4096;

size_t FileSize(LONG width, LONG height) { return kPixelOffset + size_t(width) * height * 2; }

// {0, 0, 240, 320} becomes 0x014000F000000000. Sides must fit 16 bits, as they do once clipped to
// a store of at most kMaxSide; a non-empty rectangle then has right > 0, so it never packs to the
// 0 that means no damage.
uint64_t Pack(const RECT& r) {
  return uint64_t(uint16_t(r.left)) | uint64_t(uint16_t(r.top)) << 16 |
         uint64_t(uint16_t(r.right)) << 32 | uint64_t(uint16_t(r.bottom)) << 48;
}

RECT Unpack(uint64_t packed) {
  return RECT{LONG(packed & 0xFFFF), LONG(packed >> 16 & 0xFFFF), LONG(packed >> 32 & 0xFFFF),
              LONG(packed >> 48 & 0xFFFF)};
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace

std::string FileName(uint32_t hwnd) {
  char name[64];
  std::snprintf(name, sizeof name, "%s/win-%x", kFolder, unsigned(hwnd));
  return name;
}

bool Mapping::Create(const std::string& path, LONG side, uint32_t format) {
  if (side <= 0 || side > kMaxSide) return false;
  size_t size = FileSize(side, side);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  SharedFile fresh;
  bool ok = Reserve(fd, size) && fresh.Map(fd, size);
  int saved = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    errno = saved;
    return false;
  }
  file_ = std::move(fresh);
  header_ = new (file_.data()) Header{kMagic, uint32_t(side), uint32_t(side), format, {}};
  return true;
}

bool Mapping::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  SharedFile mapped;
  bool ok = ::fstat(fd, &st) == 0 && size_t(st.st_size) >= kPixelOffset &&
            mapped.Map(fd, size_t(st.st_size));
  ::close(fd);
  if (!ok) return false;
  const Header& h = *static_cast<const Header*>(mapped.data());
  if (h.magic != kMagic || LONG(h.width) <= 0 || LONG(h.width) > kMaxSide || LONG(h.height) <= 0 ||
      LONG(h.height) > kMaxSide || mapped.size() < FileSize(h.width, h.height))
    return false;
  file_ = std::move(mapped);
  header_ = static_cast<Header*>(file_.data());
  return true;
}

bool Mapping::AddDamage(const RECT& area) const {
  RECT drawn;
  if (!gdi::Intersect(area, RECT{0, 0, LONG(header_->width), LONG(header_->height)}, &drawn))
    return false;
  uint64_t before = header_->damage.load();
  uint64_t after;
  // A failed exchange reloads `before`, so the union is redone with the word's current value. An
  // area already covered gives after == before and ends the loop without a write.
  do {
    after = Pack(before ? Union(Unpack(before), drawn) : drawn);
  } while (before != after && !header_->damage.compare_exchange_weak(before, after));
  return before == 0;
}

bool Mapping::TakeDamage(RECT* area) const {
  // Reading and clearing are one step, so a rectangle added meanwhile is in this take or the next.
  uint64_t taken = header_->damage.exchange(0);
  if (!taken) return false;
  *area = Unpack(taken);
  return true;
}

gdi::Surface Mapping::surface() const {
  gdi::Surface s;
  s.origin = reinterpret_cast<BYTE*>(header_) + kPixelOffset;
  s.width = LONG(header_->width);
  s.height = LONG(header_->height);
  s.stride = s.width * 2;
  s.format = panel::GdiFormat(header_->format);
  return s;
}

}  // namespace store
