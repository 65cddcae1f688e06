// The imaging service: a factory that makes images from files and streams, decoders with frames
// and properties, and bitmaps with locked bits. PNG, JPEG, GIF and BMP. Our own declarations.
//
// Objects are made by the factory and counted: each starts with one reference, AddRef adds one,
// Release drops one and frees the object at zero. The factory itself lives as long as the process.
// Different objects may be used from different threads at the same time.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/base/types.h"
#include "platform/imaging/codecs.h"
#include "platform/imaging/com.h"

typedef DWORD PixelFormatID;

constexpr PixelFormatID PixelFormatAlpha = 0x00040000;  // flag: the format has an alpha channel
constexpr PixelFormatID PixelFormat16bppRGB555 = 0x00021005;
constexpr PixelFormatID PixelFormat16bppRGB565 = 0x00021006;
constexpr PixelFormatID PixelFormat24bppRGB = 0x00021808;   // bytes B, G, R
constexpr PixelFormatID PixelFormat32bppARGB = 0x0026200A;  // bytes B, G, R, A; not premultiplied

extern const CLSID CLSID_ImagingFactory;
extern const IID IID_IImagingFactory;

// Raw data formats (ImageInfo::RawDataFormat).
extern const GUID ImageFormatMemoryBMP;  // pictures made in memory (thumbnails)
extern const GUID ImageFormatBMP;
extern const GUID ImageFormatJPEG;
extern const GUID ImageFormatGIF;
extern const GUID ImageFormatPNG;

// Frame dimensions: the frames of an animation follow each other in time.
extern const GUID FrameDimensionTime;

struct ImageInfo {
  GUID RawDataFormat;
  PixelFormatID PixelFormat;  // what the pixels decode to: 32bppARGB when the picture can be
                              // see-through, else 24bppRGB
  UINT Width;
  UINT Height;
};

// LockBits flags.
#define ImageLockModeRead 0x0001u

struct BitmapData {
  UINT Width;
  UINT Height;
  LONG Stride;  // bytes from one row to the next; rows top down, padded to 4 bytes
  PixelFormatID PixelFormat;
  LPVOID Scan0;
  UINT_PTR Reserved;
};

// Interpolation hints for scaled bitmaps. Every hint gets the same filter: area average where the
// picture shrinks, bilinear where it grows.
typedef UINT InterpolationHint;
constexpr InterpolationHint InterpolationHintDefault = 0;
constexpr InterpolationHint InterpolationHintSmooth = 3;

// CreateImageDecoder flags: accepted; there is one decoder for each format.
constexpr DWORD DecoderInitFlagBuiltInFirst = 0x2;

// Property items.
typedef DWORD PROPID;
constexpr PROPID PropertyTagFrameDelay = 0x5100;  // one LONG a frame, hundredths of a second
constexpr WORD PropertyTagTypeLong = 4;

struct PropertyItem {
  PROPID id;
  ULONG length;  // bytes of value
  WORD type;
  LPVOID value;  // in the same block, after the item
};

// A picture from a file, a stream or a thumbnail: it is decoded each time it is drawn or made into
// a bitmap, at the size asked for.
class IImage {
 public:
  HRESULT GetImageInfo(ImageInfo* info);
  // An image of exactly width x height (the picture stretched to it).
  HRESULT GetThumbnail(UINT width, UINT height, IImage** thumbnail);
  // Draws the picture scaled to `destination` over what the DC holds (see-through pixels blend).
  HRESULT Draw(HDC dc, const RECT* destination);
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IImagingFactory;
  IImage() = default;
  ~IImage() = default;
  // The picture at exactly width x height.
  bool Render(uint32_t width, uint32_t height, imaging::Pixels* out) const;

  std::vector<BYTE> encoded_;  // the file's bytes; empty for a thumbnail
  imaging::Pixels decoded_;    // a thumbnail's pixels
  imaging::Header header_{};
  std::atomic<ULONG> references_{1};
};

// Pixels in memory, stored as 32-bit ARGB whatever format they were made with; LockBits converts.
class IBitmapImage {
 public:
  // Read access to `rect` (null: the whole bitmap) in 32bppARGB, 24bppRGB, 16bppRGB565 or
  // 16bppRGB555. One lock at a time.
  HRESULT LockBits(const RECT* rect, UINT flags, PixelFormatID format, BitmapData* data);
  HRESULT UnlockBits(const BitmapData* data);
  HRESULT Draw(HDC dc, const RECT* destination);
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IImagingFactory;
  friend class IImageDecoder;
  IBitmapImage() = default;
  ~IBitmapImage() = default;

  imaging::Pixels pixels_;
  std::vector<BYTE> locked_;
  bool is_locked_ = false;
  std::atomic<ULONG> references_{1};
};

// Decodes the frames of a picture, one at a time, into a bitmap (the sink).
class IImageDecoder {
 public:
  HRESULT GetImageInfo(ImageInfo* info);
  // Frames in time: a GIF's frames; one for other pictures.
  HRESULT GetFrameCount(const GUID* dimension, UINT* count);
  HRESULT SelectActiveFrame(const GUID* dimension, UINT index);
  // The active frame as a viewer shows it (earlier frames and their disposal applied), scaled to
  // the sink's size, replaces the sink's pixels.
  HRESULT BeginDecode(IBitmapImage* sink);
  HRESULT Decode();
  HRESULT EndDecode(HRESULT status);
  // The size of the whole item (PropertyItem and its value), then the item into a block of it.
  HRESULT GetPropertyItemSize(PROPID id, UINT* size);
  HRESULT GetPropertyItem(PROPID id, UINT size, PropertyItem* item);
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IImagingFactory;
  IImageDecoder() = default;
  ~IImageDecoder();

  std::vector<BYTE> encoded_;
  imaging::Header header_{};
  imaging::GifFile gif_;  // a GIF's frames
  std::unique_ptr<imaging::GifComposer> composer_;
  UINT active_frame_ = 0;
  IBitmapImage* sink_ = nullptr;
  std::atomic<ULONG> references_{1};
};

class IImagingFactory {
 public:
  // A file by its device path.
  HRESULT CreateImageFromFile(LPCWSTR path, IImage** image);
  // The stream's contents are copied; the stream may be released at once.
  HRESULT CreateImageFromStream(IStream* stream, IImage** image);
  HRESULT CreateImageDecoder(IStream* stream, DWORD flags, IImageDecoder** decoder);
  // Pixels all 0 (transparent black; opaque black for a format without alpha).
  HRESULT CreateNewBitmap(UINT width, UINT height, PixelFormatID format, IBitmapImage** bitmap);
  // The image decoded and scaled to width x height.
  HRESULT CreateBitmapFromImage(IImage* image, UINT width, UINT height, PixelFormatID format,
                                InterpolationHint hint, IBitmapImage** bitmap);

  static IImagingFactory& Instance();

 private:
  IImagingFactory() = default;
  HRESULT CreateImageFromBytes(std::vector<BYTE> bytes, IImage** image);
};
