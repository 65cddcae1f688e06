// The display family: the panel made from the device profile at boot, its power (the display
// power escape and the power manager), its orientation, the windows' backing stores and their
// composition into the panel by z-order, lost DirectDraw surfaces, and who holds the keys.
#include "phone/phoned/display.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "phone/phoned/device.h"
#include "phone/phoned/profile.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "phone/phoned/window_table.h"
#include "platform/base/utf.h"
#include "platform/display/panel.h"
#include "platform/display/store.h"

namespace display {
namespace {

namespace fs = std::filesystem;

// WM_SETTINGCHANGE's wParam when the screen has turned.
constexpr uint64_t kSettingScreenRotated = 0x3002;

struct Store {
  std::string name;  // relative to the device folder
  store::Mapping mapping;
};

panel::Mapping g_panel;
bool g_escape_off = false;
bool g_manager_on = true;
std::map<uint32_t, Store> g_stores;  // by window
std::set<uint32_t> g_direct;         // windows whose program writes the panel itself
uint32_t g_keys_holder = 0;

void CopyText(char16_t* out, size_t capacity, const std::string& utf8) {
  std::u16string text = utf::ToUtf16(utf8).substr(0, capacity - 1);
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
}

// The panel's description from the profile; false (with a reason) when it is not a usable one.
bool Describe(const profile::Profile& p, panel::Header* h, std::string* why) {
  std::string format = "rgb565", oem, platform = "PocketPC";
  if (!p.Number("width", &h->width) || !p.Number("height", &h->height) ||
      !p.Number("dpi", &h->dpi) || !p.Text("oem", &oem)) {
    *why = "width, height, dpi and oem are needed";
    return false;
  }
  p.Text("format", &format);
  p.Text("platform", &platform);
  if (format != "rgb565" && format != "rgb555") {
    *why = "format must be rgb565 or rgb555";
    return false;
  }
  h->format = format == "rgb555" ? panel::kRgb555 : panel::kRgb565;
  uint32_t orientation = 0;
  p.Number("orientation", &orientation);
  if (panel::OrientationOfDegrees(int(orientation)) == 0xFF) {
    *why = "orientation must be 0, 90, 180 or 270";
    return false;
  }
  h->orientation.store(panel::OrientationOfDegrees(int(orientation)));
  h->raw_frame_buffer = p.Flag("rawframebuffer");
  h->os_major = 5;
  h->os_minor = 2;
  p.Number("osmajor", &h->os_major);
  p.Number("osminor", &h->os_minor);
  p.Number("osbuild", &h->os_build);
  std::vector<std::string> modules = p.List("modules");
  if (modules.size() > size_t(panel::kMaxModules)) {
    *why = "too many modules";
    return false;
  }
  for (const std::string& m : modules) {
    std::string lower;
    for (char c : m) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.empty() || lower.size() >= size_t(panel::kModuleNameChars)) continue;
    std::copy(lower.begin(), lower.end(), h->modules[h->module_count++]);
  }
  CopyText(h->oem, panel::kOemChars, oem);
  CopyText(h->platform_type, panel::kPlatformChars, platform);
  return true;
}

bool MakePanel(const std::string& name) {
  std::string text;
  if (!profile::Read(name, &text)) {
    std::fprintf(stderr, "phoned: no device profile named %s\n", name.c_str());
    return false;
  }
  panel::Header h{};
  std::string why;
  if (!Describe(profile::Profile(text), &h, &why)) {
    std::fprintf(stderr, "phoned: the device profile %s is not usable: %s\n", name.c_str(),
                 why.c_str());
    return false;
  }
  if (!g_panel.Create(device::Path(panel::kFileName), h)) {
    std::fprintf(stderr, "phoned: cannot create the panel (%zu KiB) in %s: %s\n",
                 panel::FileSize(h.width, h.height) / 1024, device::Get().folder.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

// ---- power

void UpdateLit() {
  uint32_t lit = g_manager_on && !g_escape_off;
  if (g_panel.header()->lit.exchange(lit) != lit)
    trace::Write("panel", trace::Json().Bool("on", lit != 0));
}

ipc::DisplayPower::Reply OnPower(server::Client&, const ipc::DisplayPower::Args& in) {
  g_escape_off = !in.on;
  UpdateLit();
  return {};
}

// ---- composition

// What is waiting to reach the panel: the rectangles of the screen to compose again (from the
// windows' drawing and from windows that moved, showed, hid or changed places), composed at the
// end of the loop's turn that reported them.
struct Compositor {
  bool scheduled = false;
  std::vector<windows::Placed> shown;  // the shown top-level windows as last composed, top first
  std::vector<RECT> damage;            // screen coordinates
};

Compositor g_compositor;

void ComposeDamage();

void Schedule() {
  if (g_compositor.scheduled) return;
  g_compositor.scheduled = true;
  server::Post(ComposeDamage);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Contains(const RECT& outer, const RECT& inner) {
  RECT overlap;
  return gdi::Intersect(outer, inner, &overlap) && SameRect(overlap, inner);
}

// A rectangle already waiting that holds the new one takes it; those it holds go.
void AddDamage(const RECT& area) {
  RECT on_screen;
  if (!gdi::Intersect(area, ScreenRect(), &on_screen)) return;
  std::vector<RECT>& damage = g_compositor.damage;
  for (const RECT& waiting : damage)
    if (Contains(waiting, on_screen)) return;
  std::erase_if(damage, [&](const RECT& waiting) { return Contains(on_screen, waiting); });
  damage.push_back(on_screen);
  Schedule();
}

// Where the shown windows differ from the last composition: the old and new places of windows
// that appeared, went or moved, and the overlap of two windows that changed order.
void AddLayoutDamage(const std::vector<windows::Placed>& shown) {
  const std::vector<windows::Placed>& before = g_compositor.shown;
  auto index_in = [](const std::vector<windows::Placed>& list, uint32_t hwnd) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.hwnd == hwnd; });
    return size_t(it - list.begin());
  };
  auto unchanged = [&](const windows::Placed& p, const std::vector<windows::Placed>& other) {
    size_t at = index_in(other, p.hwnd);
    return at < other.size() && SameRect(other[at].rect, p.rect);
  };
  for (const windows::Placed& p : before)
    if (!unchanged(p, shown)) AddDamage(p.rect);
  for (const windows::Placed& p : shown)
    if (!unchanged(p, before)) AddDamage(p.rect);
  for (size_t i = 0; i < shown.size(); ++i) {
    for (size_t j = i + 1; j < shown.size(); ++j) {
      size_t was_i = index_in(before, shown[i].hwnd), was_j = index_in(before, shown[j].hwnd);
      RECT overlap;
      if (was_i < before.size() && was_j < before.size() && was_i > was_j &&
          gdi::Intersect(shown[i].rect, shown[j].rect, &overlap))
        AddDamage(overlap);
    }
  }
}

// What the programs drew into the stores of shown windows since the last composition.
void AddStoreDamage(const std::vector<windows::Placed>& shown) {
  for (auto& [hwnd, store] : g_stores) {
    RECT drawn;
    if (!store.mapping.TakeDamage(&drawn) || g_direct.count(hwnd)) continue;
    for (const windows::Placed& p : shown) {
      if (p.hwnd != hwnd) continue;
      RECT area{drawn.left + p.rect.left, drawn.top + p.rect.top, drawn.right + p.rect.left,
                drawn.bottom + p.rect.top};
      if (gdi::Intersect(area, p.rect, &area)) AddDamage(area);
    }
  }
}

// Stores of windows that are gone are dropped (their files too).
void DropStoresOfGoneWindows(const std::vector<windows::Placed>& placed) {
  std::set<uint32_t> alive;
  for (const windows::Placed& p : placed) alive.insert(p.hwnd);
  for (auto it = g_stores.begin(); it != g_stores.end();) {
    if (alive.count(it->first)) {
      ++it;
      continue;
    }
    ::unlink(device::Path(it->second.name).c_str());
    it = g_stores.erase(it);
  }
  std::erase_if(g_direct, [&](uint32_t hwnd) { return !alive.count(hwnd); });
}

// Bytes from one physical pixel to the next as logical x grows.
ptrdiff_t LogicalXStep() {
  switch (g_panel.header()->orientation.load()) {
    case panel::kOrient90:
      return -ptrdiff_t(g_panel.stride());
    case panel::kOrient180:
      return -2;
    case panel::kOrient270:
      return g_panel.stride();
    default:
      return 2;
  }
}

// Paints columns [left, right) of logical row y that no window above covers, from `src` (a
// window's store at `rect`; empty: nothing is painted), and marks them covered in `mask` (the
// row's marks, mask[0] for column mask_left). Returns how many it marked.
size_t PaintRow(const gdi::Surface& src, const RECT& rect, LONG y, LONG left, LONG right,
                uint8_t* mask, LONG mask_left, ptrdiff_t x_step) {
  size_t marked = 0;
  const LONG sy = y - rect.top;
  const LONG painted_right = sy < src.height ? std::min(right, rect.left + src.width) : left;
  auto mark = [&](LONG x) { return mask + (x - mask_left); };
  for (LONG x = left; x < right;) {
    if (*mark(x)) {
      ++x;
      continue;
    }
    const void* next_covered = std::memchr(mark(x), 1, size_t(right - x));
    LONG end =
        next_covered ? mask_left + LONG(static_cast<const uint8_t*>(next_covered) - mask) : right;
    std::memset(mark(x), 1, size_t(end - x));
    marked += size_t(end - x);
    LONG paint_end = std::min(end, painted_right);
    if (x < paint_end) {
      const BYTE* from = src.Row(sy) + ptrdiff_t(x - rect.left) * 2;
      BYTE* to = g_panel.PixelAt(x, y);
      if (x_step == 2) {
        std::memcpy(to, from, size_t(paint_end - x) * 2);
      } else {
        for (LONG i = x; i < paint_end; ++i, from += 2, to += x_step) std::memcpy(to, from, 2);
      }
    }
    x = end;
  }
  return marked;
}

// Windows from the top down: each paints the part of `area` that no window above it covers. A
// window without a store, or whose program writes the panel itself, paints nothing there: the
// panel keeps what was written.
void ComposeArea(const RECT& area, const std::vector<windows::Placed>& shown) {
  const LONG width = area.right - area.left;
  const ptrdiff_t x_step = LogicalXStep();
  static std::vector<uint8_t> covered;
  covered.assign(size_t(width) * size_t(area.bottom - area.top), 0);
  size_t uncovered = covered.size();
  for (const windows::Placed& p : shown) {
    if (uncovered == 0) break;
    auto it = g_direct.count(p.hwnd) ? g_stores.end() : g_stores.find(p.hwnd);
    gdi::Surface src = it == g_stores.end() ? gdi::Surface{} : it->second.mapping.surface();
    RECT part;
    if (!gdi::Intersect(p.rect, area, &part)) continue;
    for (LONG y = part.top; y < part.bottom; ++y)
      uncovered -=
          PaintRow(src, p.rect, y, part.left, part.right,
                   covered.data() + size_t(y - area.top) * size_t(width), area.left, x_step);
  }
}

void ComposeDamage() {
  g_compositor.scheduled = false;
  std::vector<windows::Placed> placed = windows::TopLevelWindows();
  DropStoresOfGoneWindows(placed);
  std::erase_if(placed, [](const windows::Placed& p) { return !p.shown; });
  AddLayoutDamage(placed);
  AddStoreDamage(placed);
  g_compositor.shown = placed;
  std::vector<RECT> damage;
  damage.swap(g_compositor.damage);
  for (const RECT& area : damage) ComposeArea(area, placed);
}

ipc::DisplayCompose::Reply OnCompose(server::Client&, const ipc::DisplayCompose::Args&) {
  ComposeDamage();
  return {};
}

void OnDamage(server::Client&, const ipc::DisplayDamage::Args&) { Schedule(); }

// ---- stores

// A new store starts with what the display shows where the window is.
void FillFromPanel(const gdi::Surface& s, const RECT& rect) {
  const LONG w = g_panel.LogicalWidth(), h = g_panel.LogicalHeight();
  const LONG rows = std::min(s.height, rect.bottom - rect.top);
  const LONG columns = std::min(s.width, rect.right - rect.left);
  for (LONG y = 0; y < rows; ++y) {
    for (LONG x = 0; x < columns; ++x) {
      LONG lx = rect.left + x, ly = rect.top + y;
      if (lx >= 0 && ly >= 0 && lx < w && ly < h)
        std::memcpy(s.Row(y) + x * 2, g_panel.PixelAt(lx, ly), 2);
    }
  }
}

const Store* StoreFor(const windows::Placed& p) {
  auto it = g_stores.find(p.hwnd);
  if (it != g_stores.end()) return &it->second;
  const panel::Header& h = *g_panel.header();
  Store made;
  made.name = store::FileName(p.hwnd);
  if (!made.mapping.Create(device::Path(made.name), LONG(std::max(h.width, h.height)), h.format)) {
    trace::Write("error", trace::Json()
                              .Str("text", "cannot create a window store")
                              .Num("hwnd", p.hwnd)
                              .Str("why", std::strerror(errno)));
    return nullptr;
  }
  ComposeDamage();
  FillFromPanel(made.mapping.surface(), p.rect);
  return &g_stores.emplace(p.hwnd, std::move(made)).first->second;
}

ipc::DisplayStore::Reply OnStore(server::Client&, const ipc::DisplayStore::Args& in) {
  for (const windows::Placed& p : windows::TopLevelWindows()) {
    if (p.hwnd != in.hwnd) continue;
    const Store* s = StoreFor(p);
    if (!s) return {.error = ERROR_NOT_ENOUGH_MEMORY};
    return {.file = s->name};
  }
  return {.error = ERROR_INVALID_WINDOW_HANDLE};
}

ipc::DisplayDirect::Reply OnDirect(server::Client&, const ipc::DisplayDirect::Args& in) {
  if (in.hwnd) g_direct.insert(in.hwnd);
  return {};
}

// ---- orientation, surfaces, keys

ipc::DisplayRotate::Reply OnRotate(server::Client&, const ipc::DisplayRotate::Args& in) {
  if (!panel::ValidOrientation(in.orientation)) return {.error = ERROR_INVALID_PARAMETER};
  if (g_panel.header()->orientation.load() != in.orientation) {
    RECT before = ScreenRect();
    g_panel.header()->orientation.store(in.orientation);
    g_panel.header()->surface_epoch.fetch_add(1);  // a mode change loses DirectDraw surfaces
    windows::ScreenTurned(before, ScreenRect(), kSettingScreenRotated);
    AddDamage(ScreenRect());  // every pixel has a new place
  }
  return {};
}

ipc::DisplayLoseSurfaces::Reply OnLoseSurfaces(server::Client&,
                                               const ipc::DisplayLoseSurfaces::Args&) {
  g_panel.header()->surface_epoch.fetch_add(1);
  return {};
}

ipc::DisplayKeys::Reply OnKeys(server::Client& from, const ipc::DisplayKeys::Args& in) {
  if (in.take)
    g_keys_holder = from.process_id;
  else if (g_keys_holder == from.process_id)
    g_keys_holder = 0;
  return {};
}

void OnProgramGone(server::Client& c) {
  if (g_keys_holder == c.process_id) g_keys_holder = 0;
}

}  // namespace

void PowerManagerDisplay(bool on) {
  g_manager_on = on;
  if (on) g_escape_off = false;
  UpdateLit();
}

void PanelOff(bool off) {
  g_escape_off = off;
  UpdateLit();
}

RECT ScreenRect() { return RECT{0, 0, g_panel.LogicalWidth(), g_panel.LogicalHeight()}; }

uint32_t KeysHolder() { return g_keys_holder; }

uint32_t Dpi() { return g_panel.header()->dpi; }
uint32_t OsBuild() { return g_panel.header()->os_build; }

void DeviceWindowDrawn(uint32_t hwnd, const RECT& area) {
  auto it = g_stores.find(hwnd);
  if (it == g_stores.end()) return;
  it->second.mapping.AddDamage(area);
  Schedule();
}

void WindowsChanged() { Schedule(); }

gdi::Surface DeviceWindowStore(uint32_t hwnd) {
  for (const windows::Placed& p : windows::TopLevelWindows()) {
    if (p.hwnd != hwnd || p.pid != 0) continue;
    const Store* s = StoreFor(p);
    return s ? s->mapping.surface() : gdi::Surface{};
  }
  return gdi::Surface{};
}

}  // namespace display

namespace families {

void InitDisplay() {
  using namespace display;
  if (!MakePanel(device::Get().profile)) std::exit(1);
  std::error_code ec;
  fs::remove_all(device::Path(store::kFolder), ec);  // stores of an earlier boot
  fs::create_directories(device::Path(store::kFolder), ec);
  server::Handle<ipc::DisplayCompose>(OnCompose);
  server::Handle<ipc::DisplayPower>(OnPower);
  server::Handle<ipc::DisplayRotate>(OnRotate);
  server::Handle<ipc::DisplayStore>(OnStore);
  server::Handle<ipc::DisplayDirect>(OnDirect);
  server::Handle<ipc::DisplayLoseSurfaces>(OnLoseSurfaces);
  server::Handle<ipc::DisplayKeys>(OnKeys);
  server::Handle<ipc::DisplayDamage>(OnDamage);
  server::OnDisconnect(OnProgramGone);
}

}  // namespace families
