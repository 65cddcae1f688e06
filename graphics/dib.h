// A 24-bit bottom-up DIB section on its own memory DC, the way pictures drawn by GDI or the
// imaging service reach a Surface: bytes blue, green, red, rows padded to 4 bytes.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

class Screen;

class DibCanvas {
 public:
  DibCanvas(LONG width, LONG height);
  ~DibCanvas();
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  bool ok() const { return dib_ && bits_; }
  HDC dc() const { return dc_; }
  RECT rect() const { return RECT{0, 0, width_, height_}; }
  // The pixels in the Screen's native format into `out`, rows `outStride` pixels apart.
  void CopyTo(const Screen& screen, WORD* out, int64_t outStride) const;

 private:
  LONG width_;
  LONG height_;
  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
};
