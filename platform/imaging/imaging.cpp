// The imaging factory, images, bitmaps and decoders over the codecs.
#include "platform/imaging/imaging.h"

#include <cstring>

#include "platform/imaging/device_file.h"

// Implements the imaging objects over the codecs. The factory makes images that keep their encoded
// bytes and decode them at each Render, bitmaps that hold finished pixels, and decoders that write
// into a bitmap given to them. A decoder is used in order: BeginDecode takes a reference to the
// bitmap, Decode fills it at the bitmap's own size, and EndDecode lets it go. Pixels are held as
// 0xAARRGGBB throughout and converted to another format only in LockBits.
const GUID CLSID_ImagingFactory = {
    0xf354698f, 0xc1f2, 0x4b7b, {0x80, 0xfe, 0xb9, 0xc8, 0x39, 0xac, 0x66, 0xaf}};
const GUID IID_IImagingFactory = {
    0x21001f76, 0x30a2, 0x40fe, {0xa2, 0x36, 0x80, 0x2d, 0x55, 0x8e, 0xa5, 0xae}};
const GUID ImageFormatMemoryBMP = {
    0x6ad0985e, 0x08ec, 0x43f5, {0xa0, 0x9c, 0x79, 0xaa, 0x44, 0x1b, 0xe5, 0x52}};
const GUID ImageFormatBMP = {
    0x1a5e9c53, 0x5311, 0x44de, {0xac, 0x24, 0x45, 0xe2, 0x88, 0x7f, 0xc4, 0xc1}};
const GUID ImageFormatJPEG = {
    0xf591eee0, 0xc031, 0x4e12, {0xa1, 0xeb, 0x07, 0xbd, 0x6e, 0x5d, 0xd9, 0x19}};
const GUID ImageFormatGIF = {
    0xe338bd97, 0x0f36, 0x4011, {0x86, 0xa4, 0x7d, 0x9d, 0xa0, 0xec, 0x5f, 0xe7}};
const GUID ImageFormatPNG = {
    0x9415e0bf, 0xe5a4, 0x4525, {0x93, 0x82, 0x82, 0xfd, 0xe0, 0x4a, 0x15, 0x0c}};
const GUID FrameDimensionTime = {
    0x25b14473, 0xb948, 0x4a21, {0xb9, 0x11, 0x60, 0xbc, 0x71, 0xd6, 0xf6, 0x91}};

namespace {

const GUID& RawFormatOf(imaging::Codec codec) {
  switch (codec) {
    case imaging::Codec::Png:
      return ImageFormatPNG;
    case imaging::Codec::Jpeg:
      return ImageFormatJPEG;
    case imaging::Codec::Gif:
      return ImageFormatGIF;
    case imaging::Codec::Bmp:
      return ImageFormatBMP;
  }
  return ImageFormatMemoryBMP;
}

void FillInfo(const imaging::Header& header, const GUID& raw_format, ImageInfo* info) {
  info->RawDataFormat = raw_format;
  // Only two formats are reported, whatever depth the file stores: with alpha or without.
  info->PixelFormat = header.has_alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  info->Width = header.width;
  info->Height = header.height;
}

// Bytes a pixel of a format LockBits and the bitmaps know; 0 for any other.
UINT BytesPerPixel(PixelFormatID format) {
  // The zero for other formats doubles as the validity test in LockBits and in the factory's
  // bitmap calls.
  switch (format) {
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
      return 2;
    case PixelFormat24bppRGB:
      return 3;
    case PixelFormat32bppARGB:
      return 4;
    default:
      return 0;
  }
}

void StorePixel(PixelFormatID format, uint32_t argb, BYTE* out) {
  const uint32_t r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
  switch (format) {
    case PixelFormat16bppRGB565: {
      // The low bits of each channel are dropped: 0xFF8040 gives 31, 32 and 8, packed as 0xFC08.
      const uint16_t p = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
      std::memcpy(out, &p, 2);
      return;
    }
    case PixelFormat16bppRGB555: {
      // Green keeps five bits here, one fewer than in 565: 0xFF8040 gives 31, 16 and 8, packed as
      // 0x7E08.
      const uint16_t p = static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
      std::memcpy(out, &p, 2);
      return;
    }
    default:
      out[0] = static_cast<BYTE>(b);
      out[1] = static_cast<BYTE>(g);
      out[2] = static_cast<BYTE>(r);
      // A 24-bit pixel has room for three bytes only; a fourth would land in the next pixel or
      // past the row.
      if (format == PixelFormat32bppARGB) out[3] = static_cast<BYTE>(argb >> 24);
      return;
  }
}

bool InsideBitmap(const RECT& r, const imaging::Pixels& pixels) {
  // The sign and order tests come first, so right and bottom are positive by the time they are
  // cast to unsigned.
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         static_cast<uint32_t>(r.right) <= pixels.width &&
         static_cast<uint32_t>(r.bottom) <= pixels.height;
}

}  // namespace

// --- IImage ---

bool IImage::Render(uint32_t width, uint32_t height, imaging::Pixels* out) const {
  // Empty encoded bytes mark an image that holds pixels only, as GetThumbnail makes them.
  if (encoded_.empty()) return imaging::Resample(decoded_, width, height, out);
  imaging::Pixels full;
  // The requested size lets the JPEG decoder stop at a smaller scale; Resample then brings any
  // result to the exact size. Nothing is cached, so each call decodes again.
  return imaging::DecodePicture(encoded_, width, height, &full) &&
         imaging::Resample(full, width, height, out);
}

HRESULT IImage::GetImageInfo(ImageInfo* info) {
  if (!info) return E_INVALIDARG;
  // A thumbnail keeps its source's codec in the header but has no encoded bytes, so it reports the
  // memory format.
  FillInfo(header_, encoded_.empty() ? ImageFormatMemoryBMP : RawFormatOf(header_.codec), info);
  return S_OK;
}

HRESULT IImage::GetThumbnail(UINT width, UINT height, IImage** thumbnail) {
  if (!thumbnail) return E_INVALIDARG;
  *thumbnail = nullptr;
  if (!imaging::SizeAllowed(width, height)) return E_INVALIDARG;
  auto* result = new IImage;
  // Rendered straight into the new image, whose encoded bytes stay empty; it no longer needs the
  // source image.
  if (!Render(width, height, &result->decoded_)) {
    delete result;
    return E_FAIL;
  }
  result->header_ = {header_.codec, width, height, header_.has_alpha};
  *thumbnail = result;
  return S_OK;
}

ULONG IImage::AddRef() { return ++references_; }

ULONG IImage::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// --- IBitmapImage ---

HRESULT IBitmapImage::LockBits(const RECT* rect, UINT flags, PixelFormatID format,
                               BitmapData* data) {
  const RECT whole = {0, 0, static_cast<LONG>(pixels_.width), static_cast<LONG>(pixels_.height)};
  // A null rectangle means the whole bitmap.
  const RECT area = rect ? *rect : whole;
  const UINT pixel_bytes = BytesPerPixel(format);
  if (!data || flags != ImageLockModeRead || !pixel_bytes || !InsideBitmap(area, pixels_)) {
    return E_INVALIDARG;
  }
  // There is one buffer for locked pixels, so a second lock would overwrite the memory the first
  // caller still reads.
  if (is_locked_) return E_FAIL;
  const UINT width = area.right - area.left, height = area.bottom - area.top;
  // Rows are padded to a multiple of four bytes: 3 pixels at 3 bytes make 9, rounded up to 12.
  const size_t stride = (size_t{width} * pixel_bytes + 3) & ~size_t{3};
  // The caller gets a converted copy, so writing to it does not change the bitmap. The padding
  // bytes are zero.
  locked_.assign(stride * height, 0);
  for (UINT y = 0; y < height; ++y) {
    const uint32_t* source = pixels_.argb.data() + size_t{area.top + y} * pixels_.width + area.left;
    BYTE* target = locked_.data() + y * stride;
    for (UINT x = 0; x < width; ++x) StorePixel(format, source[x], target + x * pixel_bytes);
  }
  *data = {width, height, static_cast<LONG>(stride), format, locked_.data(), 0};
  is_locked_ = true;
  return S_OK;
}

HRESULT IBitmapImage::UnlockBits(const BitmapData* data) {
  // The buffer address ties the call to the lock that is open. The buffer itself is kept and
  // reused by the next lock.
  if (!is_locked_ || !data || data->Scan0 != locked_.data()) return E_INVALIDARG;
  is_locked_ = false;
  return S_OK;
}

ULONG IBitmapImage::AddRef() { return ++references_; }

ULONG IBitmapImage::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// --- IImageDecoder ---

IImageDecoder::~IImageDecoder() {
  // Drops the reference of a decode that was begun but never ended.
  if (sink_) sink_->Release();
}

HRESULT IImageDecoder::GetImageInfo(ImageInfo* info) {
  if (!info) return E_INVALIDARG;
  FillInfo(header_, RawFormatOf(header_.codec), info);
  return S_OK;
}

HRESULT IImageDecoder::GetFrameCount(const GUID* dimension, UINT* count) {
  // Time is the only dimension known. Without a composer, that is for every format but GIF, the
  // count is 1.
  if (!dimension || !count || !IsEqualGUID(*dimension, FrameDimensionTime)) return E_INVALIDARG;
  *count = composer_ ? static_cast<UINT>(gif_.frames.size()) : 1;
  return S_OK;
}

HRESULT IImageDecoder::SelectActiveFrame(const GUID* dimension, UINT index) {
  UINT count = 0;
  // GetFrameCount also checks the dimension, so a null or unknown one is refused here too. On
  // failure the earlier selection stays.
  if (FAILED(GetFrameCount(dimension, &count)) || index >= count) return E_INVALIDARG;
  active_frame_ = index;
  return S_OK;
}

HRESULT IImageDecoder::BeginDecode(IBitmapImage* sink) {
  if (!sink) return E_INVALIDARG;
  // A second sink is refused until EndDecode, since replacing the pointer would lose the reference
  // held on the first.
  if (sink_) return E_FAIL;
  sink->AddRef();
  sink_ = sink;
  return S_OK;
}

HRESULT IImageDecoder::Decode() {
  // A locked bitmap is left alone, so its pixels do not change between LockBits and UnlockBits.
  if (!sink_ || sink_->is_locked_) return E_FAIL;
  imaging::Pixels& target = sink_->pixels_;
  imaging::Pixels frame;
  // The active frame matters only for GIF. Frames decoded in rising order continue on the
  // composer's canvas; going back composes again from the first.
  const bool decoded = composer_
                           ? composer_->Compose(active_frame_, &frame)
                           : imaging::DecodePicture(encoded_, target.width, target.height, &frame);
  // Width and height are passed by value, so they are fixed before Resample writes to the same
  // target.
  return decoded && imaging::Resample(frame, target.width, target.height, &target) ? S_OK : E_FAIL;
}

HRESULT IImageDecoder::EndDecode(HRESULT status) {
  if (!sink_) return E_FAIL;
  // Releasing may delete the bitmap if the caller has already let go of it, so it is not touched
  // afterwards.
  sink_->Release();
  sink_ = nullptr;
  return status;
}

HRESULT IImageDecoder::GetPropertyItemSize(PROPID id, UINT* size) {
  if (!size) return E_INVALIDARG;
  // Frame delays are the only property offered, and only GIF has them.
  if (id != PropertyTagFrameDelay || !composer_) return E_FAIL;
  *size = static_cast<UINT>(sizeof(PropertyItem) + gif_.frames.size() * sizeof(LONG));
  return S_OK;
}

HRESULT IImageDecoder::GetPropertyItem(PROPID id, UINT size, PropertyItem* item) {
  UINT needed = 0;
  if (!item) return E_INVALIDARG;
  const HRESULT known = GetPropertyItemSize(id, &needed);
  if (FAILED(known)) return known;
  // The size must be exactly what GetPropertyItemSize reports, a larger block being refused as
  // well.
  if (size != needed) return E_INVALIDARG;
  // The delays lie directly behind the structure in the caller's block, and the item's value
  // pointer leads there. It therefore holds only as long as that block stays in place.
  BYTE* values = reinterpret_cast<BYTE*>(item) + sizeof(PropertyItem);
  for (size_t i = 0; i < gif_.frames.size(); ++i) {
    const LONG delay = static_cast<LONG>(gif_.frames[i].delay);
    std::memcpy(values + i * sizeof(LONG), &delay, sizeof(LONG));
  }
  *item = {id, static_cast<ULONG>(gif_.frames.size() * sizeof(LONG)), PropertyTagTypeLong, values};
  return S_OK;
}

ULONG IImageDecoder::AddRef() { return ++references_; }

ULONG IImageDecoder::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// --- IImagingFactory ---

IImagingFactory& IImagingFactory::Instance() {
  static IImagingFactory factory;
  return factory;
}

HRESULT IImagingFactory::CreateImageFromBytes(std::vector<BYTE> bytes, IImage** image) {
  imaging::Header header;
  // An image is made from a readable header alone; damage in the pixel data shows up later, when
  // Render fails. Empty input fails here as well, so an image made this way always has encoded
  // bytes.
  if (!imaging::ReadHeader(bytes, &header)) return E_FAIL;
  auto* result = new IImage;
  result->encoded_ = std::move(bytes);
  result->header_ = header;
  *image = result;
  return S_OK;
}

HRESULT IImagingFactory::CreateImageFromFile(LPCWSTR path, IImage** image) {
  if (!image) return E_INVALIDARG;
  *image = nullptr;
  std::vector<BYTE> bytes;
  DWORD error = 0;
  // Keeps the file error, such as a missing file, apart from the E_FAIL of an unreadable picture.
  if (!imaging::ReadDeviceFile(path, &bytes, &error)) return HRESULT_FROM_WIN32(error);
  return CreateImageFromBytes(std::move(bytes), image);
}

HRESULT IImagingFactory::CreateImageFromStream(IStream* stream, IImage** image) {
  if (!stream || !image) return E_INVALIDARG;
  *image = nullptr;
  const std::span<const BYTE> bytes = stream->Bytes();
  // The bytes are copied, so the stream may be released while the image lives on.
  return CreateImageFromBytes(std::vector<BYTE>(bytes.begin(), bytes.end()), image);
}

HRESULT IImagingFactory::CreateImageDecoder(IStream* stream, DWORD, IImageDecoder** decoder) {
  if (!stream || !decoder) return E_INVALIDARG;
  *decoder = nullptr;
  const std::span<const BYTE> bytes = stream->Bytes();
  auto* result = new IImageDecoder;
  result->encoded_.assign(bytes.begin(), bytes.end());
  bool ok = imaging::ReadHeader(result->encoded_, &result->header_);
  if (ok && result->header_.codec == imaging::Codec::Gif) {
    // All frames are parsed up front, because the frame count and the delays must be known before
    // any decoding.
    ok = imaging::ParseGif(result->encoded_, imaging::kMaxGifFrames, &result->gif_);
    // The composer refers to the decoder's own gif_, so both must stay in the same object.
    result->composer_ = std::make_unique<imaging::GifComposer>(result->gif_);
  }
  if (!ok) {
    result->Release();
    return E_FAIL;
  }
  *decoder = result;
  return S_OK;
}

HRESULT IImagingFactory::CreateNewBitmap(UINT width, UINT height, PixelFormatID format,
                                         IBitmapImage** bitmap) {
  if (!bitmap) return E_INVALIDARG;
  *bitmap = nullptr;
  if (!imaging::SizeAllowed(width, height) || !BytesPerPixel(format)) return E_INVALIDARG;
  auto* result = new IBitmapImage;
  result->pixels_.width = width;
  result->pixels_.height = height;
  // Formats with alpha start fully see-through, the others as opaque black.
  result->pixels_.argb.assign(size_t{width} * height, format & PixelFormatAlpha ? 0 : 0xFF000000u);
  *bitmap = result;
  return S_OK;
}

HRESULT IImagingFactory::CreateBitmapFromImage(IImage* image, UINT width, UINT height,
                                               PixelFormatID format, InterpolationHint,
                                               IBitmapImage** bitmap) {
  if (!image || !bitmap) return E_INVALIDARG;
  *bitmap = nullptr;
  if (!imaging::SizeAllowed(width, height) || !BytesPerPixel(format)) return E_INVALIDARG;
  auto* result = new IBitmapImage;
  // The format is checked above but not stored: the pixels stay 32-bit, and LockBits converts to
  // whichever format its caller names.
  if (!image->Render(width, height, &result->pixels_)) {
    result->Release();
    return E_FAIL;
  }
  *bitmap = result;
  return S_OK;
}
