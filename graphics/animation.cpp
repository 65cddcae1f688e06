/*
 * Opens a picture file through the imaging service and hands out its frames as opaque surfaces.
 * Open builds the stream, decoder, frame bitmap and canvas that every DecodeFrame call then
 * reuses, so it must succeed first. Close releases them and zeroes the counts, after which
 * DecodeFrame returns false.
 */
#include "graphics/animation.h"

#include "graphics/decode.h"
#include "graphics/dib.h"
#include "graphics/screen.h"
#include "platform/gdi/gdi.h"
#include "platform/imaging/imaging.h"

namespace {

constexpr LONG kMaxSide = 8192;

std::vector<DWORD> ReadDelays(IImageDecoder* decoder) {
  UINT size = 0;
  std::vector<DWORD> delays;
  if (FAILED(decoder->GetPropertyItemSize(PropertyTagFrameDelay, &size)) ||
      size < sizeof(PropertyItem))
    return delays;
  std::vector<BYTE> block(size);
  auto* item = reinterpret_cast<PropertyItem*>(block.data());
  if (FAILED(decoder->GetPropertyItem(PropertyTagFrameDelay, size, item)) || !item->value)
    return delays;
  const auto* values = static_cast<const LONG*>(item->value);
  // The length is in bytes, so 12 bytes of 4-byte values give three delays; a negative delay
  // becomes 0.
  for (ULONG i = 0; i < item->length / sizeof(LONG); ++i)
    delays.push_back(DWORD(values[i] < 0 ? 0 : values[i]));
  return delays;
}

}  // namespace

bool AnimatedPicture::Open(LPCWSTR path) {
  // Reopening drops the earlier picture first, and each failure below closes again, so no
  // half-open state remains.
  Close();
  IImagingFactory* factory = GetImagingFactory();
  ImageInfo info = {};
  if (!path || !factory || FAILED(LoadFileToStream(path, &stream_)) ||
      FAILED(factory->CreateImageDecoder(stream_, DecoderInitFlagBuiltInFirst, &decoder_)) ||
      FAILED(decoder_->GetImageInfo(&info)) || info.Width == 0 || info.Height == 0 ||
      info.Width > UINT(kMaxSide) || info.Height > UINT(kMaxSide)) {
    Close();
    return false;
  }
  UINT count = 1;
  if (FAILED(decoder_->GetFrameCount(&FrameDimensionTime, &count)) || count == 0 ||
      FAILED(factory->CreateNewBitmap(info.Width, info.Height, info.PixelFormat, &frame_))) {
    Close();
    return false;
  }
  width_ = LONG(info.Width);
  height_ = LONG(info.Height);
  canvas_ = new DibCanvas(width_, height_);
  if (!canvas_->ok()) {
    Close();
    return false;
  }
  frameCount_ = int(count);
  delays_ = ReadDelays(decoder_);
  return true;
}

void AnimatedPicture::Close() {
  delete canvas_;
  canvas_ = nullptr;
  if (frame_) frame_->Release();
  frame_ = nullptr;
  if (decoder_) decoder_->Release();
  decoder_ = nullptr;
  ReleaseFileStream(stream_);
  stream_ = nullptr;
  delays_.clear();
  frameCount_ = 0;
  width_ = height_ = 0;
}

DWORD AnimatedPicture::FrameDelay(int n) const {
  // The delay list can be shorter than the frame count, so n is checked against the list itself;
  // frame 3 reads entry 2.
  if (n < 1 || size_t(n) > delays_.size()) return 0;
  return delays_[size_t(n - 1)];
}

bool AnimatedPicture::DecodeFrame(Screen& screen, int n, Surface& out) {
  if (!decoder_ || n < 1 || n > frameCount_) return false;
  // Once BeginDecode succeeds, EndDecode runs whatever Decode returned, since it takes that status
  // as its argument.
  if (FAILED(decoder_->SelectActiveFrame(&FrameDimensionTime, UINT(n - 1))) ||
      FAILED(decoder_->BeginDecode(frame_)) || FAILED(decoder_->EndDecode(decoder_->Decode())))
    return false;
  // The canvas still holds the previous frame, so it is blacked out first; otherwise old pixels
  // would show through transparent areas.
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  RECT rect = canvas_->rect();
  const bool drawn = black && FillRect(canvas_->dc(), &rect, black) &&
                     SUCCEEDED(frame_->Draw(canvas_->dc(), &rect));
  if (black) DeleteObject(black);
  // A failed draw returns before `out` is touched.
  if (!drawn || !out.GrowPixels(int64_t(width_) * height_)) return false;
  canvas_->CopyTo(screen, out.pixels, width_);
  out.width = width_;
  out.height = height_;
  out.alphaBytes = 0;
  return true;
}
