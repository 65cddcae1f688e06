// DirectDraw as the display back end loads it from ddraw.dll at run time. Our own declarations:
// only what the back end calls, with the numeric values it relies on.
#pragma once

#include "platform/base/types.h"

#define DD_OK ((HRESULT)0L)
#define DDERR_SURFACELOST ((HRESULT)0x887601C2L)
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_NOCOOPERATIVELEVELSET ((HRESULT)0x887600D4L)
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_NODIRECTDRAWHW ((HRESULT)0x88760253L)

#define DDSD_CAPS 0x00000001u
#define DDSCAPS_PRIMARYSURFACE 0x00000040u
#define DDSCAPS_SYSTEMMEMORY 0x00000080u
#define DDSCAPS_VIDEOMEMORY 0x00000100u

#define DDSD_HEIGHT 0x00000002u
#define DDSD_WIDTH 0x00000004u
#define DDSD_PITCH 0x00000008u
#define DDSD_XPITCH 0x00000010u
#define DDSD_PIXELFORMAT 0x00001000u
#define DDSD_LPSURFACE 0x00000800u

#define DDPF_RGB 0x00000040u

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS {
  DWORD dwCaps;
};

struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;   // bytes from one row to the next
  LONG lXPitch;  // bytes from one pixel to the next
  LPVOID lpSurface;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

struct DDCAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DDSCAPS ddsCaps;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
};

// The objects of the loaded module. They are made by DirectDrawCreate and CreateSurface and end
// with their last Release; a surface holds its DirectDraw object.
class IDirectDraw;

class IDirectDrawSurface {
 public:
  HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event);
  HRESULT Unlock(RECT* rect);
  HRESULT IsLost();
  HRESULT Restore();
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IDirectDraw;
  explicit IDirectDrawSurface(IDirectDraw* owner);
  IDirectDraw* owner_;
  ULONG references_ = 1;
  uint32_t epoch_;  // the panel's surface epoch when made or last restored
};

class IDirectDraw {
 public:
  HRESULT SetCooperativeLevel(HWND window, DWORD flags);
  HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps);
  HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer);
  HRESULT RestoreAllSurfaces();
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IDirectDrawSurface;
  friend HRESULT DirectDrawCreate(void* driverGuid, IDirectDraw** directDraw, void* outer);
  IDirectDraw() = default;
  ULONG references_ = 1;
  HWND window_ = nullptr;
  bool cooperative_ = false;
  IDirectDrawSurface* primary_ = nullptr;  // not owned; cleared by its last Release
};

// The entry point "DirectDrawCreate" of ddraw.dll.
typedef HRESULT (*DirectDrawCreateProc)(void* driverGuid, IDirectDraw** directDraw, void* outer);

// ddraw.dll's entry point (reached through LoadLibrary and GetProcAddress, as on the device).
HRESULT DirectDrawCreate(void* driverGuid, IDirectDraw** directDraw, void* outer);
