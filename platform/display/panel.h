// The device's one panel in shared memory: a file "panel" in the device folder that phoned
// creates at boot from the device profile and every program maps. A header describing the
// device's display (size, dpi, pixel format, orientation, power, OEM text, the modules it has)
// is followed by the pixels in the panel's native 16-bit format, physical rows top-down,
// contiguous (a raw frame-buffer present is one memcpy). Internal to the platform and the phone.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/base/types.h"
#include "platform/display/shared_file.h"
#include "platform/gdi/surface.h"

namespace panel {

constexpr uint32_t kMagic = 0x4C4E4150;  // "PANL"
constexpr uint32_t kVersion = 1;
constexpr const char* kFileName = "panel";

// The panel's pixel formats, numbered as the raw frame buffer's wFormat reports them.
constexpr uint32_t kRgb565 = 1;
constexpr uint32_t kRgb555 = 2;

// Orientation codes, as DEVMODE's dmDisplayOrientation gives them.
constexpr uint32_t kOrient0 = 0;
constexpr uint32_t kOrient90 = 1;
constexpr uint32_t kOrient180 = 2;
constexpr uint32_t kOrient270 = 4;
bool ValidOrientation(uint32_t code);
uint32_t OrientationOfDegrees(int degrees);  // 0, 90, 180, 270; anything else gives 0xFF
int DegreesOfOrientation(uint32_t code);

constexpr int kMaxModules = 16;
constexpr int kModuleNameChars = 32;
constexpr int kOemChars = 128;
constexpr int kPlatformChars = 32;

struct Header {
  uint32_t magic;
  uint32_t version;
  uint32_t width;  // physical pixels, as the panel is mounted (orientation 0)
  uint32_t height;
  uint32_t dpi;
  uint32_t format;            // kRgb565 or kRgb555
  uint32_t raw_frame_buffer;  // 1: the GETRAWFRAMEBUFFER escape answers
  uint32_t os_major;
  uint32_t os_minor;
  uint32_t os_build;
  uint32_t module_count;
  char modules[kMaxModules][kModuleNameChars];  // built-in modules the device has, lower case
  char16_t oem[kOemChars];                      // SPI_GETOEMINFO, terminated
  char16_t platform_type[kPlatformChars];       // SPI_GETPLATFORMTYPE, terminated
  uint32_t pixel_offset;                        // from the start of the file
  std::atomic<uint32_t> orientation;            // a kOrient code
  std::atomic<uint32_t> lit;                    // 1 while the panel shows its pixels
  std::atomic<uint32_t> surface_epoch;          // DirectDraw surfaces of an older epoch are lost
};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

size_t FileSize(uint32_t width, uint32_t height);

// A mapping of the panel file. Moves, does not copy.
class Mapping {
 public:
  // phoned: makes the file from `description` (its atomics are ignored) with black pixels.
  bool Create(const std::string& path, const Header& description);
  // A program: maps the file phoned made; false when there is none or it is not a panel.
  bool Open(const std::string& path);

  bool valid() const { return header_ != nullptr; }
  Header* header() const { return header_; }
  BYTE* pixels() const { return reinterpret_cast<BYTE*>(header_) + header_->pixel_offset; }
  LONG stride() const { return LONG(header_->width * 2); }
  size_t pixel_bytes() const { return size_t(header_->width) * header_->height * 2; }

  // The size the user sees: width and height exchanged at 90 and 270 degrees.
  LONG LogicalWidth() const;
  LONG LogicalHeight() const;
  // The physical pixel that shows logical pixel (x, y) in the current orientation.
  BYTE* PixelAt(LONG x, LONG y) const;
  bool HasModule(const std::string& lower_case_name) const;

 private:
  Header* header_ = nullptr;  // the start of file_
  SharedFile file_;
};

// Logical to physical for a panel of physical size pw x ph turned to `orientation`. At 90
// degrees the picture's top runs along the panel's left edge (logical origin at the physical
// bottom left, logical x going up); at 270 along its right edge.
void PhysicalOf(uint32_t orientation, LONG pw, LONG ph, LONG x, LONG y, LONG* px, LONG* py);

inline gdi::PixelFormat GdiFormat(uint32_t format) {
  return format == kRgb555 ? gdi::PixelFormat::Rgb555 : gdi::PixelFormat::Rgb565;
}

}  // namespace panel
