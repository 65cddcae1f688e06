// GetDC and ReleaseDC. A window's DC draws into the window's backing store; what each call draws
// is added to the store's damage, and the first drawing since phoned last composed the store
// tells phoned, which composes it into the panel by z-order at once. The screen's DC draws on the
// panel itself; while the panel is turned it works on a copy in the screen's orientation, and the
// pixels drawn go to the panel at ReleaseDC.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/display/local.h"
#include "platform/display/store.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/ipc/client.h"

namespace display {
namespace {

struct DisplayDC {
  HWND window = nullptr;       // null: the screen's
  store::Mapping store;        // a window's pixels
  std::vector<BYTE> turned;    // the screen's, in its orientation, while the panel is turned
  std::vector<BYTE> as_taken;  // ... and as they were when the DC was made
};

struct Table {
  std::mutex lock;
  std::map<HDC, std::unique_ptr<DisplayDC>> dcs;
};

Table& GetTable() {
  static Table* table = new Table;  // DCs may be released by static destructors
  return *table;
}

uint32_t Handle(HWND window) { return uint32_t(reinterpret_cast<uintptr_t>(window)); }

// The drawn hook of a window DC: `store` lives as long as the DC (ReleaseDC deletes the DC first).
std::function<void(const RECT&)> TellDamage(HWND window, const store::Mapping* store) {
  return [window, store](const RECT& area) {
    if (store->AddDamage(area)) ipc::Send<ipc::DisplayDamage>({Handle(window)});
  };
}

bool OpenStore(HWND window, DisplayDC* dc) {
  auto store = ipc::Call<ipc::DisplayStore>({Handle(window)});
  return !store.error && dc->store.Open(ipc::DeviceFolder() + "/" + store.file);
}

gdi::Surface ScreenSurface(const panel::Mapping& p, DisplayDC* dc) {
  gdi::Surface s;
  s.width = p.LogicalWidth();
  s.height = p.LogicalHeight();
  s.format = panel::GdiFormat(p.header()->format);
  s.stride = s.width * 2;
  if (p.header()->orientation.load() == panel::kOrient0) {
    s.origin = p.pixels();
    return s;
  }
  dc->turned.resize(size_t(s.width) * size_t(s.height) * 2);
  for (LONG y = 0; y < s.height; ++y)
    for (LONG x = 0; x < s.width; ++x)
      std::memcpy(&dc->turned[(size_t(y) * s.width + x) * 2], p.PixelAt(x, y), 2);
  dc->as_taken = dc->turned;
  s.origin = dc->turned.data();
  return s;
}

void PutBackTurned(const panel::Mapping& p, const DisplayDC& dc) {
  LONG w = p.LogicalWidth(), h = p.LogicalHeight();
  if (dc.turned.size() != size_t(w) * size_t(h) * 2) return;  // turned again since
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      size_t at = (size_t(y) * w + x) * 2;
      if (std::memcmp(&dc.turned[at], &dc.as_taken[at], 2) != 0)
        std::memcpy(p.PixelAt(x, y), &dc.turned[at], 2);
    }
  }
}

}  // namespace

HWND WindowOfDC(HDC dc) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.dcs.find(dc);
  return it == t.dcs.end() ? nullptr : it->second->window;
}

bool IsDisplayDC(HDC dc) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.dcs.count(dc) != 0;
}

// Waits for phoned, so that no composition paints the window's store over what the program
// writes next.
void NoteDirect(HWND window) {
  if (window) ipc::Call<ipc::DisplayDirect>({Handle(window)});
}

}  // namespace display

HDC GetDC(HWND window) {
  const panel::Mapping* p = display::Panel();
  if (!p) {
    SetLastError(ERROR_NOT_READY);
    return nullptr;
  }
  auto dc = std::make_unique<display::DisplayDC>();
  dc->window = window;
  gdi::Surface surface;
  std::function<void(const RECT&)> drawn;
  if (window) {
    if (!display::OpenStore(window, dc.get())) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    surface = dc->store.surface();
    drawn = display::TellDamage(window, &dc->store);
  } else {
    // What this program drew before is composed first (its damage went to phoned before this).
    ipc::Call<ipc::DisplayCompose>();
    surface = display::ScreenSurface(*p, dc.get());
  }
  HDC handle = gdi::CreateSurfaceDC(surface, int(p->header()->dpi), std::move(drawn));
  if (!handle) return nullptr;
  display::Table& t = display::GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  t.dcs[handle] = std::move(dc);
  return handle;
}

int ReleaseDC(HWND, HDC handle) {
  std::unique_ptr<display::DisplayDC> dc;
  {
    display::Table& t = display::GetTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.dcs.find(handle);
    if (it == t.dcs.end()) return 0;
    dc = std::move(it->second);
    t.dcs.erase(it);
  }
  DeleteDC(handle);
  const panel::Mapping* p = display::Panel();
  if (!dc->window && p && !dc->turned.empty()) display::PutBackTurned(*p, *dc);
  return 1;
}
