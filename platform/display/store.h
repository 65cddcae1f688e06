// A top-level window's backing store in shared memory: what GDI drew into the window, which
// phoned composes into the panel by z-order. One file a window ("display/win-HWND" in the device
// folder), made by phoned, mapped by the window's program for each window DC. It is square, as
// large as the panel's longer side, so that a window keeps its store (and a program its window
// DC) when the window is resized or the screen turns; only the window's rectangle shows.
// Internal to the platform and the phone.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/display/shared_file.h"
#include "platform/gdi/surface.h"

namespace store {

constexpr uint32_t kMagic = 0x45524F54;  // "TORE"
constexpr const char* kFolder = "display";

struct Header {
  uint32_t magic;
  uint32_t width;
  uint32_t height;
  uint32_t format;  // the panel's (panel::kRgb565 or kRgb555)
  // The rectangle drawn since phoned last took it, packed as four 16-bit sides (left, top,
  // right, bottom from the low bits up); 0 while nothing is waiting to be composed.
  std::atomic<uint64_t> damage;
};
static_assert(std::atomic<uint64_t>::is_always_lock_free);

std::string FileName(uint32_t hwnd);  // relative to the device folder

// Moves, does not copy.
class Mapping {
 public:
  bool Create(const std::string& path, LONG side, uint32_t format);
  bool Open(const std::string& path);
  bool valid() const { return header_ != nullptr; }
  const Header& header() const { return *header_; }
  gdi::Surface surface() const;  // top-down rows of 2 x width bytes

  // The program that draws: adds `area` (store pixels) to the damage. True when the store had
  // none before, i.e. phoned must be told.
  bool AddDamage(const RECT& area) const;
  // phoned: takes the damage; false when there was none.
  bool TakeDamage(RECT* area) const;

 private:
  Header* header_ = nullptr;  // the start of file_
  SharedFile file_;
};

}  // namespace store
