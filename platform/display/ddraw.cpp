// ddraw.dll: a DirectDraw object and its primary surface, locked straight onto the panel. The
// surface reports the panel in the screen's orientation, as the device's driver does: at 90 and
// 270 degrees its x pitch runs along the panel's rows or columns backwards, at 180 both are
// negative. A mode change (the display turned) or a test loses the surface until it is restored.
#include "platform/ddraw/ddraw.h"

#include <cstring>

#include "platform/display/local.h"

namespace {

const panel::Mapping* PanelOfDevice() { return display::Panel(); }

uint32_t CurrentEpoch() {
  const panel::Mapping* p = PanelOfDevice();
  return p ? p->header()->surface_epoch.load() : 0;
}

void DescribePixels(const panel::Header& h, DDPIXELFORMAT* f) {
  *f = DDPIXELFORMAT{};
  f->dwSize = sizeof(DDPIXELFORMAT);
  f->dwFlags = DDPF_RGB;
  f->dwRGBBitCount = 16;
  bool rgb555 = h.format == panel::kRgb555;
  f->dwRBitMask = rgb555 ? 0x7C00u : 0xF800u;
  f->dwGBitMask = rgb555 ? 0x03E0u : 0x07E0u;
  f->dwBBitMask = 0x001Fu;
}

// The logical origin and pitches over the physical panel for the current orientation.
void DescribeLayout(const panel::Mapping& p, DDSURFACEDESC* d) {
  const LONG stride = p.stride();
  const ptrdiff_t last_row = ptrdiff_t(stride) * (LONG(p.header()->height) - 1);
  const ptrdiff_t last_column = 2 * (ptrdiff_t(p.header()->width) - 1);
  BYTE* base = p.pixels();
  switch (p.header()->orientation.load()) {
    case panel::kOrient90:
      d->lpSurface = base + last_row;
      d->lXPitch = -stride;
      d->lPitch = 2;
      break;
    case panel::kOrient180:
      d->lpSurface = base + last_row + last_column;
      d->lXPitch = -2;
      d->lPitch = -stride;
      break;
    case panel::kOrient270:
      d->lpSurface = base + last_column;
      d->lXPitch = stride;
      d->lPitch = -2;
      break;
    default:
      d->lpSurface = base;
      d->lXPitch = 2;
      d->lPitch = stride;
      break;
  }
  d->dwWidth = DWORD(p.LogicalWidth());
  d->dwHeight = DWORD(p.LogicalHeight());
}

}  // namespace

// ---- the surface

IDirectDrawSurface::IDirectDrawSurface(IDirectDraw* owner) : owner_(owner), epoch_(CurrentEpoch()) {
  owner_->AddRef();
}

HRESULT IDirectDrawSurface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, HANDLE) {
  const panel::Mapping* p = PanelOfDevice();
  // A description declared larger than ours (the device's own size) is fine: only ours is written.
  if (rect || !desc || desc->dwSize < sizeof(DDSURFACEDESC) || !p) return DDERR_INVALIDPARAMS;
  if (IsLost() != DD_OK) return DDERR_SURFACELOST;
  desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_XPITCH |
                  DDSD_PIXELFORMAT | DDSD_LPSURFACE;
  DescribeLayout(*p, desc);
  DescribePixels(*p->header(), &desc->ddpfPixelFormat);
  desc->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
  return DD_OK;
}

HRESULT IDirectDrawSurface::Unlock(RECT*) { return DD_OK; }

HRESULT IDirectDrawSurface::IsLost() {
  return epoch_ == CurrentEpoch() ? DD_OK : DDERR_SURFACELOST;
}

HRESULT IDirectDrawSurface::Restore() {
  epoch_ = CurrentEpoch();
  return DD_OK;
}

ULONG IDirectDrawSurface::AddRef() { return ++references_; }

ULONG IDirectDrawSurface::Release() {
  ULONG left = --references_;
  if (left) return left;
  if (owner_->primary_ == this) owner_->primary_ = nullptr;
  owner_->Release();
  delete this;
  return 0;
}

// ---- the DirectDraw object

HRESULT IDirectDraw::SetCooperativeLevel(HWND window, DWORD) {
  window_ = window;
  cooperative_ = true;
  return DD_OK;
}

HRESULT IDirectDraw::GetCaps(DDCAPS* driver, DDCAPS* emulation) {
  const panel::Mapping* p = PanelOfDevice();
  if ((!driver && !emulation) || !p) return DDERR_INVALIDPARAMS;
  if ((driver && driver->dwSize != sizeof(DDCAPS)) ||
      (emulation && emulation->dwSize != sizeof(DDCAPS)))
    return DDERR_INVALIDPARAMS;
  // Video memory for the primary surface and as much again.
  const DWORD video = DWORD(p->pixel_bytes() * 2);
  if (driver) {
    *driver = DDCAPS{sizeof(DDCAPS),
                     0,
                     {DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY},
                     video,
                     video};
  }
  if (emulation) {
    *emulation = DDCAPS{sizeof(DDCAPS), 0, {DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY}, 0, 0};
  }
  return DD_OK;
}

HRESULT IDirectDraw::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer) {
  if (surface) *surface = nullptr;
  if (!desc || !surface || outer || desc->dwSize < sizeof(DDSURFACEDESC) ||
      !(desc->dwFlags & DDSD_CAPS))
    return DDERR_INVALIDPARAMS;
  if (!(desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE)) return DDERR_UNSUPPORTED;
  if (!cooperative_) return DDERR_NOCOOPERATIVELEVELSET;
  if (primary_) return DDERR_INVALIDPARAMS;  // one primary surface an object
  primary_ = new IDirectDrawSurface(this);
  *surface = primary_;
  display::NoteDirect(window_);
  return DD_OK;
}

HRESULT IDirectDraw::RestoreAllSurfaces() { return primary_ ? primary_->Restore() : DD_OK; }

ULONG IDirectDraw::AddRef() { return ++references_; }

ULONG IDirectDraw::Release() {
  ULONG left = --references_;
  if (!left) delete this;
  return left;
}

HRESULT DirectDrawCreate(void* guid, IDirectDraw** direct_draw, void* outer) {
  if (direct_draw) *direct_draw = nullptr;
  if (guid || !direct_draw || outer) return DDERR_INVALIDPARAMS;
  if (!PanelOfDevice()) return DDERR_NODIRECTDRAWHW;
  *direct_draw = new IDirectDraw();
  return DD_OK;
}
