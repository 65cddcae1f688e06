/*
 * Gives out opaque handles for bitmaps, brushes, pens, fonts and device contexts, all kept in one
 * process-wide table that is built with its stock objects on first use. A lookup copies a
 * shared_ptr out under the table's lock and then lets the lock go, so an object outlives its
 * handle while a caller or a DC still holds it. The lock covers the table only: fields of an
 * object, such as a DC's colours or selections, are changed without it.
 */
#include "platform/gdi/objects.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <variant>

namespace gdi {
namespace {

using Entry = std::variant<std::shared_ptr<Bitmap>, std::shared_ptr<Brush>, std::shared_ptr<Pen>,
                           std::shared_ptr<Font>, std::shared_ptr<DeviceContext>>;

// The variant's alternative is the handle's type: a lookup for another type fails just as an
// unknown handle does.
struct Slot {
  Entry entry;
  bool stock = false;  // never deleted
};

constexpr uintptr_t kFirstHandle = 0x10002;

struct StockHandles {
  HGDIOBJ white_brush, black_brush, null_brush, white_pen, black_pen, null_pen, system_font;
  HGDIOBJ default_bitmap;  // what a new memory DC holds: nothing to draw into
};

// `slots`, `next` and `display` are used under `lock` once the table is built. `stock` doesn't
// change after that, so it is read without locking.
struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, Slot> slots;
  uintptr_t next = kFirstHandle;
  DisplayCaps display;
  StockHandles stock{};
};

// The caller holds t.lock or is still building the table. Values go up by 4 and deleted ones
// aren't handed out again as the counter climbs, so a stale handle fails its lookup instead of
// naming a newer object. The first two are 0x10002 and 0x10006.
HANDLE InsertSlot(Table& t, Entry entry, bool stock) {
  uintptr_t value = t.next;
  t.next += 4;
  t.slots.emplace(value, Slot{std::move(entry), stock});
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Brush> SolidBrush(COLORREF colour) {
  auto brush = std::make_shared<Brush>();
  brush->colour = colour;
  return brush;
}

// Leaves the width at Pen's own default; CreatePen sets it afterwards.
std::shared_ptr<Pen> MakePen(int style, COLORREF colour) {
  auto pen = std::make_shared<Pen>();
  pen->style = style;
  pen->colour = colour;
  return pen;
}

// Runs inside GetTable's initialiser, so it must use InsertSlot directly: Insert would call
// GetTable again before the table exists.
void InsertStock(Table& t) {
  auto null_brush = std::make_shared<Brush>();
  null_brush->null = true;
  auto system_font = std::make_shared<Font>();
  system_font->logfont.lfHeight = 16;
  system_font->logfont.lfWeight = FW_NORMAL;
  // sizeof counts the terminator, so seven 16-bit units are copied.
  std::memcpy(system_font->logfont.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
  StockHandles& s = t.stock;
  s.white_brush = InsertSlot(t, SolidBrush(RGB(255, 255, 255)), true);
  s.black_brush = InsertSlot(t, SolidBrush(RGB(0, 0, 0)), true);
  s.null_brush = InsertSlot(t, null_brush, true);
  s.white_pen = InsertSlot(t, MakePen(PS_SOLID, RGB(255, 255, 255)), true);
  s.black_pen = InsertSlot(t, MakePen(PS_SOLID, RGB(0, 0, 0)), true);
  s.null_pen = InsertSlot(t, MakePen(PS_NULL, 0), true);
  s.system_font = InsertSlot(t, system_font, true);
  s.default_bitmap = InsertSlot(t, std::make_shared<Bitmap>(), true);
}

// The static initialiser runs once even when several threads arrive together, and the stock
// objects are in place before any caller sees the table.
Table& GetTable() {
  static Table* table = [] {
    auto* t = new Table;  // never destroyed: objects may be released during exit
    InsertStock(*t);
    return t;
  }();
  return *table;
}

// Returns null for an unknown handle and for one of another type, and sets no error, so callers
// can try one type after another. The returned shared_ptr keeps the object alive if its handle is
// deleted meanwhile.
template <typename T>
std::shared_ptr<T> LookupAs(HGDIOBJ handle) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.slots.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.slots.end()) return nullptr;
  auto* object = std::get_if<std::shared_ptr<T>>(&it->second.entry);
  return object ? *object : nullptr;
}

template <typename T>
HGDIOBJ Insert(std::shared_ptr<T> object) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return InsertSlot(t, std::move(object), false);
}

StockHandles Stock() { return GetTable().stock; }  // written once, before any other use

// Selects `object` into one of the DC's slots and hands back what the slot held.
template <typename T>
HGDIOBJ Swap(std::shared_ptr<T>& slot, HGDIOBJ& slot_handle, std::shared_ptr<T> object,
             HGDIOBJ handle) {
  // The handle returned may already have been deleted while the object was selected. In that case
  // replacing `slot` can drop the last reference and destroy the object.
  HGDIOBJ previous = slot_handle;
  slot = std::move(object);
  slot_handle = handle;
  return previous;
}

// Selects the stock brush, pen and font. The result has no target yet: the caller supplies a
// surface or a bitmap and the device values before inserting it.
std::shared_ptr<DeviceContext> NewDC() {
  StockHandles s = Stock();
  auto dc = std::make_shared<DeviceContext>();
  dc->brush = LookupBrush(s.white_brush);
  dc->brush_handle = s.white_brush;
  dc->pen = LookupAs<Pen>(s.black_pen);
  dc->pen_handle = s.black_pen;
  dc->font = LookupFont(s.system_font);
  dc->font_handle = s.system_font;
  return dc;
}

}  // namespace

Surface Bitmap::AsSurface() const {
  Surface s;
  s.width = width;
  s.height = height;
  s.format = format;
  // A bitmap without pixels yields a view with its size and format but no origin.
  if (!bits) return s;
  // Row y lies at origin + y * stride, with row 0 at the top. For a bottom-up bitmap of 3 rows of
  // 8 bytes, the origin is bits + 16 and the stride -8, so row 2 lands on the first byte.
  s.stride = bottom_up ? -row_bytes : row_bytes;
  s.origin = bottom_up ? bits.get() + size_t(height - 1) * size_t(row_bytes) : bits.get();
  return s;
}

std::shared_ptr<Bitmap> MakeBitmap(PixelFormat format, LONG width, LONG height, LONG row_bytes,
                                   bool dib, bool bottom_up) {
  // Multiplied in 64 bits, so that large sizes reach the limit check below without wrapping at 32.
  // `row_bytes` is taken as given and must cover a full row of pixels.
  uint64_t bytes = uint64_t(row_bytes) * uint64_t(height);
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
      bytes > kMaxBitmapBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->format = format;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->row_bytes = row_bytes;
  bitmap->dib = dib;
  bitmap->bottom_up = bottom_up;
  bitmap->byte_count = size_t(bytes);
  // The trailing parentheses zero the pixels, and nothrow turns an allocation failure into the
  // null tested next.
  bitmap->bits.reset(new (std::nothrow) BYTE[bitmap->byte_count]());
  if (!bitmap->bits) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return bitmap;
}

HGDIOBJ InsertObject(std::shared_ptr<Bitmap> bitmap) { return Insert(std::move(bitmap)); }
HGDIOBJ InsertObject(std::shared_ptr<Brush> brush) { return Insert(std::move(brush)); }
HGDIOBJ InsertObject(std::shared_ptr<Pen> pen) { return Insert(std::move(pen)); }
HGDIOBJ InsertObject(std::shared_ptr<Font> font) { return Insert(std::move(font)); }
HDC InsertDC(std::shared_ptr<DeviceContext> dc) { return static_cast<HDC>(Insert(std::move(dc))); }

std::shared_ptr<Bitmap> LookupBitmap(HGDIOBJ handle) { return LookupAs<Bitmap>(handle); }
std::shared_ptr<Brush> LookupBrush(HGDIOBJ handle) { return LookupAs<Brush>(handle); }
std::shared_ptr<Font> LookupFont(HGDIOBJ handle) { return LookupAs<Font>(handle); }

// Unlike the other lookups this one sets the error, so callers need only return their failure
// value.
std::shared_ptr<DeviceContext> LookupDC(HDC dc) {
  auto context = LookupAs<DeviceContext>(dc);
  if (!context) SetLastError(ERROR_INVALID_HANDLE);
  return context;
}

// Affects DCs created from now on; existing ones keep the values they copied.
void SetDisplayCaps(const DisplayCaps& caps) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  t.display = caps;
}

DisplayCaps GetDisplayCaps() {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.display;
}

// The surface is a view that doesn't own its pixels. Whoever owns them must keep them alive until
// the DC is retargeted or no longer used.
HDC CreateSurfaceDC(const Surface& surface, int dpi, std::function<void(const RECT&)> drawn) {
  auto dc = NewDC();
  dc->surface = surface;
  dc->device_width = surface.width;
  dc->device_height = surface.height;
  dc->device_format = surface.format;
  dc->dpi = dpi;
  dc->drawn = std::move(drawn);
  return InsertDC(std::move(dc));
}

void NoteDrawn(HDC handle, const RECT& area) {
  if (auto dc = LookupDC(handle)) dc->Drawn(area);
}

// Swaps the target under an existing handle, keeping the selected objects, the colours, the dpi
// and the drawn callback. Memory DCs are refused, because they take their pixels from a selected
// bitmap.
bool RetargetSurfaceDC(HDC handle, const Surface& surface) {
  auto dc = LookupDC(handle);
  if (!dc || dc->memory) return false;
  dc->surface = surface;
  dc->device_width = surface.width;
  dc->device_height = surface.height;
  dc->device_format = surface.format;
  return true;
}

bool GetDCSurface(HDC handle, Surface* surface) {
  auto dc = LookupDC(handle);
  if (!dc) return false;
  *surface = dc->Target();
  return true;
}

}  // namespace gdi

using namespace gdi;

HDC CreateCompatibleDC(HDC handle) {
  // With a null handle the new DC takes the display's size, format and dpi; otherwise those of the
  // given DC replace them.
  DisplayCaps display = GetDisplayCaps();
  auto dc = NewDC();
  dc->memory = true;
  dc->device_width = display.width;
  dc->device_height = display.height;
  dc->device_format = display.format;
  dc->dpi = display.dpi;
  if (handle) {
    auto like = LookupDC(handle);
    if (!like) return nullptr;
    dc->device_width = like->device_width;
    dc->device_height = like->device_height;
    dc->device_format = like->device_format;
    dc->dpi = like->dpi;
  }
  // The DC starts with the empty stock bitmap, so a real one must be selected before drawing has
  // any effect.
  HGDIOBJ none = Stock().default_bitmap;
  dc->bitmap = LookupBitmap(none);
  dc->bitmap_handle = none;
  return InsertDC(std::move(dc));
}

BOOL DeleteDC(HDC dc) {
  Table& t = GetTable();
  // Locals are destroyed in reverse order, so this must stay above the guard. Otherwise the DC,
  // its callback and whatever it held last would be destroyed while the non-recursive lock is
  // held.
  Entry released;  // destroyed outside the lock
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.slots.find(reinterpret_cast<uintptr_t>(dc));
  // Only DCs are accepted; other handles belong to DeleteObject, which in turn refuses DCs.
  if (it == t.slots.end() ||
      !std::holds_alternative<std::shared_ptr<DeviceContext>>(it->second.entry)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  released = std::move(it->second.entry);
  t.slots.erase(it);
  return TRUE;
}

// Reports the device, not the selected bitmap: a memory DC answers with the size and format it
// copied when it was created. An unknown index gives 0 without setting an error.
int GetDeviceCaps(HDC handle, int index) {
  auto dc = LookupDC(handle);
  if (!dc) return 0;
  switch (index) {
    case HORZRES:
      return dc->device_width;
    case VERTRES:
      return dc->device_height;
    case BITSPIXEL:
      return BitsPerPixel(dc->device_format);
    case PLANES:
      return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return dc->dpi;
    default:
      return 0;
  }
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  auto dc = LookupDC(handle);
  if (!dc) return nullptr;
  // The handle's own type decides which selection is replaced, since at most one of these lookups
  // can succeed. A DC handle matches none of them and ends as an invalid handle.
  if (auto bitmap = LookupBitmap(object)) {
    // A surface DC has a fixed target, so bitmaps can go only into memory DCs.
    if (!dc->memory) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return Swap(dc->bitmap, dc->bitmap_handle, std::move(bitmap), object);
  }
  if (auto brush = LookupBrush(object))
    return Swap(dc->brush, dc->brush_handle, std::move(brush), object);
  if (auto pen = LookupAs<Pen>(object))
    return Swap(dc->pen, dc->pen_handle, std::move(pen), object);
  if (auto font = LookupFont(object))
    return Swap(dc->font, dc->font_handle, std::move(font), object);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// A DC keeps what is selected into it alive, so deleting a selected object is safe: its handle
// goes, and the object itself when the DC lets go of it.
BOOL DeleteObject(HGDIOBJ object) {
  Table& t = GetTable();
  Entry released;  // destroyed outside the lock
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.slots.find(reinterpret_cast<uintptr_t>(object));
  if (it == t.slots.end() ||
      std::holds_alternative<std::shared_ptr<DeviceContext>>(it->second.entry)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Deleting a stock object reports success but leaves it in the table, so NewDC can rely on
  // finding it.
  if (it->second.stock) return TRUE;
  released = std::move(it->second.entry);
  t.slots.erase(it);
  return TRUE;
}

// An unknown index returns null and sets no error.
HGDIOBJ GetStockObject(int which) {
  StockHandles s = Stock();
  switch (which) {
    case WHITE_BRUSH:
      return s.white_brush;
    case BLACK_BRUSH:
      return s.black_brush;
    case NULL_BRUSH:
      return s.null_brush;
    case WHITE_PEN:
      return s.white_pen;
    case BLACK_PEN:
      return s.black_pen;
    case NULL_PEN:
      return s.null_pen;
    case SYSTEM_FONT:
      return s.system_font;
    default:
      return nullptr;
  }
}

namespace {

// A null buffer asks for the size needed. A buffer that is too small receives nothing at all, and
// a larger one gets just sizeof(T) bytes.
template <typename T>
int CopyOut(const T& value, int size, LPVOID buffer) {
  if (!buffer) return int(sizeof(T));
  if (size < int(sizeof(T))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, &value, sizeof(T));
  return int(sizeof(T));
}

}  // namespace

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  if (auto bitmap = LookupBitmap(object)) {
    BITMAP info{};
    info.bmWidth = bitmap->width;
    info.bmHeight = bitmap->height;
    info.bmWidthBytes = bitmap->row_bytes;
    info.bmPlanes = 1;
    info.bmBitsPixel = WORD(BitsPerPixel(bitmap->format));
    // The pointer leads straight into the bitmap's own memory, so it is valid only while the
    // bitmap lives.
    info.bmBits = bitmap->dib ? bitmap->bits.get() : nullptr;
    return CopyOut(info, size, buffer);
  }
  if (auto brush = LookupBrush(object)) {
    LOGBRUSH info{brush->null ? BS_NULL : BS_SOLID, brush->colour, 0};
    return CopyOut(info, size, buffer);
  }
  if (auto pen = LookupAs<Pen>(object)) {
    // The width goes in the point's x; y is zero.
    LOGPEN info{UINT(pen->style), POINT{pen->width, 0}, pen->colour};
    return CopyOut(info, size, buffer);
  }
  if (auto font = LookupFont(object)) return CopyOut(font->logfont, size, buffer);
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

// The mask keeps the three colour bytes: 0x02112233 is stored as 0x112233.
HBRUSH CreateSolidBrush(COLORREF colour) { return InsertObject(SolidBrush(colour & 0xFFFFFF)); }

HPEN CreatePen(int style, int width, COLORREF colour) {
  if (style != PS_SOLID && style != PS_NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = MakePen(style, colour & 0xFFFFFF);
  // Zero and negative widths become one pixel.
  pen->width = width < 1 ? 1 : width;
  return InsertObject(std::move(pen));
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
  auto dc = LookupDC(handle);
  // Stored colours are masked to 24 bits, so CLR_INVALID can't be mistaken for a previous colour
  // set here.
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->text_colour;
  dc->text_colour = colour & 0xFFFFFF;
  return previous;
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
  auto dc = LookupDC(handle);
  // Fails in the same way as SetTextColor, with the error already set by LookupDC.
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->bk_colour;
  dc->bk_colour = colour & 0xFFFFFF;
  return previous;
}

int SetBkMode(HDC handle, int mode) {
  auto dc = LookupDC(handle);
  if (!dc) return 0;
  // The accepted modes are 1 and 2, which leaves 0 free to signal failure. A rejected mode leaves
  // the current one in place.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int previous = dc->bk_mode;
  dc->bk_mode = mode;
  return previous;
}
