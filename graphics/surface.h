// A picture in memory: native 16-bit pixels (the Screen's format), an optional alpha plane of one
// byte a pixel (0 transparent .. 32 opaque), and the frame delays of an animated GIF.
// Buffers only grow: a load that needs no more bytes than the buffer had reuses it.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

class Screen;
class IBitmapImage;
class IImage;
class IStream;
struct PropertyItem;

class Surface {
 public:
  Surface() = default;
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Life cycle and whole-picture operations (surface.cpp).
  BOOL Release(bool freeBuffers);
  // A path decodes the file; a null path copies the screen's back buffer.
  BOOL Load(Screen& screen, LPCWSTR path, int fitMode, int boxWidth, int boxHeight,
            bool keepDecoder);
  BOOL CaptureScreen(Screen& screen, HWND window);  // surface_capture.cpp
  BOOL CopyToBackBuffer(Screen& screen, DWORD level);
  BOOL FromPlanes(Screen& screen, const BYTE* red, const BYTE* green, const BYTE* blue,
                  const BYTE* alphaIn, int planeWidth, int planeHeight);
  BOOL Fill(Screen& screen, int fillWidth, int fillHeight, WORD colour, bool withAlpha,
            BYTE alphaValue);
  BOOL MaskColorKey(BYTE value);
  BOOL MaskFade(int start, int bandWidth);
  DWORD FrameDelay(int n) const;  // hundredths of a second; frames count from 1

  // Decoding through the imaging service (decode.cpp).
  BOOL LoadFile(Screen& screen, LPCWSTR path, int fitMode, int boxWidth, int boxHeight);
  BOOL LoadFileKeep(Screen& screen, LPCWSTR path, int fitMode, int boxWidth, int boxHeight);
  BOOL DecodeArgb(Screen& screen, IImage* image, int w, int h, int x0, int y0, int x1, int y1);
  BOOL DecodeNative(Screen& screen, IImage* image, int w, int h, int x0, int y0, int x1, int y1);
  HRESULT LoadStream(Screen& screen, IStream* stream, int boxWidth, int boxHeight, int scaleMode);
  BOOL LoadContactPicture(Screen& screen, int boxMode, LPCWSTR number, int boxSide, LPWSTR nameOut,
                          LONG oid);
  BOOL LoadContactPictureByNumber(Screen& screen, LPCWSTR number, int boxSide, DWORD matchFlags,
                                  LPWSTR nameOut);
  BOOL LoadAnimated(Screen& screen, LPCWSTR path, int frameIndex, int* frameCountOut);

  // Text pictures drawn by GDI (text.cpp): an opaque picture of `text`; with `shadow` a hard
  // near-black copy lies `shadowOffset` pixels right of and below the text.
  BOOL RenderText(Screen& screen, int fontHeight, int weight, COLORREF colour, LPCWSTR text,
                  UINT dtFlags, int boxWidth, int boxHeight, int extraWidth, COLORREF background,
                  bool shadow, int shadowOffset);
  BOOL RenderTextWithFont(Screen& screen, HFONT font, COLORREF colour, LPCWSTR text, UINT dtFlags,
                          int boxWidth, int boxHeight, int extraWidth, COLORREF background,
                          bool shadow, int shadowOffset);

  // The surface cache file (surface_cache.cpp): pixels without alpha and the local time of writing.
  BOOL SaveCache(LPCWSTR path) const;
  BOOL LoadCache(LPCWSTR path, FILETIME* timeOut);

  // Blits into the Screen's current view and into other Surfaces (blit.cpp).
  BOOL DrawPart(Screen& screen, int x, int y, int w, int h, int srcX, int srcY, DWORD rop,
                BYTE opacity);
  BOOL Draw(Screen& screen, int x, int y, int srcColumn, int drawWidth, int drawHeight, DWORD rop,
            BYTE opacity);
  BOOL DrawRowStretch(Screen& screen, int x, int y, int srcRow, int drawHeight, int drawWidth,
                      DWORD rop, BYTE opacity);
  static BOOL Compose(Surface& dest, Screen& screen, const Surface& src, int x, int y, int w, int h,
                      int srcX, int srcY, DWORD rop, BYTE opacity);

  // Transforms into a destination Surface (transform.cpp).
  static BOOL Rotate(Surface& dest, const Surface& src, int code);
  static BOOL Mirror(Surface& dest, const Surface& src);
  static BOOL Crop(Surface& dest, const Surface& src, int w, int h, int x, int y, BYTE fill);
  static BOOL Blur(Surface& dest, Screen& screen, const Surface& src, int radius);
  static BOOL Scale(Surface& dest, Screen& screen, const Surface& src, int w, int h, bool smooth,
                    bool keepAspect);
  static BOOL Reflection(Surface& dest, const Surface& src, int rows);

  // The browser's picture operations (picture_ops.cpp; DrawNative in blit.cpp).
  // A 24-bit bottom-up BMP of the picture (RGB565 expanded, low bits zero); 1 when every write
  // succeeded.
  BOOL SaveBmp(LPCWSTR path) const;
  // dest := src turned clockwise by `degrees` (nearest pixel, 8.8 fixed point); the corners
  // outside the picture keep `fillByte` in every pixel byte and alpha 0.
  static BOOL RotateAngle(Surface& dest, const Surface& src, int degrees, BYTE fillByte);
  // A quarter turn (rotation code 1, 2 or 4) in place; other codes leave the picture as it is.
  BOOL RotateInPlace(int code);
  // `bitmap` := src's kept decoder decoded at w x h in the Screen's format.
  BOOL CreateBitmapFrom(Screen& screen, const Surface& src, int w, int h);
  // The pixels of `rect` of `bitmap` (RGB565), no alpha.
  BOOL CopyFromBitmap(const RECT& rect);
  // The pixel buffer grown to other's size; this picture left empty.
  BOOL ReserveLike(const Surface& other);
  // The part of `picture`, shown at shownW x shownH turned by `rotation` with its top-left at
  // (offX, offY) of a winW x winH window, that the window shows, decoded anew from the kept
  // decoder; still unturned (the caller turns it).
  BOOL CutWindow(Screen& screen, const Surface& picture, int shownW, int shownH, int offX, int offY,
                 int winW, int winH, BYTE rotation);
  // A blit into the back buffer in its unturned layout; the colour key is the source pixel at
  // (srcX, srcY) once that lies inside the picture, and DRAW_OPACITY always blends.
  BOOL DrawNative(Screen& screen, int x, int y, int w, int h, int srcX, int srcY, DWORD rop,
                  BYTE opacity) const;

  bool HasAlpha() const { return alphaBytes != 0; }
  int64_t PixelCount() const { return int64_t(width) * height; }

  // Grow a buffer to `count` pixels (alpha: `count` bytes); false when that is not possible,
  // and the buffer is then gone. Used by every operation that sets a size.
  bool GrowPixels(int64_t count);
  bool GrowAlpha(int64_t count);

  LONG width = 0;
  LONG height = 0;
  WORD* pixels = nullptr;  // width x height, rows top to bottom
  DWORD pixelBytes = 0;    // bytes the last size needed (the allocation may be larger)
  IBitmapImage* bitmap = nullptr;
  BYTE* alpha = nullptr;  // width x height bytes, 0..32
  DWORD alphaBytes = 0;   // 0: no alpha plane
  PropertyItem* frameDelays = nullptr;
  IImage* decoder = nullptr;

 private:
  void ReleaseImagingObjects();
};

// The largest size with the picture's aspect (w x h in, the result out) inside the box.
void FitSize(int boxWidth, int boxHeight, int& w, int& h);
