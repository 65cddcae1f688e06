// The surface cache reader on any file: it loads a picture whose size matches its bytes, or
// nothing, and never reads or writes outside its buffers.
#include <cstdlib>

#include "fuzz/graphics/fuzz_device.h"
#include "graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_device::Get().Write("1.bmp", data, size);
  Surface s;
  FILETIME time = {};
  if (s.LoadCache(u"\\Varnel\\1.bmp", &time)) {
    if (s.width <= 0 || s.height <= 0 || uint64_t(s.width) * s.height * 2 != s.pixelBytes ||
        s.pixelBytes + 20 > size) {
      std::abort();
    }
    volatile WORD last = s.pixels[s.PixelCount() - 1];
    (void)last;
  } else if (s.width != 0 || s.height != 0) {
    std::abort();
  }
  return 0;
}
