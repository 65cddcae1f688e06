#include "browser/crop_view.h"

#include <algorithm>

#include "browser/browsing.h"
#include "browser/grid.h"
#include "browser/picture_view.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/skin.h"
#include "common/log.h"
#include "graphics/blit.h"
#include "platform/platform.h"

ZoomState Zoom;

namespace {

constexpr UINT kCropFailedFlags = 0x40040;  // information icon, topmost

Surface& CurrentSlot() { return View.Ring[View.Current]; }

// An axis's limit and offset: a view narrower than the screen (by 2 or more) is centred, a wider
// one keeps its offset within [limit, 0].
void FitAxis(int free, int& limit, int& offset) {
  if (free >= 2) {
    limit = offset = free / 2;
    return;
  }
  limit = free;
  offset = std::clamp(offset, free, 0);
}

void UpdateIndicators() {
  const int W = Layout.W, H = Layout.H, vw = Zoom.ZoomView.width, vh = Zoom.ZoomView.height;
  Zoom.HorizontalIndicator = vw > W ? W * W / vw : 0;
  Zoom.VerticalIndicator = vh > H ? H * H / vh : 0;
}

// The limits of StartZoom: a narrower axis centred, a wider one free down to its difference.
void RecomputeLimits() {
  const int dx = Layout.W - Zoom.ZoomView.width, dy = Layout.H - Zoom.ZoomView.height;
  Zoom.minPx = dx > 1 ? dx / 2 : dx;
  Zoom.minPy = dy > 1 ? dy / 2 : dy;
}

void CentreZoomView() {
  RecomputeLimits();
  Zoom.px = (Layout.W - Zoom.ZoomView.width) / 2;
  Zoom.py = (Layout.H - Zoom.ZoomView.height) / 2;
}

void ReleaseZoom() {
  Zoom.ZoomView.Release(true);
  Zoom.CropSource.Release(true);
}

void ScaleZoomView() {
  Surface::Scale(Zoom.ZoomView, Program.Display, Zoom.CropSource, Zoom.zw, Zoom.zh, false, false);
}

void TurnAll(int code) {
  CurrentSlot().RotateInPlace(code);
  Zoom.ZoomView.RotateInPlace(code);
  Zoom.CropSource.RotateInPlace(code);
  std::swap(View.BoxWidth, View.BoxHeight);
  std::swap(Zoom.pw, Zoom.ph);
  std::swap(Zoom.mw, Zoom.mh);
  std::swap(Zoom.zw, Zoom.zh);
  View.TurnedSinceLoad = true;
}

void TurnCropView(bool clockwise) {
  const Surface& p = CurrentSlot();
  const bool fitted = p.width < Layout.W && p.height < Layout.H;
  TurnAll(clockwise ? ROTATION_90 : ROTATION_270);
  View.Rotation = clockwise ? TurnClockwise(View.Rotation) : TurnAnticlockwise(View.Rotation);
  const bool fitsNow = p.width < Layout.W && p.height < Layout.H;
  if ((!fitted && fitsNow) || p.width > Layout.W || p.height > Layout.H)
    LoadRingSlot(View.Current, View.Rotation, CurrentPicturePath());
  const int W = Layout.W, H = Layout.H, oldX = Zoom.px, oldY = Zoom.py;
  Zoom.py = oldX + (H - W) / 2;
  Zoom.px = oldY + (W - H) / 2;
  RecomputeLimits();
  FitAxis(Layout.W - Zoom.ZoomView.width, Zoom.minPx, Zoom.px);
  FitAxis(Layout.H - Zoom.ZoomView.height, Zoom.minPy, Zoom.py);
  UpdateIndicators();
}

void ZoomIn() {
  if (Zoom.zw == Zoom.mw) return;
  const int grown = Zoom.zw + 2 * (Zoom.zw >> 5);
  if (grown < Zoom.mw) {
    Zoom.px -= Zoom.zw >> 5;
    Zoom.zw = grown;
    const int zh = int(int64_t(Zoom.ph) * Zoom.zw / std::max(Zoom.pw, 1));
    Zoom.py -= (zh - Zoom.zh) / 2;
    Zoom.zh = zh;
    ScaleZoomView();
  } else {
    // The last step: the offsets move by half of what is left to the full size.
    Zoom.px -= (Zoom.mw - Zoom.zw) / 2;
    Zoom.py -= (Zoom.mh - Zoom.zh) / 2;
    Zoom.zw = Zoom.mw;
    Zoom.zh = Zoom.mh;
    Surface::Crop(Zoom.ZoomView, Zoom.CropSource, 0, 0, 0, 0, 0);
  }
  RecomputeLimits();
}

void ZoomOut() {
  if (Zoom.zw > (119 << Layout.Shift) || Zoom.zw > Zoom.pw) {
    Zoom.px += Zoom.zw >> 5;
    Zoom.zw -= 2 * (Zoom.zw >> 5);
    const int zh = int(int64_t(Zoom.ph) * Zoom.zw / std::max(Zoom.pw, 1));
    Zoom.py += (Zoom.zh - zh) / 2;
    Zoom.zh = zh;
    ScaleZoomView();
  }
  FitAxis(Layout.W - Zoom.ZoomView.width, Zoom.minPx, Zoom.px);
  FitAxis(Layout.H - Zoom.ZoomView.height, Zoom.minPy, Zoom.py);
}

void ShowCropFailure() {
  DWORD error = GetLastError();
  // A decode or an allocation that failed set no system error: the box still tells of a failure.
  if (error == ERROR_SUCCESS) error = ERROR_GEN_FAILURE;
  WCHAR* text = nullptr;
  FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0,
                reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  DebugLog(u"crop failed");
  WCHAR message[300];
  _snwprintf(message, 300, u"Image Crop Failed - %s", text ? text : u"");
  if (text) LocalFree(text);
  MessageBox(nullptr, message, u"Message", kCropFailedFlags);
}

// What the screen shows of the picture, as the wallpaper picture (turned as shown).
bool CutShownPicture(Surface& cut) {
  const int W = Layout.W, H = Layout.H;
  if (Zoom.zw == Zoom.mw) {
    // The zoom view is already turned as shown; where it does not cover the screen, black.
    if (!cut.Fill(Program.Display, W, H, 0, false, 0)) return false;
    return Surface::Compose(cut, Program.Display, Zoom.ZoomView, Zoom.px, Zoom.py, 0, 0, 0, 0,
                            SRCCOPY, 32) != 0;
  }
  return cut.CutWindow(Program.Display, CurrentSlot(), Zoom.zw, Zoom.zh, Zoom.px, Zoom.py, W, H,
                       View.Rotation) &&
         cut.RotateInPlace(View.Rotation);
}

// The BMP is written beside its final name and moved there only when whole, so that a full store
// never leaves a broken wallpaper in place of the old one.
bool SaveWallpaperBmp(const Surface& cut, LPCWSTR path) {
  WCHAR partial[MAX_PATH + 8];
  _snwprintf(partial, MAX_PATH + 8, u"%s.new", path);
  if (!cut.SaveBmp(partial)) {
    const DWORD error = GetLastError();
    DeleteFileW(partial);
    SetLastError(error);
    return false;
  }
  DeleteFileW(path);
  return MoveFileW(partial, path) != 0;
}

// The crop source: the picture's kept decoder decoded at the full zoom, turned as shown, and the
// zoom view's buffer made ready for it.
bool MakeCropSource(const Surface& picture) {
  const bool sideways = View.Rotation == ROTATION_90 || View.Rotation == ROTATION_270;
  const int w = sideways ? Zoom.mh : Zoom.mw, h = sideways ? Zoom.mw : Zoom.mh;
  if (!Zoom.CropSource.CreateBitmapFrom(Program.Display, picture, w, h)) {
    DebugLog(u"Zoom Failed 1");
    return false;
  }
  DebugLog(u"Zoom %d", int(GetTickCount()));
  if (!Zoom.CropSource.CopyFromBitmap(RECT{0, 0, w, h})) {
    DebugLog(u"Zoom Failed 2");
    return false;
  }
  Zoom.CropSource.RotateInPlace(View.Rotation);
  if (!Zoom.ZoomView.ReserveLike(Zoom.CropSource)) {
    DebugLog(u"Zoom Failed");
    return false;
  }
  return true;
}

}  // namespace

void StartZoom(UINT direction) {
  DebugLog(u"Start Zoom");
  Surface& picture = CurrentSlot();
  Zoom.pw = picture.width;
  Zoom.ph = picture.height;
  ReleaseZoom();
  Zoom.mw = Zoom.pw * Settings.ZoomFactor;
  Zoom.mh = Zoom.ph * Settings.ZoomFactor;
  DebugLog(u"Zoom %d mw=%d, mh=%d", int(GetTickCount()), Zoom.mw, Zoom.mh);
  if (!MakeCropSource(picture)) {
    ReleaseZoom();
    return;
  }
  Browser.Mode = BrowseMode::CropView;
  if (direction == VK_UP) {
    Zoom.zh = Zoom.ph + ((Zoom.ph >> 5) & ~1);
    Zoom.zw = Zoom.pw + ((Zoom.pw >> 5) & ~1);
  } else {
    Zoom.zh = Zoom.ph - 2 * (Zoom.ph >> 6);
    Zoom.zw = Zoom.pw - 2 * (Zoom.pw >> 6);
  }
  ScaleZoomView();
  CentreZoomView();
  UpdateIndicators();
  DebugLog(u"Zoom buffered");
}

void ZoomStep(UINT direction) {
  if (direction == VK_UP) {
    ZoomIn();
  } else if (direction == VK_DOWN) {
    ZoomOut();
  } else {
    return;
  }
  UpdateIndicators();
  Redraw();
}

void LeaveCropView() {
  Zoom.CropSource.Release(false);
  Browser.Mode = BrowseMode::PictureView;
  Zoom.zw = 0;
  Zoom.zh = 0;
}

void TurnCropViewCW() { TurnCropView(true); }

void TurnCropViewCCW() { TurnCropView(false); }

void PanCropView(int dx, int dy) {
  Zoom.px += dx;
  Zoom.py += dy;
  FitAxis(Layout.W - Zoom.ZoomView.width, Zoom.minPx, Zoom.px);
  FitAxis(Layout.H - Zoom.ZoomView.height, Zoom.minPy, Zoom.py);
}

void FitCropViewToScreen() {
  if (!Zoom.ZoomView.pixels || Zoom.ZoomView.width == 0) return;
  FitAxis(Layout.W - Zoom.ZoomView.width, Zoom.minPx, Zoom.px);
  FitAxis(Layout.H - Zoom.ZoomView.height, Zoom.minPy, Zoom.py);
  UpdateIndicators();
}

void DrawZoomView() {
  Zoom.ZoomView.DrawPart(Program.Display, Zoom.px, Zoom.py, 0, 0, 0, 0, SRCCOPY, 32);
}

void SetWallpaper(LPCWSTR bmpName, LPCWSTR valueName) {
  if (Browser.Mode == BrowseMode::PictureView) {
    WriteBrowserValue(valueName, CurrentPicturePath());
    return;
  }
  CropToWallpaper(bmpName, valueName);
}

void CropToWallpaper(LPCWSTR bmpName, LPCWSTR valueName) {
  WCHAR path[MAX_PATH];
  wcscpy_s(path, MAX_PATH, CurrentPicturePath());
  if (EndsWithNoCase(path, u".gif")) {  // an animation keeps its frames: stored as it is
    WriteBrowserValue(valueName, path);
    return;
  }
  DebugLog(u"%s zw=%d zh=%d px=%d py=%d", path, Zoom.zw, Zoom.zh, Zoom.px, Zoom.py);
  Surface cut;
  WCHAR bmp[MAX_PATH];
  _snwprintf(bmp, MAX_PATH, u"%s\\%s", Program.ProgramFolder, bmpName);
  SetLastError(ERROR_SUCCESS);
  if (!CutShownPicture(cut) || !SaveWallpaperBmp(cut, bmp)) {
    ShowCropFailure();
    return;
  }
  WriteBrowserValue(valueName, bmp);
}
