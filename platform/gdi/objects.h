// The process's GDI objects (bitmaps, brushes, pens, fonts) and device contexts, and the table of
// handles that name them. Internal to the platform.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

namespace gdi {

struct FontInstance;  // fonts.h

struct Bitmap {
  PixelFormat format = PixelFormat::Rgb565;
  LONG width = 0;
  LONG height = 0;
  LONG row_bytes = 0;
  bool dib = false;        // a DIB section: its pixels are the caller's to read and write
  bool bottom_up = false;  // rows stored bottom row first
  std::unique_ptr<BYTE[]> bits;
  size_t byte_count = 0;

  Surface AsSurface() const;
};

struct Brush {
  bool null = false;
  COLORREF colour = 0;
};

struct Pen {
  int style = PS_SOLID;
  int width = 1;
  COLORREF colour = 0;
};

struct Font {
  LOGFONTW logfont{};
  FontInstance* instance = nullptr;  // resolved at first use, kept in the process's font cache
};

struct DeviceContext {
  bool memory = false;  // made by CreateCompatibleDC: draws into its selected bitmap
  Surface surface;      // otherwise: the memory it draws into
  LONG device_width = 0;
  LONG device_height = 0;
  PixelFormat device_format = PixelFormat::Rgb565;
  int dpi = 96;

  std::shared_ptr<Bitmap> bitmap;
  HGDIOBJ bitmap_handle = nullptr;
  std::shared_ptr<Brush> brush;
  HGDIOBJ brush_handle = nullptr;
  std::shared_ptr<Pen> pen;
  HGDIOBJ pen_handle = nullptr;
  std::shared_ptr<Font> font;
  HGDIOBJ font_handle = nullptr;

  COLORREF text_colour = RGB(0, 0, 0);
  COLORREF bk_colour = RGB(255, 255, 255);
  int bk_mode = OPAQUE;

  // A window DC tells the display layer which part of its pixels each drawing call wrote.
  std::function<void(const RECT&)> drawn;

  Surface Target() const { return memory ? bitmap->AsSurface() : surface; }
  void Drawn(const RECT& area) const {
    if (drawn) drawn(area);
  }
};

// Handles of GDI objects are 2 modulo 4, so they never name a kernel object.
HGDIOBJ InsertObject(std::shared_ptr<Bitmap> bitmap);
HGDIOBJ InsertObject(std::shared_ptr<Brush> brush);
HGDIOBJ InsertObject(std::shared_ptr<Pen> pen);
HGDIOBJ InsertObject(std::shared_ptr<Font> font);
HDC InsertDC(std::shared_ptr<DeviceContext> dc);

std::shared_ptr<Bitmap> LookupBitmap(HGDIOBJ handle);
std::shared_ptr<Brush> LookupBrush(HGDIOBJ handle);
std::shared_ptr<Font> LookupFont(HGDIOBJ handle);
std::shared_ptr<DeviceContext> LookupDC(HDC dc);  // sets ERROR_INVALID_HANDLE when null

// Largest bitmap accepted, so that size arithmetic on outside dimensions stays bounded.
constexpr LONG kMaxBitmapSide = 16384;
constexpr uint64_t kMaxBitmapBytes = 256ull << 20;

std::shared_ptr<Bitmap> MakeBitmap(PixelFormat format, LONG width, LONG height, LONG row_bytes,
                                   bool dib, bool bottom_up);

}  // namespace gdi
