// The display: screen metrics, system parameters, the display orientation, the display driver's
// escapes (raw frame buffer, power) and taking all hardware keys. Our own declarations.
#pragma once

#include "platform/base/types.h"

// GetSystemMetrics: the screen in its current orientation.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
int GetSystemMetrics(int index);

// SystemParametersInfo.
#define SPI_GETWORKAREA 48u
#define SPI_GETPLATFORMTYPE 257u
#define SPI_GETOEMINFO 258u
// SPI_GETWORKAREA fills a RECT; the two texts fill `param` bytes at `data`, terminated (too
// small a buffer fails with ERROR_INSUFFICIENT_BUFFER).
BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT win_ini);
inline BOOL SystemParametersInfo(UINT action, UINT param, LPVOID data, UINT win_ini) {
  return SystemParametersInfoW(action, param, data, win_ini);
}

// Display settings: only the orientation can be read or changed.
#define DM_DISPLAYORIENTATION 0x00800000u
#define DM_DISPLAYQUERYORIENTATION 0x01000000u
#define DMDO_0 0u
#define DMDO_90 1u
#define DMDO_180 2u
#define DMDO_270 4u
#define CDS_TEST 0x00000002u
#define DISP_CHANGE_SUCCESSFUL 0L
#define DISP_CHANGE_FAILED (-1L)
#define DISP_CHANGE_BADMODE (-2L)
#define DISP_CHANGE_BADPARAM (-5L)

#define CCHDEVICENAME 32

struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;  // sizeof(DEVMODEW)
  WORD dmDriverExtra;
  DWORD dmFields;
  BYTE dmOther[108];  // the printer and mode fields, not used here
  DWORD dmDisplayOrientation;
  DWORD dmDisplayQueryOrientation;  // with DM_DISPLAYQUERYORIENTATION: the codes the display can
                                    // take, as bits (DMDO_90 | DMDO_180 | DMDO_270)
};
typedef DEVMODEW DEVMODE;
static_assert(sizeof(DEVMODEW) == 192);

// With CDS_TEST: fills dmDisplayOrientation (and the query) and changes nothing. Without it: turns
// the display to dmDisplayOrientation; the programs' full-screen windows are fitted to the new
// screen and every top-level window gets WM_SETTINGCHANGE.
LONG ChangeDisplaySettingsEx(LPCWSTR device, DEVMODEW* mode, HWND window, DWORD flags,
                             LPVOID param);

// Display driver escapes.
#define QUERYESCSUPPORT 8
#define SETPOWERMANAGEMENT 6147
#define GETRAWFRAMEBUFFER 0x00020001

#define FORMAT_565 1
#define FORMAT_555 2

struct RAWFRAMEBUFFERINFO {
  WORD wFormat;         // FORMAT_565 or FORMAT_555
  WORD wBPP;            // 16
  void* pFramePointer;  // the panel's first pixel, writable for the process's life
  int cxStride;         // bytes from one pixel to the next along x
  int cyStride;         // bytes from one row to the next
  int cxPixels;         // the panel as it is mounted (not turned with the orientation)
  int cyPixels;
};

#define VideoPowerOn 1u
#define VideoPowerStandBy 2u
#define VideoPowerSuspend 3u
#define VideoPowerOff 4u

struct VIDEO_POWER_MANAGEMENT {
  ULONG Length;  // 12
  ULONG DPMSVersion;
  ULONG PowerState;
};

// QUERYESCSUPPORT (input: the escape code as a DWORD): 1 when supported, else 0. The others: > 0
// on success, 0 when the escape is not supported, < 0 for bad arguments.
int ExtEscape(HDC dc, int escape, int in_size, LPCSTR in, int out_size, LPSTR out);

// All hardware keys go to this program (TRUE) or back to the shell (FALSE).
BOOL AllKeys(BOOL all);
