// The program's one display: a back buffer of native 16-bit pixels in the hardware's layout, four
// rotated views of it that the blits draw into, and the back end that shows it.
#pragma once

#include "graphics/brush.h"
#include "platform/base/types.h"
#include "platform/ddraw/ddraw.h"

class IImagingFactory;

// Display modes.
constexpr BYTE DISPLAY_RAWFB = 1;
constexpr BYTE DISPLAY_DDRAW = 2;
constexpr BYTE DISPLAY_GDI = 3;

// Values of Screen::lastError.
constexpr DWORD SCREEN_ERR_INIT = 100;
constexpr DWORD SCREEN_ERR_NOMEM = 102;
constexpr DWORD SCREEN_ERR_SUSPENDED = 105;
constexpr DWORD SCREEN_ERR_NULLOBJ = 113;

// Imaging pixel-format codes of the two native formats.
constexpr DWORD SCREEN_FORMAT_RGB565 = 0x21006;
constexpr DWORD SCREEN_FORMAT_RGB555 = 0x21005;

// Rotation codes of views and display orientations: 90 degree steps clockwise.
constexpr BYTE ROTATION_0 = 0;
constexpr BYTE ROTATION_90 = 1;
constexpr BYTE ROTATION_180 = 2;
constexpr BYTE ROTATION_270 = 4;

typedef int (*GXInputProc)();

class Screen {
 public:
  Screen() = default;
  ~Screen() { Close(); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Back end (screen_backend.cpp).
  int Init(HWND window, BYTE& mode);  // 1, or negative on failure
  BOOL InitGdi();
  BOOL InitRawFrameBuffer();
  BOOL InitDirectDraw();
  void Close();
  BOOL Shutdown();
  BOOL Present();
  BOOL Suspend();
  BOOL Resume();
  void RestoreSurface();

  // Pixel format and views.
  void UsePixelFormat(DWORD format);  // sets pixelFormat and the shift and mask constants
  BOOL CanDraw();
  BOOL SetView(BYTE code);
  BOOL SetOrientation(BYTE code);
  BOOL SetRotation(BYTE code);

  // Drawing straight into the back buffer.
  WORD MakeColor(BYTE r, BYTE g, BYTE b) const;
  BOOL Clear(WORD colour);
  BOOL DrawHLine(int x1, int y1, int x2, int y2, WORD colour, BYTE opacity);
  BOOL FillRect(int x1, int y1, int x2, int y2, BYTE opacity, bool rounded);
  BOOL FadeOut(BYTE step);
  BOOL ToGrey();
  // Darkens to level/32: the whole back buffer when all four corners are 0, else the rectangle
  // [min x, max x) x [min y, max y) of the view, clipped to it.
  BOOL Dim(BYTE level, int x1, int y1, int x2, int y2);
  Brush* Select(Brush* newBrush);

  LONG nativeXStep = 0;  // bytes between back-buffer pixels along the display's x and y
  LONG nativeYStep = 0;
  LONG viewWidth = 0;
  LONG viewHeight = 0;
  LONG viewXStep = 0;  // bytes, may be negative
  LONG viewYStep = 0;
  BYTE spreadShift = 0;
  BYTE redShift = 0;
  BYTE greenLoss = 0;
  DWORD spreadMask = 0;
  DWORD greenMask = 0;
  BYTE orientation = 0;  // display orientation at initialisation
  BYTE rotation = 0;     // rotation code of the current view
  IImagingFactory* imagingFactory = nullptr;
  DWORD pixelFormat = 0;
  bool columnWalk = false;  // rotations 1 and 4: blits walk view columns in the inner loop
  BYTE* viewOrigin270 = nullptr;
  BYTE* viewOrigin90 = nullptr;
  BYTE* viewOrigin180 = nullptr;
  BYTE* viewOrigin0 = nullptr;
  WORD* backBuffer = nullptr;
  BYTE* viewOrigin = nullptr;
  BYTE* frameBuffer = nullptr;
  LONG screenWidth = 0;
  LONG screenHeight = 0;
  LONG hwXStep = 0;
  LONG hwYStep = 0;
  LONG bitsPerPixel = 0;
  BYTE mode = 0;
  IDirectDraw* directDraw = nullptr;
  DDSURFACEDESC surfaceDesc = {};
  IDirectDrawSurface* primarySurface = nullptr;
  HMODULE gxModule = nullptr;
  HMODULE ddrawModule = nullptr;
  DirectDrawCreateProc directDrawCreate = nullptr;
  DWORD pixelCount = 0;
  DWORD backBufferBytes = 0;
  bool suspended = false;
  HWND window = nullptr;
  HDC windowDC = nullptr;
  HBITMAP gdiBitmap = nullptr;
  DWORD lastError = 0;
  GXInputProc gxOpenInput = nullptr;
  GXInputProc gxCloseInput = nullptr;
  Brush* pen = nullptr;  // selected, not owned
  Brush* brush = nullptr;

 private:
  void SelectView(BYTE* origin, LONG width, LONG height, LONG xStep, LONG yStep);
  BYTE* ViewPixel(LONG x, LONG y) const {
    return viewOrigin + ptrdiff_t(x) * viewXStep + ptrdiff_t(y) * viewYStep;
  }
  void FillViewRow(LONG y, LONG left, LONG right, WORD colour, BYTE opacity);
};

// A rotation code for an angle in degrees: 90 gives 1, 180 gives 2, 270 gives 4, anything else 0.
BYTE AngleToRotation(int degrees);

// The display's orientation now, as a rotation code (screen_backend.cpp).
BYTE GetDisplayOrientation();
