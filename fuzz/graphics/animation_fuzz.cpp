// The frames of an animated picture from any file, one after the other as the wallpaper's cache
// writes them: each decodes at the picture's size or not at all, and nothing is read or written
// outside the buffers.
#include <cstdlib>

#include "fuzz/graphics/fuzz_device.h"
#include "graphics/animation.h"
#include "graphics/screen.h"
#include "graphics/surface.h"

namespace {

constexpr int kFramesDecoded = 16;  // the first ones and the last: enough to step the composer

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_device::Get().Write("a.gif", data, size);
  static Screen screen;
  screen.UsePixelFormat(SCREEN_FORMAT_RGB565);
  AnimatedPicture picture;
  if (!picture.Open(u"\\Varnel\\a.gif")) return 0;
  if (picture.FrameCount() < 1 || picture.Width() <= 0 || picture.Height() <= 0 ||
      picture.Width() > 8192 || picture.Height() > 8192)
    std::abort();
  Surface frame;
  for (int n = 1; n <= picture.FrameCount(); ++n) {
    if (n > kFramesDecoded && n != picture.FrameCount()) continue;
    if (!picture.DecodeFrame(screen, n, frame)) continue;
    if (frame.width != picture.Width() || frame.height != picture.Height() || frame.HasAlpha())
      std::abort();
    volatile WORD last = frame.pixels[frame.PixelCount() - 1];
    (void)last;
    (void)picture.FrameDelay(n);
  }
  if (picture.DecodeFrame(screen, 0, frame) ||
      picture.DecodeFrame(screen, picture.FrameCount() + 1, frame))
    std::abort();
  return 0;
}
