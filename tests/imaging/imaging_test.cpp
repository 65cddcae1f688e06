/*
 * Checks the imaging COM interfaces by decoding pictures built in memory and comparing exact or
 * nearly exact pixels. The usual path is bytes to stream to image to bitmap to locked 0xAARRGGBB
 * words, which DecodeAll walks in one call, giving an empty vector on failure. Animation tests use
 * a decoder instead, where a frame is selected and then decoded into a sink bitmap between
 * BeginDecode and EndDecode. Factory initialises COM on whichever thread calls it, so the helpers
 * also work on worker threads. The file tests point VARNEL_DEVICE at a temporary folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/platform.h"
#include "tests/imaging/encoders.h"

using fixtures::Bytes;

namespace {

// Lets unique_ptr hold one COM reference. unique_ptr does not call its deleter on null, so a
// failed creation can be wrapped as it is.
struct Releaser {
  template <typename T>
  void operator()(T* object) const {
    object->Release();
  }
};
template <typename T>
using Ref = std::unique_ptr<T, Releaser>;

IImagingFactory* Factory() {
  // COM is initialised per thread and repeating it is harmless, so this runs on each call instead
  // of relying on a set-up step.
  CoInitializeEx(nullptr, 0);
  void* factory = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IImagingFactory, &factory),
            S_OK);
  return static_cast<IImagingFactory*>(factory);
}

Ref<IStream> StreamOf(const Bytes& bytes) {
  // Passing TRUE below hands the block to the stream, which frees it on its last release; nothing
  // here frees it.
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, static_cast<UINT>(bytes.size()));
  if (!bytes.empty()) std::memcpy(LocalLock(block), bytes.data(), bytes.size());
  LocalUnlock(block);
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
  return Ref<IStream>(stream);
}

Ref<IImage> ImageOf(const Bytes& bytes, HRESULT* result = nullptr) {
  IImage* image = nullptr;
  // The temporary stream reference ends with this statement, so the image has to keep whatever it
  // still needs for decoding later.
  const HRESULT hr = Factory()->CreateImageFromStream(StreamOf(bytes).get(), &image);
  if (result) *result = hr;
  return Ref<IImage>(image);
}

ImageInfo InfoOf(IImage* image) {
  ImageInfo info{};
  EXPECT_EQ(image->GetImageInfo(&info), S_OK);
  return info;
}

// The locked pixels of a bitmap as 0xAARRGGBB words.
std::vector<uint32_t> ArgbOf(IBitmapImage* bitmap, const RECT* rect = nullptr) {
  // LockBits converts to ARGB whatever the bitmap stores, and a null rectangle means the whole
  // picture. `data` starts zeroed, so after a failed lock the loops have no rows to read.
  BitmapData data{};
  EXPECT_EQ(bitmap->LockBits(rect, ImageLockModeRead, PixelFormat32bppARGB, &data), S_OK);
  std::vector<uint32_t> pixels;
  for (UINT y = 0; y < data.Height; ++y) {
    // Rows are reached through Stride because they may be padded beyond Width * 4.
    const BYTE* row = static_cast<const BYTE*>(data.Scan0) + y * data.Stride;
    for (UINT x = 0; x < data.Width; ++x) {
      const BYTE* p = row + 4 * x;
      // The bytes lie in memory as B, G, R, A: 00 FF 00 80 becomes 0x8000FF00, green at half
      // opacity.
      pixels.push_back(uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }
  }
  EXPECT_EQ(bitmap->UnlockBits(&data), S_OK);
  return pixels;
}

// Decodes and scales to the size asked for, in ARGB. On failure the Ref is null and the reason
// goes to `result`.
Ref<IBitmapImage> BitmapOf(IImage* image, UINT width, UINT height, HRESULT* result = nullptr) {
  IBitmapImage* bitmap = nullptr;
  const HRESULT hr = Factory()->CreateBitmapFromImage(image, width, height, PixelFormat32bppARGB,
                                                      InterpolationHintDefault, &bitmap);
  if (result) *result = hr;
  return Ref<IBitmapImage>(bitmap);
}

// The whole picture at its own size, or nothing when it does not decode.
std::vector<uint32_t> DecodeAll(const Bytes& bytes) {
  Ref<IImage> image = ImageOf(bytes);
  if (!image) return {};
  const ImageInfo info = InfoOf(image.get());
  Ref<IBitmapImage> bitmap = BitmapOf(image.get(), info.Width, info.Height);
  return bitmap ? ArgbOf(bitmap.get()) : std::vector<uint32_t>{};
}

// Compares byte by byte, alpha included. As whole words, a difference of 1 in red would count as
// 65536; here 0xFFC81E28 and 0xFFCC1E28 differ by 4 and pass with a tolerance of 4.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  }
  return true;
}

Bytes PngWithAlpha() {
  // 2 x 2: opaque red, half-transparent green, fully transparent blue, opaque white.
  return fixtures::Png(2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255},
                       true);
}

// Three 4 x 4 frames: all red; a green 2 x 2 patch at (1, 1) with a transparent corner, cleared
// afterwards (disposal 2); a blue pixel at (0, 0).
Bytes ThreeFrameGif() {
  // A frame is given as left, top, width, height, indices, disposal, delay, transparent index.
  // Indices 1, 2 and 3 are red, green and blue; in the second frame index 0 is the transparent
  // one, which makes its last pixel, (2, 2) on the screen, see-through.
  return fixtures::Gif(4, 4,
                       {
                           {0, 0, 4, 4, std::vector<uint8_t>(16, 1), 1, 10, -1},
                           {1, 1, 2, 2, {2, 2, 2, 0}, 2, 20, 0},
                           {0, 0, 1, 1, {3}, 1, 30, -1},
                       });
}

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

}  // namespace

TEST(ImagingFactory, NeedsComOnTheThreadAndKnowsOnlyItsClass) {
  // A new thread is needed because COM initialisation belongs to a thread, and other tests may
  // already have initialised the main one through Factory.
  std::thread([] {
    // Starts as a non-null value, so the null check below proves that the failed call cleared it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IImagingFactory, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    // A repeated initialisation reports S_FALSE but still counts, hence the two CoUninitialize
    // calls at the end.
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_FALSE);
    // A valid GUID that names no creatable class.
    EXPECT_EQ(CoCreateInstance(FrameDimensionTime, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IImagingFactory, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IImagingFactory, &object),
              S_OK);
    // Creation hands out the one shared instance, not a new object.
    EXPECT_EQ(object, &IImagingFactory::Instance());
    CoUninitialize();
    CoUninitialize();
  }).join();
}

TEST(ImagingStream, SizeIsTheBlockSize) {
  Ref<IStream> stream = StreamOf(Bytes(1234, 7));
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  // An odd size such as 1234 shows that the stream reports exactly what was asked for, not a
  // rounded-up allocation.
  EXPECT_EQ(stat.cbSize.QuadPart, 1234u);
  HGLOBAL block = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(stream.get(), &block), S_OK);
  // Index 1233 is the last byte, so the block behind the stream holds the content up to its end.
  EXPECT_EQ(static_cast<BYTE*>(LocalLock(block))[1233], 7);
}

TEST(ImagingPng, AlphaChannelDecodesWithItsAlpha) {
  Ref<IImage> image = ImageOf(PngWithAlpha());
  ASSERT_TRUE(image);
  const ImageInfo info = InfoOf(image.get());
  EXPECT_TRUE(IsEqualGUID(info.RawDataFormat, ImageFormatPNG));
  EXPECT_EQ(info.PixelFormat, PixelFormat32bppARGB);
  EXPECT_TRUE(info.PixelFormat & PixelFormatAlpha);
  EXPECT_EQ(info.Width, 2u);
  EXPECT_EQ(info.Height, 2u);
  Ref<IBitmapImage> bitmap = BitmapOf(image.get(), 2, 2);
  ASSERT_TRUE(bitmap);
  // Colours are not premultiplied: green keeps FF at alpha 80, and blue keeps its colour even at
  // alpha 0.
  EXPECT_EQ(ArgbOf(bitmap.get()),
            (std::vector<uint32_t>{kRed, 0x8000FF00, 0x000000FF, 0xFFFFFFFF}));
}

TEST(ImagingPng, PixelFormatTellsWhetherThePictureCanBeSeeThrough) {
  // Four pixels with all four bytes 200. The alpha of 200 is dropped by with_alpha = false, so the
  // file has no alpha channel to report.
  const std::vector<uint8_t> rgba(16, 200);
  struct Case {
    const char* name;
    Bytes png;
    PixelFormatID format;
  } cases[] = {
      {"rgb", fixtures::Png(2, 2, rgba, false), PixelFormat24bppRGB},
      {"palette, opaque", fixtures::PalettePng(2, 1, {0, 1}, {255, 0, 0, 255, 0, 0, 255, 255}),
       PixelFormat24bppRGB},
      {"palette with tRNS", fixtures::PalettePng(2, 1, {0, 1}, {255, 0, 0, 255, 0, 0, 255, 0}),
       PixelFormat32bppARGB},
  };
  for (const Case& c : cases) {
    Ref<IImage> image = ImageOf(c.png);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(InfoOf(image.get()).PixelFormat, c.format) << c.name;
  }
  // The second palette entry has alpha 0 and must come out as see-through blue, not as black.
  EXPECT_EQ(DecodeAll(cases[2].png), (std::vector<uint32_t>{kRed, 0x000000FF}));
}

TEST(ImagingJpeg, DecodesAndScalesWhileDecoding) {
  const Bytes jpeg = fixtures::Jpeg(64, 48, 200, 30, 40);
  Ref<IImage> image = ImageOf(jpeg);
  ASSERT_TRUE(image);
  const ImageInfo info = InfoOf(image.get());
  EXPECT_TRUE(IsEqualGUID(info.RawDataFormat, ImageFormatJPEG));
  EXPECT_EQ(info.PixelFormat, PixelFormat24bppRGB);
  EXPECT_EQ(info.Width, 64u);
  EXPECT_EQ(info.Height, 48u);
  // The picture's own size, an exact quarter, a shrink that changes the proportions, and an
  // enlargement.
  for (auto [w, h] : {std::pair{64u, 48u}, {16u, 12u}, {5u, 9u}, {130u, 100u}}) {
    Ref<IBitmapImage> bitmap = BitmapOf(image.get(), w, h);
    ASSERT_TRUE(bitmap);
    const std::vector<uint32_t> pixels = ArgbOf(bitmap.get());
    ASSERT_EQ(pixels.size(), size_t{w} * h);
    // 200, 30, 40 is C8 1E 28 in hex. JPEG is lossy, so a deviation of 4 per channel is allowed.
    // ASSERT stops at the first bad pixel instead of reporting thousands.
    for (uint32_t p : pixels) ASSERT_TRUE(Near(p, 0xFFC81E28, 4)) << std::hex << p;
  }
}

TEST(ImagingGif, FramesAreComposedWithTheirDisposalAndDelays) {
  IImageDecoder* raw = nullptr;
  ASSERT_EQ(Factory()->CreateImageDecoder(StreamOf(ThreeFrameGif()).get(),
                                          DecoderInitFlagBuiltInFirst, &raw),
            S_OK);
  Ref<IImageDecoder> decoder(raw);
  ImageInfo info{};
  ASSERT_EQ(decoder->GetImageInfo(&info), S_OK);
  EXPECT_TRUE(IsEqualGUID(info.RawDataFormat, ImageFormatGIF));
  EXPECT_EQ(info.Width, 4u);
  UINT count = 0;
  ASSERT_EQ(decoder->GetFrameCount(&FrameDimensionTime, &count), S_OK);
  ASSERT_EQ(count, 3u);

  UINT size = 0;
  ASSERT_EQ(decoder->GetPropertyItemSize(PropertyTagFrameDelay, &size), S_OK);
  // The item has a variable size. 64-bit words give the buffer suitable alignment for
  // PropertyItem, and the size is rounded up to whole words: 28 bytes would take (28 + 7) / 8 = 4
  // words.
  std::vector<uint64_t> block((size + 7) / 8);
  auto* item = reinterpret_cast<PropertyItem*>(block.data());
  ASSERT_EQ(decoder->GetPropertyItem(PropertyTagFrameDelay, size, item), S_OK);
  // Three frames with one 4-byte LONG each.
  ASSERT_EQ(item->length, 12u);
  EXPECT_EQ(item->type, PropertyTagTypeLong);
  const LONG* delays = static_cast<const LONG*>(item->value);
  EXPECT_EQ((std::vector<LONG>{delays[0], delays[1], delays[2]}), (std::vector<LONG>{10, 20, 30}));

  IBitmapImage* sink_raw = nullptr;
  ASSERT_EQ(Factory()->CreateNewBitmap(4, 4, info.PixelFormat, &sink_raw), S_OK);
  Ref<IBitmapImage> sink(sink_raw);
  // Runs one full decoding cycle into the same sink. Because the sink keeps its earlier content
  // and all 16 pixels are compared, a frame that painted only its own patch would be caught.
  auto frame = [&](UINT index) {
    EXPECT_EQ(decoder->SelectActiveFrame(&FrameDimensionTime, index), S_OK);
    EXPECT_EQ(decoder->BeginDecode(sink.get()), S_OK);
    EXPECT_EQ(decoder->Decode(), S_OK);
    EXPECT_EQ(decoder->EndDecode(S_OK), S_OK);
    return ArgbOf(sink.get());
  };
  std::vector<uint32_t> expected(16, kRed);
  EXPECT_EQ(frame(0), expected);
  // Pixels are numbered y * 4 + x, so the patch at (1, 1) covers 5, 6, 9 and 10.
  expected[5] = expected[6] = expected[9] = kGreen;  // (2, 2) is transparent: red shows through
  EXPECT_EQ(frame(1), expected);
  // The cleared area becomes transparent zero; the red of frame 0 does not come back.
  expected[5] = expected[6] = expected[9] = expected[10] = 0;  // disposal 2 cleared the patch
  expected[0] = kBlue;
  EXPECT_EQ(frame(2), expected);
  expected = std::vector<uint32_t>(16, kRed);
  EXPECT_EQ(frame(0), expected);  // going back starts again
  // Three frames have indices 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(decoder->SelectActiveFrame(&FrameDimensionTime, 3), E_INVALIDARG);
}

TEST(ImagingGif, FramesReachingPastTheScreenAreClipped) {
  IImageDecoder* raw = nullptr;
  // On a 4 x 4 screen the second frame starts at x = 200 and lies wholly outside, while the third
  // starts at (3, 3) and has one pixel of its four inside.
  const Bytes gif = fixtures::Gif(4, 4,
                                  {{0, 0, 4, 4, std::vector<uint8_t>(16, 1), 1, 10, -1},
                                   {200, 0, 2, 2, {2, 2, 2, 2}, 1, 10, -1},
                                   {3, 3, 2, 2, {3, 3, 3, 3}, 1, 10, -1}});
  ASSERT_EQ(Factory()->CreateImageDecoder(StreamOf(gif).get(), 0, &raw), S_OK);
  Ref<IImageDecoder> decoder(raw);
  IBitmapImage* sink = nullptr;
  ASSERT_EQ(Factory()->CreateNewBitmap(4, 4, PixelFormat24bppRGB, &sink), S_OK);
  Ref<IBitmapImage> bitmap(sink);
  std::vector<uint32_t> expected(16, kRed);
  // Frame 0 is not selected first, so its red must be composed beneath frame 1 by the decoder
  // itself.
  for (UINT index : {1u, 2u}) {
    ASSERT_EQ(decoder->SelectActiveFrame(&FrameDimensionTime, index), S_OK);
    ASSERT_EQ(decoder->BeginDecode(sink), S_OK);
    EXPECT_EQ(decoder->Decode(), S_OK);
    decoder->EndDecode(S_OK);
    // The one visible pixel of the last frame is (3, 3), which is 3 * 4 + 3 = 15.
    if (index == 2) expected[15] = kBlue;
    EXPECT_EQ(ArgbOf(sink), expected) << index;
  }
}

TEST(ImagingGif, AnImageIsTheFirstFrameAndHasNoDelays) {
  Ref<IImage> image = ImageOf(ThreeFrameGif());
  ASSERT_TRUE(image);
  EXPECT_EQ(InfoOf(image.get()).PixelFormat, PixelFormat24bppRGB);  // frame 0 covers, no key
  // With no frame selected the image shows frame 0 alone; the green and blue of later frames must
  // not appear.
  EXPECT_EQ(DecodeAll(ThreeFrameGif()), std::vector<uint32_t>(16, kRed));

  IImageDecoder* raw = nullptr;
  ASSERT_EQ(Factory()->CreateImageDecoder(StreamOf(PngWithAlpha()).get(), 0, &raw), S_OK);
  Ref<IImageDecoder> decoder(raw);
  UINT count = 0, size = 0;
  // A still picture answers to the time dimension with a single frame, but asking for its delays
  // is an error and not an empty list.
  EXPECT_EQ(decoder->GetFrameCount(&FrameDimensionTime, &count), S_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(decoder->GetPropertyItemSize(PropertyTagFrameDelay, &size), E_FAIL);
}

TEST(ImagingBmp, DepthsAndRowOrders) {
  const uint32_t kWhite = 0xFFFFFFFF;
  // Bytes are given as the file stores them, so a bottom-up case lists its bottom row first. In
  // the 16-bit case 00 7C reads as 0x7C00, the five red bits, and 1F 00 as the five blue ones. In
  // the 1-bit case 0x40 is binary 01, black then white, and 0x80 is 10, white then black. Rows are
  // padded to 4 bytes.
  struct Case {
    const char* name;
    Bytes bmp;
    std::vector<uint32_t> expected;  // 2 x 2, top row first
  } cases[] = {
      // 24-bit bottom-up: rows of 6 bytes padded to 8, bottom row first.
      {"24-bit",
       fixtures::Bmp(2, 2, 24, 0, {}, {0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}),
       {kBlue, kGreen, kRed, kWhite}},
      {"24-bit top-down",
       fixtures::Bmp(2, -2, 24, 0, {},
                     {0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}),
       {kRed, kWhite, kBlue, kGreen}},
      {"8-bit palette",
       fixtures::Bmp(2, 2, 8, 0, {0xFF0000, 0x00FF00, 0x0000FF}, {0, 1, 0, 0, 2, 2, 0, 0}),
       {kBlue, kBlue, kRed, kGreen}},
      {"1-bit palette",
       fixtures::Bmp(2, 2, 1, 0, {0x000000, 0xFFFFFF}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}),
       {kWhite, 0xFF000000, 0xFF000000, kWhite}},
      {"16-bit 555",
       fixtures::Bmp(2, 2, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00, 0xE0, 0x03, 0xFF, 0x7F}),
       {kGreen, kWhite, kRed, kBlue}},
      {"16-bit 565 fields",
       fixtures::Bmp(2, 2, 16, 3, {0xF800, 0x07E0, 0x001F},
                     {0x00, 0xF8, 0x1F, 0x00, 0xE0, 0x07, 0xFF, 0xFF}),
       {kGreen, kWhite, kRed, kBlue}},
      {"32-bit, fourth byte ignored",
       fixtures::Bmp(2, 2, 32, 0, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 9, 255, 255, 255, 0}),
       {kBlue, kWhite, kRed, kGreen}},
  };
  for (const Case& c : cases) {
    Ref<IImage> image = ImageOf(c.bmp);
    ASSERT_TRUE(image) << c.name;
    const ImageInfo info = InfoOf(image.get());
    EXPECT_TRUE(IsEqualGUID(info.RawDataFormat, ImageFormatBMP)) << c.name;
    // The reported format is the same for all depths, as none of these files carries usable alpha.
    EXPECT_EQ(info.PixelFormat, PixelFormat24bppRGB) << c.name;
    EXPECT_EQ(DecodeAll(c.bmp), c.expected) << c.name;
  }
}

TEST(ImagingBitmap, LockBitsConvertsAndChecksItsRectangle) {
  Ref<IImage> image = ImageOf(PngWithAlpha());
  Ref<IBitmapImage> bitmap = BitmapOf(image.get(), 2, 2);
  ASSERT_TRUE(bitmap);
  // Right and bottom are exclusive, so this is the second row alone: transparent blue, then white.
  const RECT bottom = {0, 1, 2, 2};
  BitmapData data{};
  ASSERT_EQ(bitmap->LockBits(&bottom, ImageLockModeRead, PixelFormat16bppRGB565, &data), S_OK);
  EXPECT_EQ(data.Width, 2u);
  EXPECT_EQ(data.Height, 1u);
  // Two pixels of 2 bytes fill 4 bytes, already a multiple of 4.
  EXPECT_EQ(data.Stride, 4);
  uint16_t pixels[2];
  std::memcpy(pixels, data.Scan0, 4);
  EXPECT_EQ(pixels[0], 0x001F);  // the transparent blue keeps its colour
  EXPECT_EQ(pixels[1], 0xFFFF);
  // One lock at a time: a second is refused while the first is held, and the first can still be
  // released afterwards.
  EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), E_FAIL);
  ASSERT_EQ(bitmap->UnlockBits(&data), S_OK);

  ASSERT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat24bppRGB, &data), S_OK);
  // Two pixels of 3 bytes make 6, padded to 8.
  EXPECT_EQ(data.Stride, 8);
  // Top row as B, G, R: red, then green at full strength, then two bytes of padding. Converting to
  // a format without alpha drops the alpha and does not blend with it.
  EXPECT_EQ(std::memcmp(data.Scan0, "\x00\x00\xFF\x00\xFF\x00\x00\x00", 8), 0);
  ASSERT_EQ(bitmap->UnlockBits(&data), S_OK);

  // In turn: one column too wide, a negative left edge, an empty width, and a bottom far outside
  // that would strain careless arithmetic.
  const RECT bad[] = {{0, 0, 3, 2}, {-1, 0, 1, 1}, {1, 1, 1, 2}, {0, 0, 2, 0x7FFFFFFF}};
  for (const RECT& r : bad) {
    EXPECT_EQ(bitmap->LockBits(&r, ImageLockModeRead, PixelFormat32bppARGB, &data), E_INVALIDARG);
  }
  // No lock is held here, so the refusal comes from the arguments; a held lock would give E_FAIL.
  EXPECT_EQ(bitmap->LockBits(nullptr, 2, PixelFormat32bppARGB, &data), E_INVALIDARG);
  EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, 0x30803, &data), E_INVALIDARG);
}

TEST(ImagingBitmap, ScalingAveragesWithAlphaAndKeepsAnEqualSizeExact) {
  // 2 x 1: opaque red beside transparent black. Shrunk to 1 x 1 it stays red, half covered.
  Ref<IImage> image = ImageOf(fixtures::Png(2, 1, {255, 0, 0, 255, 0, 0, 0, 0}, true));
  // Alpha averages to (255 + 0) / 2 = 127.5, rounded to 0x80. Colours are weighted by alpha, so
  // the transparent black adds nothing and red stays FF; a plain average would have darkened it to
  // about half.
  EXPECT_EQ(ArgbOf(BitmapOf(image.get(), 1, 1).get()), (std::vector<uint32_t>{0x80FF0000}));
  // Grown to 4 x 1: red, then blending in alpha only.
  const std::vector<uint32_t> grown = ArgbOf(BitmapOf(image.get(), 4, 1).get());
  EXPECT_EQ(grown[0], kRed);
  // Only the colour is compared, since the exact alpha of a blended pixel depends on the filter.
  EXPECT_EQ(grown[1] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(grown[3], 0u);

  HRESULT result = S_OK;
  EXPECT_FALSE(BitmapOf(image.get(), 0, 1, &result));
  EXPECT_EQ(result, E_INVALIDARG);
  // One past the longest side allowed. With just 8193 pixels in all, it is the side and not the
  // area that is refused.
  EXPECT_FALSE(BitmapOf(image.get(), 8193, 1, &result));
  EXPECT_FALSE(BitmapOf(image.get(), 8192, 8192, &result));  // beyond the pixel budget
  EXPECT_EQ(result, E_INVALIDARG);
}

TEST(ImagingImage, DecodesOnSeveralThreadsAtOnce) {
  const Bytes pictures[] = {fixtures::Jpeg(96, 64, 10, 20, 30), PngWithAlpha(), ThreeFrameGif()};
  std::vector<std::vector<uint32_t>> expected;
  // The reference results are made on this thread before the others start, so they are plain
  // read-only data afterwards.
  for (const Bytes& picture : pictures) expected.push_back(DecodeAll(picture));
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 10; ++round) {
        for (size_t i = 0; i < std::size(pictures); ++i) {
          // Four threads times ten rounds times three pictures gives 120 decodes. DecodeAll goes
          // through Factory, which initialises COM on the worker as well.
          if (DecodeAll(pictures[i]) != expected[i]) ++mismatches;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
}

TEST(ImagingImage, ThumbnailHasExactlyTheSizeAskedFor) {
  Ref<IImage> image = ImageOf(fixtures::Jpeg(40, 30, 10, 200, 10));
  IImage* raw = nullptr;
  // 40 x 30 is 4:3 and 8 x 3 is not, so the proportions must give way to the requested size.
  ASSERT_EQ(image->GetThumbnail(8, 3, &raw), S_OK);
  Ref<IImage> thumbnail(raw);
  const ImageInfo info = InfoOf(thumbnail.get());
  EXPECT_EQ(info.Width, 8u);
  EXPECT_EQ(info.Height, 3u);
  // A thumbnail is a picture in memory and no longer counts as a JPEG.
  EXPECT_TRUE(IsEqualGUID(info.RawDataFormat, ImageFormatMemoryBMP));
  const std::vector<uint32_t> pixels = ArgbOf(BitmapOf(thumbnail.get(), 8, 3).get());
  ASSERT_EQ(pixels.size(), 24u);
  // 10, 200, 10 is 0A C8 0A, with room for JPEG loss.
  EXPECT_TRUE(Near(pixels[0], 0xFF0AC80A, 4)) << std::hex << pixels[0];
  EXPECT_EQ(image->GetThumbnail(0, 3, &raw), E_INVALIDARG);
}

TEST(ImagingImage, DrawBlendsOverADibSection) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bmi{};
  // Four pixels of 3 bytes make 12, a multiple of 4, so the rows need no padding. The positive
  // height puts the bottom row first in memory.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};  // bottom-up
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(dib);
  HGDIOBJ old = SelectObject(dc, dib);
  std::memset(bits, 0, 24);  // black: two rows of 4 x 3 bytes
  Ref<IImage> image = ImageOf(PngWithAlpha());
  // Columns 2 and 3 at the picture's own size, so no scaling blurs the expected bytes.
  const RECT right_half = {2, 0, 4, 2};
  ASSERT_EQ(image->Draw(dc, &right_half), S_OK);
  const BYTE* top = static_cast<const BYTE*>(bits) + 12;  // the top row is stored second
  const BYTE* bottom = static_cast<const BYTE*>(bits);
  // The six leading zeros are the two left pixels, which must stay untouched. Green at alpha 128
  // over black gives 255 * 128 / 255 = 128, or 0x80.
  EXPECT_EQ(std::memcmp(top, "\0\0\0\0\0\0\x00\x00\xFF\x00\x80\x00", 12), 0);  // red, green at half
  EXPECT_EQ(std::memcmp(bottom, "\0\0\0\0\0\0\x00\x00\x00\xFF\xFF\xFF", 12), 0);  // blue invisible

  // A bitmap draws the same way, scaled: its 2 x 2 pixels into the 1 x 2 left column.
  Ref<IBitmapImage> bitmap = BitmapOf(image.get(), 2, 2);
  const RECT left_column = {0, 0, 1, 2};
  ASSERT_EQ(bitmap->Draw(dc, &left_column), S_OK);
  // Red at full and green at half opacity share one pixel: red is 255 / 2, about 0x80, and green
  // 128 / 2 = 0x40. The bytes are reassembled as 0xRRGGBB.
  EXPECT_TRUE(
      Near(uint32_t{top[0]} | top[1] << 8 | top[2] << 16, 0x804000, 2));  // red and half-seen green
  // White covers half of the pixel over black and the transparent blue adds nothing, so each
  // channel is about 0x80.
  EXPECT_TRUE(Near(uint32_t{bottom[0]} | bottom[1] << 8 | bottom[2] << 16, 0x808080,
                   2));  // white and unseen blue
  // A bitmap must be deselected before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
}

// Gives a test a device folder of its own, with one picture inside "root", where device paths
// begin, and the same picture next to it in "outside".
class ImagingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders.
    folder_ = std::filesystem::temp_directory_path() / ("imaging_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_ / "root" / "Program Files" / "Varnel" / "gfx");
    std::filesystem::create_directories(folder_ / "outside");
    const Bytes png = PngWithAlpha();
    // Both files are valid pictures, so a path that escaped from root would load successfully and
    // the test would notice.
    for (auto path : {folder_ / "root" / "Program Files" / "Varnel" / "gfx" / "TopBar.PNG",
                      folder_ / "outside" / "secret.png"}) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), png.size());
    }
    setenv("VARNEL_DEVICE", folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VARNEL_DEVICE");
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(ImagingFile, DevicePathsIgnoreCaseAndStayInsideRoot) {
  IImage* image = nullptr;
  // The case differs from the disk in every folder and in the file name.
  ASSERT_EQ(Factory()->CreateImageFromFile(u"\\program files\\VARNEL\\gfx\\topbar.png", &image),
            S_OK);
  EXPECT_EQ(InfoOf(image).Width, 2u);
  image->Release();
  EXPECT_EQ(Factory()->CreateImageFromFile(u"\\Program Files\\Varnel\\gfx\\none.png", &image),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // `image` still held the released pointer before the failed call, so null here proves that the
  // call wrote to it.
  EXPECT_EQ(image, nullptr);
  // The two steps up lead from Program Files to root and then out of it, to a file that exists.
  // The answer must therefore be access denied and not file not found.
  EXPECT_EQ(Factory()->CreateImageFromFile(u"\\Program Files\\..\\..\\outside\\secret.png", &image),
            HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(image, nullptr);
}

namespace {

// PNG stores numbers high byte first: 100000 is 0x000186A0 and becomes 00 01 86 A0. The four bytes
// from `at` must already exist.
void PutBigEndian32(Bytes* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A PNG whose header claims width x height, with a valid checksum so that only the size is wrong.
Bytes PngClaiming(uint32_t width, uint32_t height) {
  Bytes png = fixtures::Png(2, 2, std::vector<uint8_t>(16, 255), true);
  // After the 8-byte signature come a 4-byte length and the 4-byte type at offset 12, then the
  // width at 16 and the height at 20. The checksum at 29 covers the type and 13 bytes of data, 17
  // bytes from offset 12, and so must be computed last.
  PutBigEndian32(&png, 16, width);
  PutBigEndian32(&png, 20, height);
  PutBigEndian32(&png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
  return png;
}

Bytes JpegClaiming(uint16_t width, uint16_t height) {
  Bytes jpeg = fixtures::Jpeg(16, 16, 1, 2, 3);
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    // FF C0 starts the baseline frame header: two bytes of marker, two of length and one of
    // precision precede the height at +5 and the width at +7. The search stops at the first match
    // so that later bytes stay as they are.
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = height >> 8, jpeg[i + 6] = height & 0xFF;
      jpeg[i + 7] = width >> 8, jpeg[i + 8] = width & 0xFF;
      break;
    }
  }
  return jpeg;
}

// Works on its own copy, so one good file can serve many cases. The patched range must lie within
// the bytes.
Bytes Patched(Bytes bytes, size_t at, std::initializer_list<uint8_t> values) {
  for (uint8_t v : values) bytes[at++] = v;
  return bytes;
}

Bytes Cut(const Bytes& bytes, size_t size) { return Bytes(bytes.begin(), bytes.begin() + size); }

}  // namespace

TEST(ImagingDamaged, EveryKindFailsCleanly) {
  // Large enough that half of the file still includes the whole header and cuts into the data.
  // Offset 29 in the cases is the header checksum.
  const Bytes png = fixtures::Png(64, 64, std::vector<uint8_t>(64 * 64 * 4, 90), true);
  const Bytes jpeg = fixtures::Jpeg(64, 64, 9, 99, 199);
  // The offsets below add up the parts of this file: 13 bytes of signature and screen descriptor,
  // 12 of palette, 8 of graphics control extension and 10 of image descriptor. The screen size is
  // at 6; a frame's size lies 5 bytes into its descriptor, after the separator, left and top.
  const Bytes gif = ThreeFrameGif();
  // The cases patch the pixel offset at 10, width at 18, height at 22, depth at 28 and compression
  // at 30. A width of 0x40000000 needs 0xC0000000 bytes a row, and two rows no longer fit in 32
  // bits. The height -2^31 has no positive counterpart in 32 bits. The pixel offset 0xFFF0 is
  // 65520 in a file of 70 bytes.
  const Bytes bmp = fixtures::Bmp(2, 2, 24, 0, {}, Bytes(16, 1));
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"unknown magic", Bytes(100, 'x')},
      {"png signature only", Cut(png, 8)},
      {"png cut in the header", Cut(png, 20)},
      {"png cut in the data", Cut(png, png.size() / 2)},
      {"png bad checksum", Patched(png, 29, {0, 0, 0, 0})},
      {"png 100000 x 100000", PngClaiming(100000, 100000)},
      {"png 8192 x 8192", PngClaiming(8192, 8192)},
      {"png 0 x 5", PngClaiming(0, 5)},
      {"jpeg marker only", Cut(jpeg, 3)},
      {"jpeg cut in the header", Cut(jpeg, 100)},
      {"jpeg cut in the data", Cut(jpeg, jpeg.size() - 40)},
      {"jpeg 60000 x 60000", JpegClaiming(60000, 60000)},
      {"jpeg 0 x 16", JpegClaiming(0, 16)},
      {"gif header only", Cut(gif, 13)},
      {"gif cut in the first frame", Cut(gif, 13 + 12 + 8 + 10 + 4)},
      {"gif 65535 x 65535", Patched(gif, 6, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"gif frame bigger than allowed", Patched(gif, 13 + 12 + 8 + 5, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"bmp cut in the pixels", Cut(bmp, bmp.size() - 1)},
      {"bmp header cut", Cut(bmp, 30)},
      {"bmp 0x40000000 x 2", Patched(bmp, 18, {0, 0, 0, 0x40})},
      {"bmp height -2^31", Patched(bmp, 22, {0, 0, 0, 0x80})},
      {"bmp negative width", Patched(bmp, 18, {0xFE, 0xFF, 0xFF, 0xFF})},
      {"bmp 7 bits a pixel", Patched(bmp, 28, {7})},
      {"bmp run-length", Patched(bmp, 30, {1})},
      {"bmp pixels beyond the end", Patched(bmp, 10, {0xF0, 0xFF, 0, 0})},
  };
  for (const Case& c : cases) {
    // Damage may show when the image is created or when it is decoded. Where an image does come
    // back, InfoOf still expects its information to be readable.
    EXPECT_TRUE(DecodeAll(c.bytes).empty()) << c.name;
    IImageDecoder* decoder = nullptr;
    // Creating a decoder may succeed on damaged bytes, as the damage can lie further in; Decode
    // must then report it.
    if (SUCCEEDED(Factory()->CreateImageDecoder(StreamOf(c.bytes).get(), 0, &decoder))) {
      IBitmapImage* sink = nullptr;
      ASSERT_EQ(Factory()->CreateNewBitmap(4, 4, PixelFormat24bppRGB, &sink), S_OK);
      // The result is not checked, because the failure that counts is the one from Decode.
      // EndDecode follows even so, to close the cycle before the objects are released.
      decoder->BeginDecode(sink);
      EXPECT_EQ(decoder->Decode(), E_FAIL) << c.name;
      decoder->EndDecode(S_OK);
      sink->Release();
      decoder->Release();
    }
  }
}

TEST(ImagingDamaged, GifWithoutTrailerStillShowsItsFrames) {
  const Bytes gif = ThreeFrameGif();
  // 0x3B is the GIF trailer, so cutting one byte removes exactly that and leaves the frames whole.
  // Unlike a cut inside a frame, this must still decode.
  ASSERT_EQ(gif.back(), 0x3B);
  EXPECT_EQ(DecodeAll(Cut(gif, gif.size() - 1)), std::vector<uint32_t>(16, kRed));
}
