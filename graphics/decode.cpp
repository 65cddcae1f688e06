// Pictures from files and streams into Surfaces: the fit modes, the alpha, native and DIB paths,
// decoding from a stream, contact pictures, and the frames of an animated GIF side by side.
#include "graphics/decode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "graphics/dib.h"
#include "graphics/screen.h"
#include "graphics/surface.h"
#include "platform/base/strings.h"
#include "platform/gdi/gdi.h"
#include "platform/imaging/imaging.h"
#include "platform/kernel/files.h"
#include "platform/kernel/heap.h"
#include "platform/kernel/objects.h"
#include "platform/outlook/contacts.h"

namespace {

// The imaging service makes no bitmap with a longer side; asking for more only wastes a buffer.
constexpr int64_t kMaxDecodedSide = 8192;
// A picture file larger than this is refused before it is read into memory.
constexpr DWORD kMaxStreamBytes = 64u << 20;

// Heap cell that holds the process's factory. It stays null until a creation succeeds, and
// GetImagingFactory reads and writes it only under its mutex.
IImagingFactory** g_factoryCell = nullptr;

// Takes 64-bit sides so that an unsigned width or height from ImageInfo arrives as a large
// positive number and is refused, instead of turning negative in an int.
bool SizeUsable(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxDecodedSide && h <= kMaxDecodedSide;
}

// The box that a zero box stands for: the screen as the user sees it now. Raw frame-buffer and
// DirectDraw sizes are the panel's own, so a turned display exchanges them; GDI sizes already
// follow the display.
void ScreenBox(const Screen& screen, int& w, int& h) {
  w = screen.screenWidth;
  h = screen.screenHeight;
  BYTE angle = GetDisplayOrientation();
  // A 240 x 320 panel turned by 90 or 270 degrees gives a box of 320 x 240; at 180 degrees the
  // sides stay as they are.
  if (screen.mode != DISPLAY_GDI && (angle == ROTATION_90 || angle == ROTATION_270))
    std::swap(w, h);
}

// The result size of a fit mode (the table of the Surface's Load) for an image of iw x ih.
void FitModeSize(const Screen& screen, int fitMode, bool keep, int boxWidth, int boxHeight, int iw,
                 int ih, int& w, int& h) {
  // The image's own size is the default result, so every early return below means "not scaled".
  w = iw;
  h = ih;
  // Remembered before ScreenBox fills the box in, because mode 3 treats a box from the caller
  // differently from the screen. Only two zero sides count as no box.
  const bool boxGiven = boxWidth != 0 || boxHeight != 0;
  if (!boxGiven) ScreenBox(screen, boxWidth, boxHeight);
  // 64-bit so that the products with the image's sides below cannot overflow an int before the
  // division.
  const int64_t large = std::max(boxWidth, boxHeight);
  const int small = std::min(boxWidth, boxHeight);
  // Both image sides must exceed the box's larger side. With a 240 x 320 box an 800 x 300 image is
  // not shrunk, since 300 is below 320.
  const bool shrinks = large < iw && large < ih;
  switch (fitMode) {
    case 0:
      return;
    case 2:
      if (!shrinks) return;
      // For a wide box the height becomes the larger side and the width follows, so the result can
      // be wider than the box: 1600 x 1200 in 320 x 240 gives 1600 * 320 / 1200 = 426 by 320. A
      // square box picks the side by the image's shape, which makes the image's shorter side equal
      // to the box side.
      if (boxWidth > boxHeight || (boxWidth == boxHeight && ih <= iw)) {
        w = int(iw * large / ih);
        h = int(large);
      } else {
        w = int(large);
        h = int(ih * large / iw);
      }
      return;
    case 3:
      // A kept image is fitted only when one of its sides exceeds the box's smaller side;
      // otherwise it stays at its own size.
      if (keep) {
        if (small < iw || small < ih) FitSize(boxWidth, boxHeight, w, h);
        return;
      }
      FitSize(boxWidth, boxHeight, w, h);
      // When the fit leaves the height short of a box the caller gave, the image is fitted again
      // from its original size into a box widened in proportion. With a 240 x 320 box and a fitted
      // height of 180 the new box width is 240 * 320 / 180 = 426. The test for h above 0 also
      // guards that division.
      if (boxGiven && h > 0 && h < boxHeight) {
        w = iw;
        int fillHeight = ih;
        FitSize(int(int64_t(boxWidth) * boxHeight / h), boxHeight, w, fillHeight);
        h = fillHeight;
      }
      return;
    case 4:
      FitSize(boxWidth, boxHeight, w, h);
      return;
    default:  // 1 and every value above 4
      if (!shrinks) return;
      // The reverse of mode 2: a wide box sets the width to the larger side, any other box sets
      // the height. An image of 1600 x 1200 in 320 x 240 gives exactly 320 x 240.
      if (boxWidth > boxHeight) {
        w = int(large);
        h = int(ih * large / iw);
      } else {
        h = int(large);
        w = int(iw * large / ih);
      }
      // Integer division can land one pixel beside the box's smaller side, and this snaps it on.
      // For 1000 x 749 in 320 x 240 the height is 749 * 320 / 1000 = 239, which becomes 240.
      if (std::abs(w - small) == 1) w = small;
      if (std::abs(h - small) == 1) h = small;
      return;
  }
}

}  // namespace

IImagingFactory* CreateImagingFactory() {
  // COM stays initialised after success, because the factory is kept for the life of the process.
  // A thread that already has COM in this mode gets S_FALSE, which is not a failure here.
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return nullptr;
  IImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IImagingFactory, reinterpret_cast<LPVOID*>(&factory)))) {
    return nullptr;
  }
  return factory;
}

IImagingFactory* GetImagingFactory() {
  static std::mutex creating;  // the browser's worker thread decodes too
  std::lock_guard<std::mutex> guard(creating);
  if (!g_factoryCell) {
    IImagingFactory* factory = CreateImagingFactory();
    // A failure is not remembered, so the next call tries again.
    if (!factory) return nullptr;
    g_factoryCell = new IImagingFactory*(factory);  // never released, as the factory
  }
  return *g_factoryCell;
}

bool IsPngName(LPCWSTR name) {
  // A null name is simply not a PNG. LoadImageFile relies on this when it decodes a kept image
  // again without a path.
  return name && wcslen(name) >= 4 && WcsEndsWithNoCase(name, u".png");
}

bool PictureFileOpens(LPCWSTR path) {
  IImagingFactory* factory = GetImagingFactory();
  IImage* image = nullptr;
  if (!factory || !path || FAILED(factory->CreateImageFromFile(path, &image))) return false;
  ImageInfo info = {};
  bool opens = SUCCEEDED(image->GetImageInfo(&info)) && SizeUsable(info.Width, info.Height);
  image->Release();
  return opens;
}

void ScaleToBox(int boxWidth, int boxHeight, int& w, int& h) {
  // Guards the divisions below; an empty picture size is left unchanged.
  if (w <= 0 || h <= 0) return;
  // Only the matched side is bound to the box. A 300 x 600 picture in a 320 x 240 box becomes 320
  // x 640, while 640 x 480 in a 96 x 96 box becomes 96 x 72.
  const bool widthToBox = boxWidth > boxHeight || (boxWidth == boxHeight && w >= h);
  if (widthToBox) {
    // The dependent side is computed first, since it needs the old value of the side that is then
    // overwritten.
    h = int(int64_t(boxWidth) * h / w);
    w = boxWidth;
  } else {
    w = int(int64_t(boxHeight) * w / h);
    h = boxHeight;
  }
}

HRESULT LoadFileToStream(LPCWSTR path, IStream** stream) {
  // Reads the last error at the moment it is called, so it must run before any cleanup that could
  // change that error. System error 2, for example, becomes 0x80000002.
  const auto failure = [] { return HRESULT(GetLastError() | 0x80000000u); };
  *stream = nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure();
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxStreamBytes) {
    CloseHandle(file);
    // Set after CloseHandle so that closing the file cannot replace the code that failure() picks
    // up.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure();
  }
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, size);
  DWORD read = 0;
  // A short read counts as a failure too, so a stream never covers bytes that were not filled from
  // the file.
  if (!block || !ReadFile(file, LocalLock(block), size, &read, nullptr) || read != size) {
    HRESULT result = failure();
    if (block) LocalFree(block);
    CloseHandle(file);
    return result;
  }
  CloseHandle(file);
  // FALSE keeps the block out of the stream's ownership: releasing the stream alone would leak it,
  // so ReleaseFileStream must be used. If no stream is made, the block is freed here.
  HRESULT result = CreateStreamOnHGlobal(block, FALSE, stream);
  if (FAILED(result)) LocalFree(block);
  return result;
}

void ReleaseFileStream(IStream* stream) {
  if (!stream) return;
  HGLOBAL block = nullptr;
  // The block's handle has to be fetched while the stream still exists; after Release there is
  // nothing left to ask.
  GetHGlobalFromStream(stream, &block);
  stream->Release();
  if (block) LocalFree(block);
}

HRESULT GetStreamSize(IStream* stream, DWORD* size) {
  STATSTG stat = {};
  // STATFLAG_NONAME leaves the name out of the result, so there is no string to free.
  HRESULT result = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(result)) return result;
  if (stat.cbSize.QuadPart > 0xFFFFFFFFu) return E_FAIL;
  *size = DWORD(stat.cbSize.QuadPart);
  return S_OK;
}

namespace {

// The contact's file-as name, when it has a non-empty one.
void CopyFileAs(IItem* item, LPWSTR nameOut) {
  const CEPROPID id = PIMPR_FILEAS;
  CEPROPVAL* values = nullptr;
  ULONG size = 0;
  HANDLE heap = GetProcessHeap();
  // With CEDB_ALLOWREALLOC the call allocates the values from the given heap, and this function
  // must free them there, after the name has been copied.
  if (FAILED(item->GetProps(&id, CEDB_ALLOWREALLOC, 1, &values, &size, heap)) || !values) return;
  if (!(values[0].wFlags & CEDB_PROPNOTFOUND) && values[0].val.lpwstr && values[0].val.lpwstr[0] &&
      nameOut) {
    // wcsncpy writes no terminator when the name fills the count, so the last character is set to
    // zero explicitly. Without a usable name the buffer is not touched.
    wcsncpy(nameOut, values[0].val.lpwstr, kContactNameChars - 1);
    nameOut[kContactNameChars - 1] = 0;
  }
  HeapFree(heap, 0, values);
}

HRESULT FindContact(IPOutlookApp2* app, LONG oid, LPCWSTR number, DWORD matchFlags, IItem** item) {
  // A nonzero object id wins, and the number is then ignored.
  if (oid) return app->GetItemFromOidEx(CEOID(oid), 0, item);
  if (!number) return E_INVALIDARG;
  HRESULT result = FindMatchingContact(app, number, matchFlags, item, nullptr);
  // Any result but S_OK becomes a failure, including success codes such as S_FALSE, because the
  // caller tests with SUCCEEDED and then uses the item.
  return result == S_OK ? S_OK : E_FAIL;
}

}  // namespace

HRESULT OpenContactPicture(LONG oid, LPCWSTR number, DWORD matchFlags, LPWSTR nameOut,
                           IStream** picture) {
  *picture = nullptr;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return E_FAIL;
  IPOutlookApp2* app = nullptr;
  HRESULT result = CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IPOutlookApp2, reinterpret_cast<LPVOID*>(&app));
  if (SUCCEEDED(result)) result = app->Logon(0);
  IItem* item = nullptr;
  if (SUCCEEDED(result)) result = FindContact(app, oid, number, matchFlags, &item);
  if (SUCCEEDED(result)) {
    // Copied before the picture is opened, so a contact without a picture can still deliver its
    // name.
    CopyFileAs(item, nameOut);
    result = item->OpenProperty(PIMPR_PICTURE, GENERIC_READ, picture);
    item->Release();
  }
  // Tests the pointer and not the result, so the application object is released after a failure at
  // any later step as well.
  if (app) {
    app->Logoff();
    app->Release();
  }
  CoUninitialize();
  return result;
}

BOOL Surface::DecodeArgb(Screen& screen, IImage* image, int w, int h, int x0, int y0, int x1,
                         int y1) {
  IImagingFactory* factory = GetImagingFactory();
  const int64_t count = int64_t(x1 - x0) * (y1 - y0);
  // The rectangle excludes x1 and y1 and must lie within the scaled w x h image. The caller must
  // have grown both buffers beforehand: two bytes per pixel for the colours and one for the alpha.
  if (!factory || !image || x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || x1 > w || y1 > h ||
      count * 2 > pixelBytes || count > alphaBytes) {
    return 0;
  }
  IBitmapImage* bits = nullptr;
  if (FAILED(factory->CreateBitmapFromImage(image, UINT(w), UINT(h), PixelFormat32bppARGB,
                                            InterpolationHintDefault, &bits))) {
    return 0;
  }
  const RECT area = {x0, y0, x1, y1};
  BitmapData data = {};
  BOOL result = 0;
  if (SUCCEEDED(bits->LockBits(&area, ImageLockModeRead, PixelFormat32bppARGB, &data))) {
    WORD* outPixel = pixels;
    BYTE* outAlpha = alpha;
    for (int y = 0; y < y1 - y0; ++y) {
      // Rows are found through the stride, not the width, as a bitmap's rows can be padded. The
      // signed offset also allows a negative stride.
      const BYTE* in = static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
      // A pixel's bytes lie in memory as blue, green, red, alpha. Alpha 0 to 255 is reduced to the
      // 0 to 32 opacity scale: 255 gives 256 >> 3 = 32, 127 gives 16, and 0 to 6 give 0.
      for (int x = 0; x < x1 - x0; ++x, in += 4) {
        *outPixel++ = screen.MakeColor(in[2], in[1], in[0]);
        *outAlpha++ = BYTE((in[3] + 1) >> 3);
      }
    }
    bits->UnlockBits(&data);
    result = 1;
  }
  bits->Release();
  return result;
}

BOOL Surface::DecodeNative(Screen& screen, IImage* image, int w, int h, int x0, int y0, int x1,
                           int y1) {
  // Cleared before the checks, so alpha from an earlier picture is not counted as belonging to
  // this one, even when the decode fails.
  alphaBytes = 0;
  IImagingFactory* factory = GetImagingFactory();
  const int64_t rowBytes = int64_t(x1 - x0) * 2;
  if (!factory || !image || x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || x1 > w || y1 > h ||
      rowBytes * (y1 - y0) > pixelBytes) {
    return 0;
  }
  IBitmapImage* bits = nullptr;
  // The service scales and converts to the screen's own pixel format in one step, so the rows
  // below can be copied without touching single pixels.
  if (FAILED(factory->CreateBitmapFromImage(image, UINT(w), UINT(h), screen.pixelFormat,
                                            InterpolationHintSmooth, &bits))) {
    return 0;
  }
  const RECT area = {x0, y0, x1, y1};
  BitmapData data = {};
  BOOL result = 0;
  if (SUCCEEDED(bits->LockBits(&area, ImageLockModeRead, screen.pixelFormat, &data))) {
    BYTE* out = reinterpret_cast<BYTE*>(pixels);
    for (int y = 0; y < y1 - y0; ++y) {
      // Copied row by row because the Surface's rows are packed while the bitmap's may be padded:
      // three pixels take 6 bytes, but a row aligned to 4 bytes takes 8.
      memcpy(out + y * rowBytes, static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride,
             size_t(rowBytes));
    }
    bits->UnlockBits(&data);
    result = 1;
  }
  bits->Release();
  return result;
}

// LoadFile and LoadFileKeep: `keep` holds the image in `decoder`; a null path then decodes the
// kept one again.
static BOOL LoadImageFile(Surface& s, Screen& screen, LPCWSTR path, int fitMode, int boxWidth,
                          int boxHeight, bool keep) {
  // The size is zero until everything has succeeded, so a failed load leaves an empty Surface and
  // not an old size over changed pixels.
  s.width = 0;
  s.height = 0;
  IImagingFactory* factory = GetImagingFactory();
  if (!factory) return 0;
  IImage* image = nullptr;
  if (path) {
    if (FAILED(factory->CreateImageFromFile(path, &image))) return 0;
  } else if (keep && s.decoder) {
    image = s.decoder;
    // Balances the Release at the end, which a decode without a path always reaches; the reference
    // held by the decoder member stays intact.
    image->AddRef();
  } else {
    return 0;
  }
  ImageInfo info = {};
  // Both stay 0 when the image information cannot be read, and SizeUsable then refuses the load.
  int w = 0, h = 0;
  if (SUCCEEDED(image->GetImageInfo(&info))) {
    FitModeSize(screen, fitMode, keep, boxWidth, boxHeight, int(info.Width), int(info.Height), w,
                h);
  }
  IImage* thumbnail = nullptr;
  bool thumbnailFailed = false;
  // Only mode 2 asks for a thumbnail, and only when the size changes. If that fails, DecodeNative
  // scales the full image instead.
  if (fitMode == 2 && SizeUsable(w, h) && (w != int(info.Width) || h != int(info.Height))) {
    thumbnailFailed = FAILED(image->GetThumbnail(UINT(w), UINT(h), &thumbnail));
  }
  IImage* source = thumbnail ? thumbnail : image;
  const bool scaled = w != int(info.Width) || h != int(info.Height);
  BOOL result = 0;
  if (SizeUsable(w, h) && s.GrowPixels(int64_t(w) * h)) {
    // Alpha is kept only for a file named .png whose format has it. The other two branches leave
    // alphaBytes at 0.
    if ((info.PixelFormat & PixelFormatAlpha) && IsPngName(path)) {
      result = s.GrowAlpha(int64_t(w) * h) && s.DecodeArgb(screen, source, w, h, 0, 0, w, h);
    } else if ((scaled && !thumbnail) || thumbnailFailed) {
      result = s.DecodeNative(screen, image, w, h, 0, 0, w, h);
    } else {
      s.alphaBytes = 0;
      // An image at its own size, or a thumbnail already made, is drawn through GDI into a DIB and
      // then copied into the screen's pixel format.
      DibCanvas canvas(w, h);
      RECT rect = canvas.rect();
      result = canvas.ok() && SUCCEEDED(source->Draw(canvas.dc(), &rect));
      if (result) canvas.CopyTo(screen, s.pixels, w);
    }
  }
  if (thumbnail) thumbnail->Release();
  // A successful load from a path hands the image's reference to the decoder member in place of
  // the old one. After a failure the previously kept image remains.
  if (keep && path && result) {
    if (s.decoder) s.decoder->Release();
    s.decoder = image;
  } else {
    image->Release();
  }
  if (!result) return 0;
  s.width = w;
  s.height = h;
  return 1;
}

BOOL Surface::LoadFile(Screen& screen, LPCWSTR path, int fitMode, int boxWidth, int boxHeight) {
  return LoadImageFile(*this, screen, path, fitMode, boxWidth, boxHeight, false);
}

BOOL Surface::LoadFileKeep(Screen& screen, LPCWSTR path, int fitMode, int boxWidth, int boxHeight) {
  return LoadImageFile(*this, screen, path, fitMode, boxWidth, boxHeight, true);
}

HRESULT Surface::LoadStream(Screen& screen, IStream* stream, int boxWidth, int boxHeight,
                            int scaleMode) {
  width = 0;
  height = 0;
  IImagingFactory* factory = GetImagingFactory();
  if (!factory) return E_FAIL;
  IImage* image = nullptr;
  HRESULT result = factory->CreateImageFromStream(stream, &image);
  if (FAILED(result)) return result;
  ImageInfo info = {};
  result = image->GetImageInfo(&info);
  int w = int(info.Width), h = int(info.Height);
  // Refused before the scaling rules run, which work with the ratio of the two sides.
  if (SUCCEEDED(result) && (w == 0 || h == 0)) result = E_FAIL;
  if (SUCCEEDED(result)) {
    if (scaleMode == 1) {
      ScaleToBox(boxWidth, boxHeight, w, h);
    } else {
      FitSize(boxWidth, boxHeight, w, h);
    }
    // A failed decode is a failure, not the success of reading the header.
    if (!SizeUsable(w, h) || !GrowPixels(int64_t(w) * h) ||
        !DecodeNative(screen, image, w, h, 0, 0, w, h)) {
      result = E_FAIL;
    }
  }
  image->Release();
  if (FAILED(result)) return result;
  width = w;
  height = h;
  return result;
}

// The contact's picture from its stream into the Surface; true when it decoded.
static BOOL LoadContactStream(Surface& s, Screen& screen, LONG oid, LPCWSTR number,
                              DWORD matchFlags, LPWSTR nameOut, int boxWidth, int boxHeight,
                              int scaleMode) {
  IStream* picture = nullptr;
  if (FAILED(OpenContactPicture(oid, number, matchFlags, nameOut, &picture)) || !picture) return 0;
  DWORD size = 0;
  HRESULT result = E_FAIL;
  // An empty stream counts as no picture, so the imaging service is not asked to open it.
  if (SUCCEEDED(GetStreamSize(picture, &size)) && size > 0) {
    result = s.LoadStream(screen, picture, boxWidth, boxHeight, scaleMode);
  }
  picture->Release();
  return SUCCEEDED(result);
}

BOOL Surface::LoadContactPicture(Screen& screen, int boxMode, LPCWSTR number, int boxSide,
                                 LPWSTR nameOut, LONG oid) {
  // Mode 2 uses a square of boxSide, mode 3 half the screen on each side (240 x 320 gives 120 x
  // 160), and other modes the whole screen; boxSide matters only in mode 2.
  int boxWidth = boxSide, boxHeight = boxSide;
  if (boxMode != 2) {
    ScreenBox(screen, boxWidth, boxHeight);
    if (boxMode == 3) {
      boxWidth /= 2;
      boxHeight /= 2;
    }
  }
  return LoadContactStream(*this, screen, oid, number, FMCF_FINDPHONE, nameOut, boxWidth, boxHeight,
                           0);
}

BOOL Surface::LoadContactPictureByNumber(Screen& screen, LPCWSTR number, int boxSide,
                                         DWORD matchFlags, LPWSTR nameOut) {
  // Object id 0 forces the search by number. Scale mode 1 selects ScaleToBox, so the picture's
  // larger side becomes boxSide even when the picture is smaller.
  return LoadContactStream(*this, screen, 0, number, matchFlags, nameOut, boxSide, boxSide, 1);
}

namespace {

// The imaging objects of one animated load, released together.
struct AnimationObjects {
  IStream* stream = nullptr;
  IImageDecoder* decoder = nullptr;
  IBitmapImage* frame = nullptr;
  HBRUSH black = nullptr;

  // Runs on every return path of LoadAnimated. The stream goes last because the decoder reads from
  // its memory block, which ReleaseFileStream frees.
  ~AnimationObjects() {
    if (black) DeleteObject(black);
    if (frame) frame->Release();
    if (decoder) decoder->Release();
    ReleaseFileStream(stream);
  }
};

// The GIF's frame-delay property item as one malloc block (its value inside it); null when the
// decoder has none or no memory is left.
PropertyItem* ReadFrameDelays(IImageDecoder* decoder, bool* outOfMemory) {
  UINT size = 0;
  *outOfMemory = false;
  // A size below the structure itself is treated as no delays, since the item's header would not
  // fit in the block.
  if (FAILED(decoder->GetPropertyItemSize(PropertyTagFrameDelay, &size)) ||
      size < sizeof(PropertyItem)) {
    return nullptr;
  }
  auto* item = static_cast<PropertyItem*>(malloc(size));
  // Reported apart from missing delays: LoadAnimated goes on without delays but gives up when
  // memory runs out.
  if (!item) {
    *outOfMemory = true;
    return nullptr;
  }
  if (FAILED(decoder->GetPropertyItem(PropertyTagFrameDelay, size, item))) {
    free(item);
    return nullptr;
  }
  return item;
}

}  // namespace

BOOL Surface::LoadAnimated(Screen& screen, LPCWSTR path, int frameIndex, int* frameCountOut) {
  if (!path) return 0;
  // The Surface owns the delays of its last load. The pointer is cleared at once, so an early
  // return cannot leave it pointing at freed memory.
  free(frameDelays);
  frameDelays = nullptr;
  width = 0;
  height = 0;
  alphaBytes = 0;
  IImagingFactory* factory = GetImagingFactory();
  AnimationObjects objects;
  ImageInfo info = {};
  if (!factory || FAILED(LoadFileToStream(path, &objects.stream)) ||
      FAILED(factory->CreateImageDecoder(objects.stream, DecoderInitFlagBuiltInFirst,
                                         &objects.decoder)) ||
      FAILED(objects.decoder->GetImageInfo(&info)) || !SizeUsable(info.Width, info.Height)) {
    return 0;
  }
  const LONG w = LONG(info.Width), h = LONG(info.Height);
  UINT count = 1;
  UINT first = 0;
  if (IsEqualGUID(info.RawDataFormat, ImageFormatGIF)) {
    if (FAILED(objects.decoder->GetFrameCount(&FrameDimensionTime, &count)) || count == 0) return 0;
    // frameIndex counts from 1, and 0 asks for all frames: 3 selects decoder frame 2, and a number
    // above the count falls back to the first frame.
    if (frameIndex > 0) first = UINT(frameIndex) > count ? 0 : UINT(frameIndex - 1);
    bool outOfMemory = false;
    frameDelays = ReadFrameDelays(objects.decoder, &outOfMemory);
    if (outOfMemory) return 0;
  }
  // Reported before any frame is drawn, so the caller may receive the count even when the load
  // then fails.
  if (frameCountOut) *frameCountOut = int(count);
  const UINT drawn = frameIndex == 0 ? count : 1;
  const int64_t surfaceWidth = int64_t(w) * drawn;
  DibCanvas canvas(w, h);
  RECT rect = canvas.rect();
  // The strip's width must fit the signed 32-bit width member. The canvas holds a single frame and
  // is reused for each one, while the pixel buffer holds the whole strip.
  if (surfaceWidth > 0x7FFFFFFF || !canvas.ok() || !GrowPixels(surfaceWidth * h) ||
      FAILED(factory->CreateNewBitmap(UINT(w), UINT(h), info.PixelFormat, &objects.frame)) ||
      !(objects.black = CreateSolidBrush(RGB(0, 0, 0)))) {
    return 0;
  }
  for (UINT i = 0; i < drawn; ++i) {
    const UINT f = frameIndex == 0 ? i : first;
    if (FAILED(objects.decoder->SelectActiveFrame(&FrameDimensionTime, f)) ||
        FAILED(objects.decoder->BeginDecode(objects.frame))) {
      return 0;
    }
    // EndDecode takes the status of Decode and closes what BeginDecode opened, so it is called
    // even when Decode failed.
    const HRESULT decoded = objects.decoder->EndDecode(objects.decoder->Decode());
    // The canvas still holds the previous frame, which would show through transparent pixels
    // without the black fill.
    if (FAILED(decoded) || !FillRect(canvas.dc(), &rect, objects.black) ||
        FAILED(objects.frame->Draw(canvas.dc(), &rect))) {
      return 0;
    }
    // Frame i starts i * w pixels into each row, and the row pitch is the whole strip: with five
    // frames 100 wide, the third starts at pixel 200 of a 500-pixel row.
    canvas.CopyTo(screen, pixels + int64_t(i) * w, surfaceWidth);
  }
  width = LONG(surfaceWidth);
  height = h;
  return 1;
}
