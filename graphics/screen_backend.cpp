// The Screen's back ends: the raw frame buffer, DirectDraw and GDI, chosen by the phone model and
// the requested mode; presenting the back buffer, and giving the display and keys up and back.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "graphics/decode.h"
#include "graphics/screen.h"
#include "platform/platform.h"

namespace {

// Order matters in the table: a longer name must stand before its own prefix. "HTC Touch HD" keeps
// the requested mode only because it is met before "HTC", and "SAMSUNG SCH-i770" likewise comes
// before "SAMSUNG".
struct ModelRow {
  const WCHAR* prefix;
  BYTE mode;  // 0: keep the requested mode
};

// The first row whose text begins the OEM text (case ignored) decides the mode.
constexpr ModelRow kModelTable[] = {
    {u"HTC Touch HD", 0},
    {u"HTC", 1},
    {u"ELF", 1},
    {u"MDA", 1},
    {u"Xda", 1},
    {u"TITA", 1},
    {u"VOGU", 1},
    {u"NIKI", 1},
    {u"Kaiser", 1},
    {u"Polaris", 1},
    {u"P3050", 1},
    {u"DIA", 1},
    {u"RAPH", 1},
    {u"BLACK", 1},
    {u"X1", 1},
    {u"Palm Treo 800w", 3},
    {u"Asus CANNES", 2},
    {u"PM300", 1},
    {u"SAMSUNG SCH-i770", 2},
    {u"SAMSUNG", 1},
    {u"SEDN100", 1},
};

BYTE ModeForModel(BYTE requested) {
  WCHAR oem[128] = {};
  // Without an OEM text the requested mode stands.
  if (!SystemParametersInfoW(SPI_GETOEMINFO, sizeof oem, oem, 0)) return requested;
  for (const ModelRow& row : kModelTable) {
    if (_wcsnicmp(oem, row.prefix, wcslen(row.prefix)) == 0) return row.mode ? row.mode : requested;
  }
  return requested;
}

constexpr DWORD kDdsdCapsSize = 108;     // the surface description size the device's driver expects
constexpr DWORD kGreenMask555 = 0x03E0;  // a DirectDraw surface's green field in RGB555

// The back buffer is the display's pixels packed: 16 bits a pixel, rows with no padding. A display
// laid out otherwise would make the views address past the back buffer, so it is not used.
bool Packed16(LONG x, LONG y, LONG bits, LONG w, LONG h) {
  // Steps may be negative, and either axis may be the one with 2-byte steps. On 240 x 320, steps
  // of 2 and 480 or of 640 and -2 pass, while 2 and 512 fail because of the padding.
  const LONG ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
  auto row = [&](LONG pitch) { return pitch == 2 * w || pitch == 2 * h; };
  return bits == 16 && ((ax == 2 && row(ay)) || (ay == 2 && row(ax)));
}

// The surface and the DirectDraw object go before the library, since their code lives in it.
// Cleared pointers make a second call, such as Close after Shutdown, do nothing.
void ReleaseDirectDraw(Screen& s) {
  if (s.primarySurface) s.primarySurface->Release();
  if (s.directDraw) s.directDraw->Release();
  s.primarySurface = nullptr;
  s.directDraw = nullptr;
  if (s.ddrawModule) FreeLibrary(s.ddrawModule);
  s.ddrawModule = nullptr;
}

}  // namespace

// Picks a back end, allocates the back buffer, takes the keys and then works out the four view
// origins. GDI falls back to the raw frame buffer and then DirectDraw; those two fall back to each
// other. `requested` receives the mode really used. Failures return -1 for no back end, -2 for no
// memory, -3 for the keys and -4 for no imaging factory; only the first two set lastError.
int Screen::Init(HWND newWindow, BYTE& requested) {
  window = newWindow;
  BYTE m = requested;
  // A request for GDI overrides the model table. The table can itself choose GDI, so the GDI
  // attempt comes after the lookup.
  if (m != DISPLAY_GDI) m = ModeForModel(m);
  if (m == DISPLAY_GDI && !InitGdi()) m = DISPLAY_RAWFB;
  if (m == DISPLAY_RAWFB) {
    if (!InitRawFrameBuffer()) {
      if (!InitDirectDraw())
        m = 0;
      else
        m = DISPLAY_DDRAW;
    }
  } else if (m == DISPLAY_DDRAW) {
    if (!InitDirectDraw()) {
      if (!InitRawFrameBuffer())
        m = 0;
      else
        m = DISPLAY_RAWFB;
    }
  } else if (m != DISPLAY_GDI) {
    m = 0;
  }
  if (m == 0) {
    lastError = SCREEN_ERR_INIT;
    return -1;
  }
  // Taken before the sides may be swapped below, which does not change the product.
  pixelCount = DWORD(screenWidth) * DWORD(screenHeight);
  backBufferBytes = pixelCount * 2;
  std::free(backBuffer);
  // At least 2 bytes, because malloc(0) may return null and would look like a lack of memory.
  backBuffer = static_cast<WORD*>(std::malloc(backBufferBytes ? backBufferBytes : 2));
  if (!backBuffer) {
    lastError = SCREEN_ERR_NOMEM;
    return -2;
  }
  mode = m;
  requested = m;
  nativeXStep = hwXStep;
  nativeYStep = hwYStep;

  if (!gxModule) {
    gxModule = LoadLibrary(u"gx.dll");
    if (gxModule) {
      gxOpenInput = ProcAs<GXInputProc>(GetProcAddress(gxModule, "?GXOpenInput@@YAHXZ"));
      gxCloseInput = ProcAs<GXInputProc>(GetProcAddress(gxModule, "?GXCloseInput@@YAHXZ"));
    }
  }
  // The keys are taken through gx.dll when it offers both functions, else through AllKeys.
  // Suspend, Resume and Shutdown make the same choice by testing the pointers.
  if (gxModule && gxOpenInput && gxCloseInput) {
    gxOpenInput();
  } else if (!AllKeys(TRUE)) {
    return -3;
  }
  imagingFactory = GetImagingFactory();
  if (!imagingFactory) return -4;

  if (mode == DISPLAY_DDRAW) {  // fold negative hardware steps so the back buffer runs forwards
    // Present copies the back buffer in one forward run, so frameBuffer must point at the
    // surface's lowest address. With steps -2 and -480 on 240 x 320 that is the last pixel, at
    // -153598. With steps -640 and 2 it is pixel (239, 0), at -152960; memory rows then run along
    // the display's y, so the sides swap to 320 x 240.
    const LONG x = hwXStep, y = hwYStep, w = screenWidth, h = screenHeight;
    if (x < 0 && y < 0) {
      nativeXStep = -x;
      nativeYStep = -y;
      frameBuffer += ptrdiff_t(y) * h - x;
    } else if (x < 0) {
      nativeXStep = 2;
      nativeYStep = -x;
      std::swap(screenWidth, screenHeight);
      frameBuffer += ptrdiff_t(x) * (w - 1);
    } else if (y < 0) {
      nativeXStep = 2;
      nativeYStep = x;
      std::swap(screenWidth, screenHeight);
      frameBuffer -= ptrdiff_t(h - 1) * 2;
    }
  }
  orientation = GetDisplayOrientation();
  if (mode == DISPLAY_RAWFB && orientation != ROTATION_0) {
    // On a turned display the buffer is laid out in the unturned shape: 320 x 240 at 90 degrees
    // becomes 240 x 320 with steps 2 and 480.
    if (orientation == ROTATION_90 || orientation == ROTATION_270)
      std::swap(screenWidth, screenHeight);
    nativeXStep = 2;
    nativeYStep = 2 * screenWidth;
  }
  BYTE* b = reinterpret_cast<BYTE*>(backBuffer);
  // Each view starts at another corner of the buffer. For 240 x 320 with steps 2 and 480, the 180
  // view starts at the last pixel, 153598, the 90 view at the bottom left, 153120, and the 270
  // view at the top right, 478.
  const LONG x = nativeXStep, y = nativeYStep, w = screenWidth, h = screenHeight;
  viewOrigin0 = b;
  viewOrigin180 = b + ptrdiff_t(h) * y - x;
  if (mode == DISPLAY_GDI) {
    // These offsets count rows of h pixels: 320 x 240 gives 478, the end of the first 240-pixel
    // row, and 153120, the start of the last.
    viewOrigin90 = b + ptrdiff_t(x) * (h - 1);
    viewOrigin270 = b + ptrdiff_t(x) * (w - 1) * h;
  } else {
    viewOrigin90 = b + ptrdiff_t(y) * (h - 1);
    viewOrigin270 = b + ptrdiff_t(x) * (w - 1);
  }
  // Comes last, once the steps and origins are final.
  SetView(orientation);
  return 1;
}

BOOL Screen::InitGdi() {
  screenWidth = GetSystemMetrics(SM_CXSCREEN);
  screenHeight = GetSystemMetrics(SM_CYSCREEN);
  hwXStep = 2;
  hwYStep = 2 * screenWidth;
  bitsPerPixel = 16;
  // A repeated call replaces the bitmap but keeps the window DC, which Close releases.
  if (gdiBitmap) DeleteObject(gdiBitmap);
  gdiBitmap = CreateBitmap(screenWidth, screenHeight, 1, 16, nullptr);
  if (!windowDC) windowDC = GetDC(window);
  UsePixelFormat(SCREEN_FORMAT_RGB565);
  return gdiBitmap && windowDC;
}

BOOL Screen::InitRawFrameBuffer() {
  HDC dc = GetDC(window);
  RAWFRAMEBUFFERINFO info = {};
  int ok =
      ExtEscape(dc, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info));
  // Released before the result is tested, so no early return keeps the DC.
  ReleaseDC(window, dc);
  if (ok <= 0) return FALSE;
  if (info.wFormat != FORMAT_565 && info.wFormat != FORMAT_555) return FALSE;
  screenWidth = GetSystemMetrics(SM_CXSCREEN);
  screenHeight = GetSystemMetrics(SM_CYSCREEN);
  if (!Packed16(info.cxStride, info.cyStride, info.wBPP, screenWidth, screenHeight)) return FALSE;
  hwXStep = info.cxStride;
  hwYStep = info.cyStride;
  bitsPerPixel = info.wBPP;
  frameBuffer = static_cast<BYTE*>(info.pFramePointer);
  UsePixelFormat(info.wFormat == FORMAT_555 ? SCREEN_FORMAT_RGB555 : SCREEN_FORMAT_RGB565);
  return TRUE;
}

BOOL Screen::InitDirectDraw() {
  screenWidth = GetSystemMetrics(SM_CXSCREEN);
  screenHeight = GetSystemMetrics(SM_CYSCREEN);
  if (!ddrawModule) ddrawModule = LoadLibrary(u"ddraw.dll");
  if (!ddrawModule) return FALSE;
  directDrawCreate = ProcAs<DirectDrawCreateProc>(GetProcAddress(ddrawModule, "DirectDrawCreate"));
  if (!directDrawCreate || directDrawCreate(nullptr, &directDraw, nullptr) != DD_OK || !directDraw)
    return FALSE;
  // Undoes whatever has been created so far, so Init can try the raw frame buffer next.
  auto fail = [&] {
    ReleaseDirectDraw(*this);
    return FALSE;
  };
  if (directDraw->SetCooperativeLevel(window, 0) != DD_OK) return fail();
  DDCAPS driver = {}, emulation = {};
  driver.dwSize = emulation.dwSize = sizeof(DDCAPS);
  if (directDraw->GetCaps(&driver, &emulation) != DD_OK) return fail();
  // Video memory is preferred when a full 16-bit screen fits, 153600 bytes for 240 x 320;
  // otherwise system memory is used if the driver has it.
  DWORD memory = 0;
  const DWORD needed = DWORD(screenWidth) * DWORD(screenHeight) * 2;
  if ((driver.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) && driver.dwVidMemFree >= needed)
    memory = DDSCAPS_VIDEOMEMORY;
  else if (driver.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY)
    memory = DDSCAPS_SYSTEMMEMORY;
  if (!memory || !(driver.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE)) return fail();
  surfaceDesc = {};
  surfaceDesc.dwSize = kDdsdCapsSize;
  surfaceDesc.dwFlags = DDSD_CAPS;
  surfaceDesc.ddsCaps.dwCaps = memory | DDSCAPS_PRIMARYSURFACE;
  if (directDraw->CreateSurface(&surfaceDesc, &primarySurface, nullptr) != DD_OK) return fail();
  // Locked once only to learn the address, steps and pixel format, which stay in surfaceDesc after
  // the unlock.
  if (primarySurface->Lock(nullptr, &surfaceDesc, 8, nullptr) != DD_OK) return fail();
  primarySurface->Unlock(nullptr);
  if (!Packed16(surfaceDesc.lXPitch, surfaceDesc.lPitch,
                LONG(surfaceDesc.ddpfPixelFormat.dwRGBBitCount), screenWidth, screenHeight))
    return fail();
  // The surface's own format: a 555 panel would show 565 pixels in the wrong colours.
  UsePixelFormat(surfaceDesc.ddpfPixelFormat.dwGBitMask == kGreenMask555 ? SCREEN_FORMAT_RGB555
                                                                         : SCREEN_FORMAT_RGB565);
  frameBuffer = static_cast<BYTE*>(surfaceDesc.lpSurface);
  hwXStep = surfaceDesc.lXPitch;
  hwYStep = surfaceDesc.lPitch;
  bitsPerPixel = LONG(surfaceDesc.ddpfPixelFormat.dwRGBBitCount);
  return TRUE;
}

// Every handle is cleared after its release, so the destructor may call this again. The gx
// pointers are cleared too, as they lead into the unloaded library.
void Screen::Close() {
  ReleaseDirectDraw(*this);
  std::free(backBuffer);
  backBuffer = nullptr;
  if (gdiBitmap) DeleteObject(gdiBitmap);
  gdiBitmap = nullptr;
  if (windowDC) ReleaseDC(window, windowDC);
  windowDC = nullptr;
  if (gxModule) FreeLibrary(gxModule);
  gxModule = nullptr;
  gxOpenInput = gxCloseInput = nullptr;
}

// Must run before Close, which clears gxCloseInput and would leave only the AllKeys path for
// giving the keys back.
BOOL Screen::Shutdown() {
  if (gxCloseInput)
    gxCloseInput();
  else
    AllKeys(FALSE);
  if (mode == DISPLAY_DDRAW) ReleaseDirectDraw(*this);
  return 1;
}

BOOL Screen::Present() {
  if (suspended) {
    lastError = SCREEN_ERR_SUSPENDED;
    return 0;
  }
  if (!backBuffer) return 0;
  if (mode == DISPLAY_DDRAW) {
    if (!primarySurface) return 0;
    // A lock may hand out the surface at another address (after a restore): follow it.
    BYTE* before = static_cast<BYTE*>(surfaceDesc.lpSurface);
    HRESULT hr = primarySurface->Lock(nullptr, &surfaceDesc, 4, nullptr);
    // A lost surface is restored and locked once more; a second failure skips this frame.
    if (hr == DDERR_SURFACELOST) {
      if (!directDraw || directDraw->RestoreAllSurfaces() != DD_OK) return 0;
      hr = primarySurface->Lock(nullptr, &surfaceDesc, 4, nullptr);
    }
    if (hr != DD_OK) return 0;
    // Moved by the difference, not set to the new address, because Init may have shifted
    // frameBuffer from the surface's start.
    frameBuffer += static_cast<BYTE*>(surfaceDesc.lpSurface) - before;
    std::memcpy(frameBuffer, backBuffer, backBufferBytes);
    primarySurface->Unlock(nullptr);
    return 1;
  }
  if (mode == DISPLAY_RAWFB) {
    if (!frameBuffer) return 0;
    std::memcpy(frameBuffer, backBuffer, backBufferBytes);
    return 1;
  }
  if (mode != DISPLAY_GDI || !windowDC || !gdiBitmap) return 0;
  HDC memory = CreateCompatibleDC(windowDC);
  SetBitmapBits(gdiBitmap, backBufferBytes, backBuffer);
  HGDIOBJ old = SelectObject(memory, gdiBitmap);
  BitBlt(windowDC, 0, 0, screenWidth, screenHeight, memory, 0, 0, SRCCOPY);
  // Takes gdiBitmap off the temporary DC before that is deleted, leaving it free for the next
  // frame.
  SelectObject(memory, old);
  DeleteDC(memory);
  return 1;
}

// Gives the keys up and makes Present refuse with SCREEN_ERR_SUSPENDED until Resume. The back
// buffer keeps its picture.
BOOL Screen::Suspend() {
  if (gxCloseInput)
    gxCloseInput();
  else
    AllKeys(FALSE);
  suspended = true;
  return 1;
}

BOOL Screen::Resume() {
  if (gxOpenInput)
    gxOpenInput();
  else
    AllKeys(TRUE);
  // The surface is restored before Present is allowed again.
  if (mode == DISPLAY_DDRAW) RestoreSurface();
  suspended = false;
  return 1;
}

void Screen::RestoreSurface() {
  if (mode != DISPLAY_DDRAW || !primarySurface || !directDraw) return;
  if (primarySurface->IsLost() != DD_OK) directDraw->RestoreAllSurfaces();
}

// CDS_TEST asks without changing the display. The structure starts zeroed, so if nothing is filled
// in the answer is ROTATION_0.
BYTE GetDisplayOrientation() {
  DEVMODE dm = {};
  dm.dmSize = sizeof(DEVMODE);
  dm.dmFields = DM_DISPLAYORIENTATION;
  ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_TEST, nullptr);
  return BYTE(dm.dmDisplayOrientation);
}
