#include "platform/display/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/display/panel.h"

namespace store {
namespace {

constexpr size_t kPixelOffset = 64;
constexpr LONG kMaxSide = 4096;

size_t FileSize(LONG width, LONG height) { return kPixelOffset + size_t(width) * height * 2; }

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
  header_ = static_cast<Header*>(file_.data());
  *header_ = Header{kMagic, uint32_t(side), uint32_t(side), format};
  return true;
}

bool Mapping::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  SharedFile mapped;
  bool ok = ::fstat(fd, &st) == 0 && size_t(st.st_size) >= kPixelOffset &&
            mapped.Map(fd, size_t(st.st_size));
  ::close(fd);
  if (!ok) return false;
  const Header& h = *static_cast<const Header*>(mapped.data());
  if (h.magic != kMagic || LONG(h.width) <= 0 || LONG(h.width) > kMaxSide ||
      LONG(h.height) <= 0 || LONG(h.height) > kMaxSide || mapped.size() < FileSize(h.width, h.height))
    return false;
  file_ = std::move(mapped);
  header_ = static_cast<Header*>(file_.data());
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
