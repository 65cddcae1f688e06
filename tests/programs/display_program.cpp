// Fills the screen with the display tests' pattern through one back end, writes "filled" to the
// trace, then answers messages until the device halts. Arguments: HOW [VARIANT].
//   rawfb | ddraw | gdi       a full-screen window shown through that back end
//   stack                     a topmost window red over its top half, a full-screen GDI window
//                             with the pattern under it
//   direct-over-gdi           a red full-screen GDI window under a topmost window that writes
//                             the pattern through the raw frame buffer
//   report                    what the display answers
//   surfaces                  a DirectDraw primary surface lost and restored (test request,
//                             then the display turned)
//   turn                      a full-screen window while the display turns to 90 degrees
//   gdi-turn                  the pattern through GDI before and after the display turns to 90
//                             degrees, through one kept window DC
//   power-off | power-on      the display power escape
//   capture                   the pattern through the raw frame buffer, read back from the
//                             screen's DC
// The checks' results go into the "filled" line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ddraw/ddraw.h"
#include "platform/display/display.h"
#include "platform/gdi/gdi.h"
#include "platform/ipc/client.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/time.h"
#include "platform/shell/shell.h"
#include "platform/window/window.h"
#include "tests/programs/display_pattern.h"

namespace {

int g_variant = 0;
WPARAM g_setting = 0;  // the last WM_SETTINGCHANGE's wParam
LPARAM g_size = 0;     // the last WM_SIZE's lParam

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  if (message == WM_SETTINGCHANGE) g_setting = wparam;
  if (message == WM_SIZE) g_size = lparam;
  return DefWindowProc(hwnd, message, wparam, lparam);
}

// As a full-screen program does, the window hides the shell's task bar.
HWND MakeWindow(DWORD ex_style, int width, int height) {
  HWND window = CreateWindowEx(ex_style, u"DisplayTest", u"", WS_VISIBLE, 0, 0, width, height,
                               nullptr, nullptr, nullptr, nullptr);
  SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
  return window;
}

uint16_t Native(bool rgb555, uint32_t rgb) {
  uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return rgb555 ? uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                : uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

// Logical pixel (x, y) of a back buffer laid out as the panel is, seen through the view of the
// display's orientation (x, y steps 2 and 2 x panel width).
BYTE* ViewPixel(BYTE* base, LONG pw, LONG ph, DWORD orientation, LONG x, LONG y) {
  const ptrdiff_t xs = 2, ys = 2 * ptrdiff_t(pw);
  switch (orientation) {
    case DMDO_90:
      return base + ys * (ph - 1) - ys * x + xs * y;
    case DMDO_180:
      return base + ph * ys - xs - xs * x - ys * y;
    case DMDO_270:
      return base + xs * (pw - 1) + ys * x - xs * y;
    default:
      return base + xs * x + ys * y;
  }
}

DWORD Orientation() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_DISPLAYORIENTATION;
  ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr);
  return mode.dmDisplayOrientation;
}

bool FillRaw(HWND window, LONG w, LONG h) {
  HDC dc = GetDC(window);
  RAWFRAMEBUFFERINFO info{};
  int got =
      ExtEscape(dc, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info));
  ReleaseDC(window, dc);
  if (got <= 0 || info.wBPP != 16 || info.cxStride != 2) return false;
  DWORD o = Orientation();
  auto* base = static_cast<BYTE*>(info.pFramePointer);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      uint16_t v = Native(info.wFormat == FORMAT_555, pattern::Colour(x, y, g_variant));
      std::memcpy(ViewPixel(base, info.cxPixels, info.cyPixels, o, x, y), &v, 2);
    }
  return true;
}

bool FillDirectDraw(HWND window, LONG w, LONG h) {
  HMODULE module = LoadLibrary(u"ddraw.dll");
  auto create = reinterpret_cast<DirectDrawCreateProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, u"DirectDrawCreate")));
  IDirectDraw* dd = nullptr;
  if (!create || create(nullptr, &dd, nullptr) != DD_OK) return false;
  dd->SetCooperativeLevel(window, 0);
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
  IDirectDrawSurface* surface = nullptr;
  if (dd->CreateSurface(&desc, &surface, nullptr) != DD_OK) return false;
  if (surface->Lock(nullptr, &desc, 8, nullptr) != DD_OK || LONG(desc.dwWidth) != w) return false;
  bool rgb555 = desc.ddpfPixelFormat.dwGBitMask == 0x03E0;
  auto* base = static_cast<BYTE*>(desc.lpSurface);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      uint16_t v = Native(rgb555, pattern::Colour(x, y, g_variant));
      std::memcpy(base + ptrdiff_t(x) * desc.lXPitch + ptrdiff_t(y) * desc.lPitch, &v, 2);
    }
  surface->Unlock(nullptr);
  return true;  // the objects stay, as a program keeps its display
}

// As the GDI back end presents: a 565 bitmap set from a buffer and blitted to the window's DC
// (`kept`, or one taken for the blit).
bool FillGdi(HWND window, LONG w, LONG h, HDC kept = nullptr) {
  std::string pixels(size_t(w) * size_t(h) * 2, '\0');
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      uint16_t v = Native(false, pattern::Colour(x, y, g_variant));
      std::memcpy(&pixels[(size_t(y) * size_t(w) + size_t(x)) * 2], &v, 2);
    }
  HBITMAP bitmap = CreateBitmap(w, h, 1, 16, nullptr);
  HDC window_dc = kept ? kept : GetDC(window);
  HDC memory = CreateCompatibleDC(window_dc);
  SetBitmapBits(bitmap, DWORD(pixels.size()), pixels.data());
  HGDIOBJ old = SelectObject(memory, bitmap);
  BOOL ok = BitBlt(window_dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  if (!kept) ReleaseDC(window, window_dc);
  return ok;
}

void FillRed(HWND window, LONG w, LONG h) {
  HDC dc = GetDC(window);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, w, h};
  FillRect(dc, &all, red);
  DeleteObject(red);
  ReleaseDC(window, dc);
}

std::string Num(const char* key, long long v) {
  return ",\"" + std::string(key) + "\":" + std::to_string(v);
}

std::string Text(const char* key, const WCHAR* text) {
  std::string out = ",\"" + std::string(key) + "\":\"";
  for (; *text; ++text) out += char(*text);
  return out + "\"";
}

std::string g_report;  // JSON members after "ok"

std::string Escapes() {
  HDC screen = GetDC(nullptr);
  std::string out;
  for (DWORD code : {DWORD(GETRAWFRAMEBUFFER), DWORD(SETPOWERMANAGEMENT), DWORD(1234)}) {
    char key[32];
    std::snprintf(key, sizeof key, "esc%u", unsigned(code));
    out += Num(key, ExtEscape(screen, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code),
                              0, nullptr));
  }
  VIDEO_POWER_MANAGEMENT bad{8, 1, VideoPowerOff};
  out += Num("badpower", ExtEscape(screen, SETPOWERMANAGEMENT, sizeof bad,
                                   reinterpret_cast<LPCSTR>(&bad), 0, nullptr));
  ReleaseDC(nullptr, screen);
  return out;
}

bool Report() {
  HDC screen = GetDC(nullptr);
  g_report += Num("cx", GetSystemMetrics(SM_CXSCREEN)) + Num("cy", GetSystemMetrics(SM_CYSCREEN));
  g_report += Num("dpi", GetDeviceCaps(screen, LOGPIXELSX)) +
              Num("dpiy", GetDeviceCaps(screen, LOGPIXELSY));
  g_report +=
      Num("bits", GetDeviceCaps(screen, BITSPIXEL)) + Num("horz", GetDeviceCaps(screen, HORZRES));
  g_report += Num("vert", GetDeviceCaps(screen, VERTRES));
  ReleaseDC(nullptr, screen);
  WCHAR text[128];
  if (SystemParametersInfo(SPI_GETOEMINFO, sizeof text, text, 0)) g_report += Text("oem", text);
  if (SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof text, text, 0))
    g_report += Text("platform", text);
  g_report += Num("small", SystemParametersInfo(SPI_GETOEMINFO, 4, text, 0));
  g_report += Num("orientation", Orientation());
  g_report += Num("ddraw", LoadLibrary(u"ddraw.dll") != nullptr);
  g_report += Num("gx", LoadLibrary(u"\\Windows\\GX.DLL") != nullptr);
  SetLastError(0);
  LoadLibrary(u"none.dll");
  g_report += Num("error", GetLastError());
  g_report += Escapes();
  return true;
}

bool Power(bool on) {
  HDC screen = GetDC(nullptr);
  VIDEO_POWER_MANAGEMENT power{sizeof(VIDEO_POWER_MANAGEMENT), 1,
                               on ? VideoPowerOn : VideoPowerOff};
  int done = ExtEscape(screen, SETPOWERMANAGEMENT, sizeof power, reinterpret_cast<LPCSTR>(&power),
                       0, nullptr);
  ReleaseDC(nullptr, screen);
  return done > 0;
}

HRESULT LockOnce(IDirectDrawSurface* surface, DDSURFACEDESC* desc) {
  desc->dwSize = sizeof *desc;
  HRESULT hr = surface->Lock(nullptr, desc, 4, nullptr);
  if (hr == DD_OK) surface->Unlock(nullptr);
  return hr;
}

bool Turn(DWORD orientation) {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_DISPLAYORIENTATION;
  mode.dmDisplayOrientation = orientation;
  return ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr) == DISP_CHANGE_SUCCESSFUL;
}

bool Surfaces(HWND window) {
  HMODULE module = LoadLibrary(u"ddraw.dll");
  auto create = reinterpret_cast<DirectDrawCreateProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "DirectDrawCreate")));
  IDirectDraw* dd = nullptr;
  if (!create || create(nullptr, &dd, nullptr) != DD_OK) return false;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* surface = nullptr;
  g_report +=
      Num("early", dd->CreateSurface(&desc, &surface, nullptr) == DDERR_NOCOOPERATIVELEVELSET);
  dd->SetCooperativeLevel(window, 0);
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  dd->GetCaps(&caps, nullptr);
  g_report += Num("caps", caps.ddsCaps.dwCaps) + Num("vidfree", caps.dwVidMemFree);
  if (dd->CreateSurface(&desc, &surface, nullptr) != DD_OK) return false;
  g_report += Num("lock1", LockOnce(surface, &desc) == DD_OK);
  ipc::Call<ipc::DisplayLoseSurfaces>();
  g_report += Num("lock2", LockOnce(surface, &desc) == DDERR_SURFACELOST);
  g_report += Num("lost", surface->IsLost() == DDERR_SURFACELOST);
  g_report += Num("restore", dd->RestoreAllSurfaces() == DD_OK);
  g_report += Num("lock3", LockOnce(surface, &desc) == DD_OK);
  if (!Turn(DMDO_90)) return false;
  g_report += Num("lock4", LockOnce(surface, &desc) == DDERR_SURFACELOST);
  dd->RestoreAllSurfaces();
  g_report += Num("lock5", LockOnce(surface, &desc) == DD_OK);
  g_report += Num("w", desc.dwWidth) + Num("h", desc.dwHeight) + Num("xpitch", desc.lXPitch) +
              Num("pitch", desc.lPitch);
  Turn(DMDO_0);
  surface->Release();
  dd->Release();
  FreeLibrary(module);
  return true;
}

// Runs the window's messages until WM_SETTINGCHANGE (or two seconds pass).
void AwaitSettingChange() {
  MSG msg;
  for (DWORD start = GetTickCount(); !g_setting && GetTickCount() - start < 2000;) {
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      Sleep(1);
      continue;
    }
    DispatchMessage(&msg);
  }
}

bool TurnWindow(HWND window) {
  if (!Turn(DMDO_90)) return false;
  AwaitSettingChange();
  RECT r{};
  GetWindowRect(window, &r);
  g_report += Num("setting", LONG(g_setting)) + Num("right", r.right) + Num("bottom", r.bottom);
  g_report += Num("sizew", LOWORD(g_size)) + Num("sizeh", HIWORD(g_size));
  g_report += Num("cx", GetSystemMetrics(SM_CXSCREEN)) + Num("cy", GetSystemMetrics(SM_CYSCREEN));
  DEVMODEW bad{};
  bad.dmSize = sizeof bad;
  bad.dmFields = DM_DISPLAYORIENTATION;
  bad.dmDisplayOrientation = 3;
  g_report += Num("badmode", ChangeDisplaySettingsEx(nullptr, &bad, nullptr, 0, nullptr));
  bad.dmSize = 100;
  g_report += Num("badsize", ChangeDisplaySettingsEx(nullptr, &bad, nullptr, CDS_TEST, nullptr));
  return true;
}

// Reads the screen back through a 24-bit DIB, as a capture of the display does.
bool Capture(HWND window, LONG w, LONG h) {
  if (!FillRaw(window, w, h)) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  BOOL ok = BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  long mismatches = 0;
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  for (LONG y = 0; ok && y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      const BYTE* p = static_cast<const BYTE*>(bits) + size_t(y) * stride + size_t(x) * 3;
      uint32_t got = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      if (Native(false, got) != Native(false, pattern::Colour(x, y, g_variant))) ++mismatches;
    }
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  g_report += Num("mismatches", mismatches);
  return ok;
}

bool Fill(const std::string& how) {
  const LONG w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  if (how == "stack") {
    HWND top = MakeWindow(WS_EX_TOPMOST, w, h / 2);
    FillRed(top, w, h / 2);
    return FillGdi(MakeWindow(0, w, h), w, h);
  }
  if (how == "direct-over-gdi") {
    FillRed(MakeWindow(0, w, h), w, h);
    return FillRaw(MakeWindow(WS_EX_TOPMOST, w, h), w, h);
  }
  if (how == "power-off" || how == "power-on") return Power(how == "power-on");
  if (how == "report") return Report();
  HWND window = MakeWindow(0, w, h);
  if (how == "surfaces") return Surfaces(window);
  if (how == "turn") return TurnWindow(window);
  if (how == "capture") return Capture(window, w, h);
  if (how == "gdi-turn") {  // as the GDI back end: one window DC kept while the screen turns
    HDC kept = GetDC(window);
    if (!FillGdi(window, w, h, kept) || !Turn(DMDO_90)) return false;
    AwaitSettingChange();
    return FillGdi(window, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), kept);
  }
  if (how == "rawfb") return FillRaw(window, w, h);
  if (how == "ddraw") return FillDirectDraw(window, w, h);
  if (how == "gdi") return FillGdi(window, w, h);
  return false;
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Procedure;
  wc.lpszClassName = u"DisplayTest";
  RegisterClass(&wc);
  std::string how;
  for (LPWSTR p = command_line; *p; ++p) how += char(*p);
  size_t space = how.find(' ');
  if (space != std::string::npos) {
    g_variant = std::atoi(how.c_str() + space + 1);
    how.resize(space);
  }
  bool ok = Fill(how);
  ipc::Call<ipc::TraceLine>({"filled", std::string("\"how\":\"") + how +
                                           "\",\"variant\":" + std::to_string(g_variant) +
                                           ",\"ok\":" + (ok ? "true" : "false") + g_report});
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  return ok ? 0 : 1;
}
