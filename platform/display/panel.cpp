/*
 * Creates, opens and reads the shared panel file, a 4096-byte header page followed by 16-bit
 * pixels, and converts logical coordinates to physical ones. Create builds the file under a
 * temporary name and renames it once the header is complete, so Open does not meet a half-written
 * one. Both fill a local SharedFile and move it into the Mapping last, so a failed call leaves the
 * object as it was. The size and pixel methods need a successful Create or Open first, and load
 * the orientation anew on each call.
 */
#include "platform/display/panel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace panel {
namespace {

constexpr size_t kPixelOffset = 4096;  // the header's page

}  // namespace

bool ValidOrientation(uint32_t code) {
  return code == kOrient0 || code == kOrient90 || code == kOrient180 || code == kOrient270;
}

uint32_t OrientationOfDegrees(int degrees) {
  switch (degrees) {
    case 0:
      return kOrient0;
    case 90:
      return kOrient90;
    case 180:
      return kOrient180;
    case 270:
      return kOrient270;
    default:
      return 0xFF;
  }
}

int DegreesOfOrientation(uint32_t code) {
  switch (code) {
    case kOrient90:
      return 90;
    case kOrient180:
      return 180;
    case kOrient270:
      return 270;
    default:
      return 0;
  }
}

// A 240 x 320 panel takes 4096 + 240 * 320 * 2 = 157696 bytes.
size_t FileSize(uint32_t width, uint32_t height) {
  return kPixelOffset + size_t(width) * height * 2;
}

bool Mapping::Create(const std::string& path, const Header& d) {
  static_assert(sizeof(Header) <= kPixelOffset);
  if (d.width == 0 || d.height == 0 || d.width > 4096 || d.height > 4096) return false;
  size_t size = FileSize(d.width, d.height);
  std::string temp = path + ".new";
  int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  SharedFile fresh;
  bool mapped = Reserve(fd, size) && fresh.Map(fd, size);
  int saved = errno;
  ::close(fd);
  if (!mapped) {
    ::unlink(temp.c_str());
    // close and unlink may have changed errno; the caller gets the reason from Reserve or Map.
    errno = saved;
    return false;
  }
  // The file is new and zero: the header is built in place, then published under its name.
  auto* h = new (fresh.data()) Header{};
  // Copies the plain fields that precede `orientation`; the atomics after them are stored one by
  // one.
  std::memcpy(static_cast<void*>(h), &d, offsetof(Header, orientation));
  h->magic = kMagic;
  h->version = kVersion;
  h->pixel_offset = uint32_t(kPixelOffset);
  h->orientation.store(d.orientation.load());
  h->lit.store(1);
  h->surface_epoch.store(1);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  file_ = std::move(fresh);
  header_ = h;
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
  auto* h = static_cast<Header*>(mapped.data());
  // The sizes come from the file itself, so the mapping must be long enough for the pixels they
  // claim.
  if (h->magic != kMagic || h->version != kVersion || h->pixel_offset != kPixelOffset ||
      mapped.size() < FileSize(h->width, h->height))
    return false;
  file_ = std::move(mapped);
  header_ = h;
  return true;
}

LONG Mapping::LogicalWidth() const {
  uint32_t o = header_->orientation.load();
  return LONG(o == kOrient90 || o == kOrient270 ? header_->height : header_->width);
}

LONG Mapping::LogicalHeight() const {
  uint32_t o = header_->orientation.load();
  return LONG(o == kOrient90 || o == kOrient270 ? header_->width : header_->height);
}

BYTE* Mapping::PixelAt(LONG x, LONG y) const {
  LONG px, py;
  PhysicalOf(header_->orientation.load(), LONG(header_->width), LONG(header_->height), x, y, &px,
             &py);
  return pixels() + ptrdiff_t(py) * stride() + ptrdiff_t(px) * 2;
}

bool Mapping::HasModule(const std::string& name) const {
  // The cap keeps the loop inside modules[] whatever count the file holds.
  uint32_t count = header_->module_count < kMaxModules ? header_->module_count : kMaxModules;
  for (uint32_t i = 0; i < count; ++i)
    if (strncmp(header_->modules[i], name.c_str(), kModuleNameChars) == 0) return true;
  return false;
}

// On a 240 x 320 panel turned to 90, logical (0, 0) is physical (0, 319) and logical (319, 0) is
// (0, 0); at 270, logical (0, 0) is (239, 0). Points are not range-checked, and an unknown code
// counts as unturned.
void PhysicalOf(uint32_t orientation, LONG pw, LONG ph, LONG x, LONG y, LONG* px, LONG* py) {
  switch (orientation) {
    case kOrient90:
      *px = y;
      *py = ph - 1 - x;
      break;
    case kOrient180:
      *px = pw - 1 - x;
      *py = ph - 1 - y;
      break;
    case kOrient270:
      *px = pw - 1 - y;
      *py = x;
      break;
    default:
      *px = x;
      *py = y;
      break;
  }
}

}  // namespace panel
