// Screen metrics, system parameters, the orientation and the display driver's escapes, answered
// from the device's panel.
#include "platform/display/display.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/display/local.h"
#include "platform/ipc/client.h"

namespace display {
namespace {

// Nothing is erased from the deque, because Panel() hands out pointers that callers keep using
// after `lock` is released; push_back on a deque leaves references to older elements valid, where
// a vector could move them. A process that goes from folder A to B and back to A holds three
// mappings.
struct Panels {
  std::mutex lock;
  std::string folder;
  std::deque<panel::Mapping> mappings;  // the last one is the current device's
};

Panels& GetPanels() {
  static Panels* panels = new Panels;  // used from static initialisation and until exit
  return *panels;
}

// The work area as the shell keeps it: the screen below its task bar. False without a device.
bool ShellWorkArea(RECT* area) {
  // On an error `area` keeps what the caller put there, and SPI_GETWORKAREA relies on that for its
  // fallback.
  auto got = ipc::Call<ipc::ShellWorkArea>();
  if (got.error) return false;
  *area = RECT{got.area.left, got.area.top, got.area.right, got.area.bottom};
  return true;
}

// `bytes` must cover the terminator too: a text of 3 characters needs (3 + 1) * 2 = 8, so a buffer
// of 7 fails and nothing is written.
BOOL CopyText(const char16_t* text, UINT bytes, LPVOID data) {
  size_t n = 0;
  while (text[n]) ++n;
  if (!data || bytes < (n + 1) * sizeof(WCHAR)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, text, (n + 1) * sizeof(WCHAR));
  return TRUE;
}

const panel::Mapping* PanelOrFail() {
  const panel::Mapping* p = Panel();
  if (!p) SetLastError(ERROR_NOT_READY);
  return p;
}

// ---- escapes

int RawFrameBuffer(HDC dc, int out_size, LPSTR out) {
  const panel::Mapping* p = Panel();
  // 0 tells the caller the escape is unsupported, so this comes before the argument check, which
  // answers -1.
  if (!p || !p->header()->raw_frame_buffer) return 0;
  if (!out || out_size < int(sizeof(RAWFRAMEBUFFERINFO))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  RAWFRAMEBUFFERINFO info{};
  info.wFormat = WORD(p->header()->format == panel::kRgb555 ? FORMAT_555 : FORMAT_565);
  info.wBPP = 16;
  info.pFramePointer = p->pixels();
  info.cxStride = 2;
  info.cyStride = p->stride();
  info.cxPixels = int(p->header()->width);
  info.cyPixels = int(p->header()->height);
  std::memcpy(out, &info, sizeof info);
  // From here the program holds a pointer into the panel, so its window is noted as drawing there
  // directly; the failed paths above leave it unmarked.
  NoteDirect(WindowOfDC(dc));
  return 1;
}

int PowerManagement(int in_size, LPCSTR in) {
  VIDEO_POWER_MANAGEMENT request{};
  if (!in || in_size < int(sizeof request)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::memcpy(&request, in, sizeof request);
  if (request.Length != sizeof request || request.PowerState < VideoPowerOn ||
      request.PowerState > VideoPowerOff) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The request carries one bool: state 1 sends true, while 2 (standby), 3 (suspend) and 4 (off)
  // all send false.
  bool on = request.PowerState == VideoPowerOn;
  if (ipc::Call<ipc::DisplayPower>({on}).error) {
    SetLastError(ERROR_NOT_READY);
    return -1;
  }
  return 1;
}

bool Supported(DWORD escape) {
  const panel::Mapping* p = Panel();
  switch (escape) {
    case QUERYESCSUPPORT:
    case SETPOWERMANAGEMENT:
      return p != nullptr;
    case GETRAWFRAMEBUFFER:
      return p && p->header()->raw_frame_buffer;
    default:
      return false;
  }
}

}  // namespace

// The folder is asked for on every call, so a changed one is noticed at once. The lock covers both
// the check and the mapping, so two threads arriving first do not map twice.
const panel::Mapping* Panel() {
  Panels& panels = GetPanels();
  std::lock_guard<std::mutex> guard(panels.lock);
  std::string folder = ipc::DeviceFolder();
  bool current = folder == panels.folder && !panels.mappings.empty();
  if (current) return &panels.mappings.back();
  panel::Mapping m;
  // A failed Open changes nothing in `panels`, so the next call tries again.
  if (!m.Open(folder + "/" + panel::kFileName)) return nullptr;
  panels.folder = folder;
  panels.mappings.push_back(std::move(m));
  const panel::Mapping& p = panels.mappings.back();
  gdi::SetDisplayCaps({p.LogicalWidth(), p.LogicalHeight(), int(p.header()->dpi),
                       panel::GdiFormat(p.header()->format)});
  return &p;
}

}  // namespace display

using display::PanelOrFail;

int GetSystemMetrics(int index) {
  const panel::Mapping* p = display::Panel();
  if (!p) return 0;
  switch (index) {
    case SM_CXSCREEN:
      return p->LogicalWidth();
    case SM_CYSCREEN:
      return p->LogicalHeight();
    default:
      return 0;
  }
}

BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT) {
  const panel::Mapping* p = PanelOrFail();
  if (!p) return FALSE;
  switch (action) {
    case SPI_GETOEMINFO:
      return display::CopyText(p->header()->oem, param, data);
    case SPI_GETPLATFORMTYPE:
      return display::CopyText(p->header()->platform_type, param, data);
    case SPI_GETWORKAREA: {
      if (!data) break;
      RECT area{0, 0, p->LogicalWidth(), p->LogicalHeight()};
      // The result is ignored: without an answer from the shell the whole screen stays in `area`.
      display::ShellWorkArea(&area);
      std::memcpy(data, &area, sizeof area);
      return TRUE;
    }
    default:
      break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

LONG ChangeDisplaySettingsEx(LPCWSTR device, DEVMODEW* mode, HWND, DWORD flags, LPVOID) {
  if (device || !mode || mode->dmSize != sizeof(DEVMODEW)) return DISP_CHANGE_BADPARAM;
  const panel::Mapping* p = display::Panel();
  if (!p) return DISP_CHANGE_FAILED;
  if (flags & CDS_TEST) {
    if (mode->dmFields & DM_DISPLAYORIENTATION)
      mode->dmDisplayOrientation = p->header()->orientation.load();
    // The answer is 1 | 2 | 4 = 7; DMDO_0 is 0 and so has no bit of its own.
    if (mode->dmFields & DM_DISPLAYQUERYORIENTATION)
      mode->dmDisplayQueryOrientation = DMDO_90 | DMDO_180 | DMDO_270;
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (!(mode->dmFields & DM_DISPLAYORIENTATION)) return DISP_CHANGE_BADPARAM;
  // Accepted codes are 0, 1, 2 and 4, so 3 ends here before any request is sent.
  if (!panel::ValidOrientation(mode->dmDisplayOrientation)) return DISP_CHANGE_BADMODE;
  uint32_t error = ipc::Call<ipc::DisplayRotate>({mode->dmDisplayOrientation}).error;
  // Only a missing device counts as a failure; any other error is reported as a refused mode.
  if (error == ERROR_DEVICE_NOT_CONNECTED) return DISP_CHANGE_FAILED;
  return error ? DISP_CHANGE_BADMODE : DISP_CHANGE_SUCCESSFUL;
}

int ExtEscape(HDC dc, int escape, int in_size, LPCSTR in, int out_size, LPSTR out) {
  if (!display::IsDisplayDC(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  switch (escape) {
    case QUERYESCSUPPORT: {
      DWORD asked = 0;
      // A missing or short question counts as unsupported and sets no error here.
      if (!in || in_size < int(sizeof asked)) return 0;
      std::memcpy(&asked, in, sizeof asked);
      return display::Supported(asked) ? 1 : 0;
    }
    case GETRAWFRAMEBUFFER:
      return display::RawFrameBuffer(dc, out_size, out);
    case SETPOWERMANAGEMENT:
      return display::PowerManagement(in_size, in);
    default:
      SetLastError(ERROR_NOT_SUPPORTED);
      return 0;
  }
}

BOOL AllKeys(BOOL all) {
  // Any nonzero BOOL is sent as true.
  if (ipc::Call<ipc::DisplayKeys>({all != FALSE}).error) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  return TRUE;
}
