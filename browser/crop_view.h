// The crop view: the picture decoded at its full zoom (the crop source), the zoom view scaled from
// it step by step, panning, turning, and the wallpaper cut of exactly what the screen shows.
#pragma once

#include "graphics/surface.h"
#include "platform/base/types.h"

struct ZoomState {
  Surface ZoomView;    // the picture at the current zoom
  Surface CropSource;  // the picture at the full zoom, turned as shown
  int pw = 0, ph = 0;  // the picture's shown size
  int mw = 0, mh = 0;  // the full zoom size
  int zw = 0, zh = 0;  // the current zoom size
  int px = 0, py = 0;  // the zoom view's top-left on the screen
  int minPx = 0, minPy = 0;
  int HorizontalIndicator = 0, VerticalIndicator = 0;
};

extern ZoomState Zoom;

// From the picture view into the crop view; VK_UP zooms in, VK_DOWN out.
void StartZoom(UINT direction);
// The crop view's key handler.
void ZoomStep(UINT direction);
void LeaveCropView();
void TurnCropViewCW();
void TurnCropViewCCW();
// The pen's pan by (dx, dy), clamped.
void PanCropView(int dx, int dy);
// The limits and offsets for the screen's size (the layout).
void FitCropViewToScreen();
void DrawZoomView();
// The picture view stores the picture's path; the crop view cuts what the screen shows into
// "<program folder>\<bmpName>" and stores that.
void SetWallpaper(LPCWSTR bmpName, LPCWSTR valueName);
void CropToWallpaper(LPCWSTR bmpName, LPCWSTR valueName);
