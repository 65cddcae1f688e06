// The frames of an animated picture, decoded one after the other from one open decoder: the
// decoder composes each frame on the one before, so every frame costs one frame's work (decoding
// frame i on its own, as Surface::LoadAnimated does, composes frames 1 to i again).
#pragma once

#include <vector>

#include "graphics/surface.h"
#include "platform/base/types.h"

class IImageDecoder;
class IBitmapImage;
class IStream;
class DibCanvas;

class AnimatedPicture {
 public:
  AnimatedPicture() = default;
  ~AnimatedPicture() { Close(); }
  AnimatedPicture(const AnimatedPicture&) = delete;
  AnimatedPicture& operator=(const AnimatedPicture&) = delete;

  // False when the file is no picture the imaging service decodes. A still picture has one frame.
  bool Open(LPCWSTR path);
  void Close();
  int FrameCount() const { return frameCount_; }
  LONG Width() const { return width_; }
  LONG Height() const { return height_; }
  // Hundredths of a second of frame n (from 1); 0 when the picture gives none.
  DWORD FrameDelay(int n) const;
  // Frame n (from 1) at the picture's own size, opaque, into `out`.
  bool DecodeFrame(Screen& screen, int n, Surface& out);

 private:
  IStream* stream_ = nullptr;
  IImageDecoder* decoder_ = nullptr;
  IBitmapImage* frame_ = nullptr;
  DibCanvas* canvas_ = nullptr;
  std::vector<DWORD> delays_;
  int frameCount_ = 0;
  LONG width_ = 0, height_ = 0;
};
