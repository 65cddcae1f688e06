// The window family: the device's window table (handles, owners, classes, titles, styles,
// rectangles, visibility), the z-order with its topmost band, the foreground window and the focus,
// routing of posted and sent messages between programs (and to a subclassing program first),
// registered message numbers, and the open message boxes.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "phone/phoned/display.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "phone/phoned/window_device.h"
#include "phone/phoned/window_post.h"
#include "phone/phoned/window_input.h"
#include "phone/phoned/window_table.h"
#include "platform/base/strings.h"
#include "platform/window/messages.h"

namespace families {
namespace {

// The panel of the default profile; windows made with CW_USEDEFAULT get it.
constexpr uint32_t kFirstHandle = 0x10004;
constexpr uint32_t kHandleStep = 4;  // the lowest bit stays free (SetForegroundWindow uses it)

// One entry of the window table. A child is found through its parent handle and g_windows; a
// top-level window also has a place in g_z.
struct Window {
  uint32_t hwnd = 0;
  uint32_t pid = 0;  // 0: phoned's own (the desktop)
  uint32_t thread = 0;
  std::u16string window_class;
  std::u16string title;
  uint32_t style = 0;  // without WS_VISIBLE: `visible` holds it
  uint32_t ex_style = 0;
  uint32_t parent = 0;  // parent of a child, owner of an owned top-level window
  RECT rect{};          // relative to the parent's origin for a child
  bool visible = false;
  int64_t id = 0;
  int64_t user_data = 0;
  uint32_t subclass_pid = 0;  // the program whose procedure sees the messages first
  uint32_t subclass_thread = 0;
  bool activates = true;       // false for the shell's bars: they never become the active window
  std::set<uint32_t> posters;  // programs that were told it exists when they posted to it

  bool child() const { return (style & WS_CHILD) != 0; }
  bool topmost() const { return (ex_style & WS_EX_TOPMOST) != 0; }
  // Where messages go: the subclassing program if there is one, else the owner. 0 means that
  // phoned's own device handlers take the message.
  uint32_t route_pid() const { return subclass_pid ? subclass_pid : pid; }
};

// A sent message whose answer is still awaited. The token is the sender's own number for the call
// and goes back with the result; the key in g_sends is phoned's number, which the receiver quotes.
struct PendingSend {
  uint32_t from_pid;
  uint32_t token;
  uint32_t to_pid;
};

struct BoxButton {
  std::u16string text;
  uint32_t answer;
};

// What is known of an open message box. The record goes when the box is answered or when its
// window is forgotten, whichever comes first.
struct Box {
  uint32_t hwnd;
  uint32_t pid;
  std::u16string caption;
  std::u16string text;
  std::vector<BoxButton> buttons;
};

std::map<uint32_t, Window> g_windows;  // by handle, i.e. in creation order
// Each handle here must also be in g_windows, because the z-order code uses Find's result without
// a null check. NewWindow therefore fills the table first, and Forget takes the handle out of
// both.
std::vector<uint32_t> g_z;             // top-level windows, top first
uint32_t g_next_handle = kFirstHandle;
uint32_t g_foreground = 0;
// May be a child, while g_foreground is meant for top-level windows; TopLevelOf links the two.
uint32_t g_focus = 0;
uint32_t g_desktop = 0;
std::map<std::u16string, uint32_t> g_registered;  // by lower-case name
std::map<uint32_t, PendingSend> g_sends;          // by send id
uint32_t g_next_send = 1;
std::vector<Box> g_boxes;  // in the order they opened
std::vector<windows::DeviceMessageHandler> g_device_handlers;

using Message = ipc::Msg;

// System messages that one request causes. Those for the caller's own windows go back in the
// reply, to be sent on its thread before the call returns; the others go out at once as
// notifications (nobody waits for their answer).
struct Deliveries {
  uint32_t caller_pid;
  std::vector<Message> mine;
};

Window* Find(uint32_t hwnd) {
  auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : &it->second;
}

std::u16string Lower(std::u16string s) {
  for (auto& c : s) c = towlower(c);
  return s;
}

// A message for one of phoned's own windows that no program subclasses.
int64_t DeviceMessage(const Message& m) {
  int64_t result = 0;
  for (windows::DeviceMessageHandler handler : g_device_handlers) {
    int64_t r = handler(m.hwnd, m.message, m.wparam, m.lparam);
    if (!result) result = r;
  }
  return result;
}

// Sends a system message one of three ways: to the device handlers, into the caller's reply, or
// out as an event. The test for 0 comes first, so for calls made by phoned itself, with caller_pid
// 0, nothing gathers in d.mine. A window that no longer exists is skipped.
void Notify(Deliveries& d, uint32_t hwnd, uint32_t message, uint64_t wparam, int64_t lparam) {
  const Window* w = Find(hwnd);
  if (!w) return;
  Message m{hwnd, message, wparam, lparam};
  uint32_t target = w->route_pid();
  if (target == 0) {
    DeviceMessage(m);
    return;
  }
  if (target == d.caller_pid) {
    d.mine.push_back(m);
    return;
  }
  server::SendEventTo<ipc::WindowSent>(target, {.msg = m});
}

// Climbs from a child to the first window that is not one; a top-level window gives itself, and
// its owner is not followed. Gives 0 for an unknown handle or when a parent on the way is gone.
uint32_t TopLevelOf(uint32_t hwnd) {
  for (const Window* w = Find(hwnd); w; w = Find(w->parent))
    if (!w->child()) return w->hwnd;
  return 0;
}

// Adds the origin of each ancestor up to and including the top-level window. A child at
// (5,5)-(25,15) in a window at (10,20) gives (15,25)-(35,35). An owner's origin is not added,
// since an owned window is already in screen coordinates.
RECT ScreenRect(const Window& w) {
  RECT r = w.rect;
  for (const Window* p = w.child() ? Find(w.parent) : nullptr; p;
       p = p->child() ? Find(p->parent) : nullptr) {
    r.left += p->rect.left;
    r.right += p->rect.left;
    r.top += p->rect.top;
    r.bottom += p->rect.top;
  }
  return r;
}

// A child counts as shown when it and its ancestors up to the top-level window have their flag
// set. Being covered by another window or lying off the screen makes no difference.
bool ShownOnScreen(const Window& w) {
  for (const Window* p = &w; p; p = p->child() ? Find(p->parent) : nullptr)
    if (!p->visible) return false;
  return true;
}

bool SameThread(uint32_t a, uint32_t b) {
  const Window* x = Find(a);
  const Window* y = Find(b);
  return x && y && x->pid == y->pid && x->thread == y->thread;
}

// ---- z-order

size_t ZIndex(uint32_t hwnd) {
  // Gives the size of g_z when the window is not in it, as for one that is just being added.
  return size_t(std::find(g_z.begin(), g_z.end(), hwnd) - g_z.begin());
}

// Moves a top-level window to the top of its band (the topmost windows above all others).
// Returns whether its place changed.
bool PlaceAtTop(uint32_t hwnd) {
  // The old index is taken before the erase, so that it can be compared with the final one. With T
  // topmost, raising B in [T, A, B, desktop] gives [T, B, A, desktop], index 2 to 1 and true;
  // raising A instead leaves it at 1 and gives false.
  size_t before = ZIndex(hwnd);
  std::erase(g_z, hwnd);
  // A topmost window goes to the very front; another one goes before the first window that is not
  // topmost.
  auto at = g_z.begin();
  if (!Find(hwnd)->topmost())
    at = std::find_if(g_z.begin(), g_z.end(), [](uint32_t h) { return !Find(h)->topmost(); });
  size_t after = size_t(g_z.insert(at, hwnd) - g_z.begin());
  return before != after;
}

// The desktop stays below every other window.
bool PlaceAtBottom(uint32_t hwnd) {
  size_t before = ZIndex(hwnd);
  std::erase(g_z, hwnd);
  auto at = g_z.end();
  // Steps in front of the desktop: lowering A in [A, B, desktop] gives [B, A, desktop]. The
  // desktop itself may go to the very end.
  if (hwnd != g_desktop && !g_z.empty() && g_z.back() == g_desktop) --at;
  size_t after = size_t(g_z.insert(at, hwnd) - g_z.begin());
  return before != after;
}

// Refuses an unknown window, a child, or the window itself as the one to follow, and then leaves
// the order as it was.
bool PlaceAfter(uint32_t hwnd, uint32_t after) {
  if (!Find(after) || Find(after)->child() || after == hwnd) return false;
  size_t before = ZIndex(hwnd);
  std::erase(g_z, hwnd);
  // Looked up after the erase, because that shifts the later entries. Putting A after C in [A, B,
  // C] leaves [B, C] first, so the place is 1 + 1 = 2 and the result [B, C, A].
  size_t at = ZIndex(after) + 1;
  g_z.insert(g_z.begin() + long(at), hwnd);
  return before != at;
}

// The window that becomes active when `leaving` stops being so: the highest visible top-level.
uint32_t NextToActivate(uint32_t leaving) {
  // Handles start above 0, so a leaving of 0 excludes no window. The desktop is visible and may
  // activate, so it serves as the last choice at the bottom of the order.
  for (uint32_t h : g_z)
    if (h != leaving && Find(h)->visible && Find(h)->activates) return h;
  return 0;
}

// ---- activation and focus

// Makes `top` the foreground window (0: none) and gives `focus` the focus, with the messages the
// platform sends: WM_ACTIVATE to both sides, then WM_KILLFOCUS and WM_SETFOCUS. WM_SETFOCUS names
// the window that lost the focus only when that belonged to the same thread.
void Activate(Deliveries& d, uint32_t top, uint32_t focus) {
  // The old values are kept because the messages need them after the globals have changed. The
  // globals change before the messages go out, so a device handler called from Notify already sees
  // the new state.
  uint32_t old_foreground = g_foreground;
  uint32_t old_focus = g_focus;
  if (top != old_foreground) {
    g_foreground = top;
    if (old_foreground) Notify(d, old_foreground, WM_ACTIVATE, WA_INACTIVE, top);
    if (top) Notify(d, top, WM_ACTIVATE, WA_ACTIVE, old_foreground);
  }
  // The focus is compared on its own: the foreground can change while the focus stays, and the
  // other way round.
  if (focus == old_focus) return;
  g_focus = focus;
  if (old_focus) Notify(d, old_focus, WM_KILLFOCUS, focus, 0);
  if (focus) Notify(d, focus, WM_SETFOCUS, SameThread(old_focus, focus) ? old_focus : 0, 0);
}

void BringToFront(Deliveries& d, uint32_t top) {
  // A window already at the top of its band causes neither a message nor a display change.
  if (!PlaceAtTop(top)) return;
  Notify(d, top, WM_WINDOWPOSCHANGED, 0, 0);
  display::WindowsChanged();
}

// The low bit of a handle given to SetForegroundWindow asks for the window's owned windows too.
void BringOwnedAlong(Deliveries& d, uint32_t owner) {
  // The list is gathered first because BringToFront reorders g_z. Raising from the back keeps the
  // owned windows' own order: with O1 above O2, O2 is raised first and O1 then lands above it.
  std::vector<uint32_t> owned;
  for (uint32_t h : g_z)
    if (Find(h)->parent == owner) owned.push_back(h);
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) BringToFront(d, *it);
}

// After `hwnd` was hidden or went away: hand activation on when it (or its focus) had it.
void HandOnActivation(Deliveries& d, uint32_t hwnd) {
  // TopLevelOf needs the window to be in the table still, which suits hiding. RemoveWindows makes
  // its own test instead, before the windows are forgotten.
  bool had_focus = g_focus && TopLevelOf(g_focus) == hwnd;
  if (g_foreground != hwnd && !had_focus) return;
  uint32_t next = NextToActivate(hwnd);
  Activate(d, next, next);
}

// ---- requests

ipc::WindowRegisterMessage::Reply OnRegisterMessage(server::Client&,
                                                    const ipc::WindowRegisterMessage::Args& in) {
  std::u16string name = Lower(in.name);
  if (name.empty()) return {.error = ERROR_INVALID_PARAMETER};
  // A new name gets 0xC000 plus the count of names so far, so the first is 0xC000 and the second
  // 0xC001. A known name, in whatever case, keeps the number it has, because emplace does not
  // overwrite.
  auto [it, added] = g_registered.emplace(name, uint32_t(0xC000 + g_registered.size()));
  (void)added;
  // The numbers from 0xC000 to 0xFFFF leave room for 16384 names; the next one would get 0x10000
  // and is refused.
  if (it->second > 0xFFFF) return {.error = ERROR_NOT_ENOUGH_MEMORY};
  return {.message = it->second};
}

// Gives the window its handle and enters it in the table, for programs and for phoned's own
// windows alike. It sends no messages.
uint32_t NewWindow(Window w) {
  w.hwnd = g_next_handle;
  g_next_handle += kHandleStep;
  uint32_t hwnd = w.hwnd;
  // Read before the move below, after which w must not be relied on.
  bool top = !w.child();
  if (w.visible) display::WindowsChanged();
  g_windows.emplace(hwnd, std::move(w));
  // Must follow the emplace: PlaceAtTop looks the window up to learn its band.
  if (top) PlaceAtTop(hwnd);
  return hwnd;
}

ipc::WindowCreate::Reply OnCreate(server::Client& from, const ipc::WindowCreate::Args& in) {
  // A parent or owner that is named must exist. Naming none is allowed for a top-level window but
  // not for a child.
  bool bad_parent = in.parent ? !Find(in.parent) : (in.style & WS_CHILD) != 0;
  if (bad_parent) return {.error = ERROR_INVALID_WINDOW_HANDLE};
  if (in.window_class.empty()) return {.error = ERROR_INVALID_PARAMETER};
  Window w;
  // The owner is the connected program and is not taken from the request; OnDestroy later checks
  // against it.
  w.pid = from.process_id;
  w.thread = in.thread;
  w.window_class = in.window_class;
  w.title = in.title;
  w.ex_style = in.ex_style;
  w.parent = in.parent;
  w.id = in.id;
  int32_t x = in.x, y = in.y, width = in.width, height = in.height;
  // A default x sets y to 0 as well, and a default width replaces the height too, whatever the
  // request gave for them.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    RECT screen = display::ScreenRect();
    width = screen.right;
    height = screen.bottom;
  }
  w.style = in.style & ~WS_VISIBLE;
  w.visible =
      (in.style & WS_CHILD) && (in.style & WS_VISIBLE);  // top-level ones are shown after WM_CREATE
  w.rect = RECT{x, y, x + width, y + height};
  return {.hwnd = NewWindow(std::move(w))};
}

// Takes a window out of the table without a message to it. Programs that once posted to it are
// told that the handle is gone.
void Forget(uint32_t hwnd) {
  auto gone = g_windows.find(hwnd);
  if (gone == g_windows.end()) return;
  display::WindowsChanged();
  for (uint32_t pid : gone->second.posters) server::SendEventTo<ipc::WindowGone>(pid, {hwnd});
  g_windows.erase(gone);
  std::erase(g_z, hwnd);
  // Cleared rather than passed on; RemoveWindows chooses the successor once the whole group is
  // gone.
  if (g_foreground == hwnd) g_foreground = 0;
  if (g_focus == hwnd) g_focus = 0;
  for (auto it = g_boxes.begin(); it != g_boxes.end(); ++it) {
    if (it->hwnd != hwnd) continue;
    trace::Write("box-closed", trace::Json().WStr("caption", it->caption));
    g_boxes.erase(it);
    // The erase invalidates the iterator, so the loop must end here.
    break;
  }
}

// The window, its children and its owned windows, and theirs.
std::vector<uint32_t> FamilyOf(uint32_t hwnd) {
  // The vector is both the result and the queue: windows found are appended and visited in turn,
  // so a parent comes before its descendants. The loop uses an index because push_back may move
  // the elements.
  std::vector<uint32_t> family{hwnd};
  for (size_t i = 0; i < family.size(); ++i)
    for (auto& [h, w] : g_windows)
      if (w.parent == family[i]) family.push_back(h);
  return family;
}

// Removes windows; activation passes on when the active window was among them.
void RemoveWindows(Deliveries& d, const std::vector<uint32_t>& gone) {
  // Noted before Forget, which sets g_foreground and g_focus to 0. Because of those zeros Activate
  // sends nothing to the windows that went away.
  bool was_active = false;
  for (uint32_t h : gone) {
    if (h == g_foreground || h == g_focus) was_active = true;
    Forget(h);
  }
  if (!was_active) return;
  // Chosen after the loop, so that another window of the same group cannot become active just
  // before it is removed.
  uint32_t next = NextToActivate(0);
  Activate(d, next, next);
}

ipc::WindowDestroy::Reply OnDestroy(server::Client& from, const ipc::WindowDestroy::Args& in) {
  Deliveries d{from.process_id, {}};
  const Window* w = Find(in.hwnd);
  // A program can destroy just its own windows; another program's handle is answered like an
  // unknown one.
  if (!w || w->pid != from.process_id) return {.error = ERROR_INVALID_WINDOW_HANDLE};
  RemoveWindows(d, FamilyOf(in.hwnd));
  return {.msgs = std::move(d.mine)};
}

// Applies a show command in a fixed order: visibility and place first, then WM_WINDOWPOSCHANGED if
// either changed, then activation.
void Show(Deliveries& d, Window& w, int command) {
  bool was_visible = w.visible;
  bool activate = false;
  bool moved = false;
  switch (command) {
    case SW_HIDE:
      w.visible = false;
      break;
    case SW_MINIMIZE:
      // Minimizing hides the window and puts it at the bottom, just above the desktop, so it is
      // the last to be considered when activation passes on.
      w.visible = false;
      if (!w.child()) moved = PlaceAtBottom(w.hwnd);
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      w.visible = true;
      break;
    // The other commands show the window and activate it, unless it is a child or one that does
    // not activate.
    default:
      w.visible = true;
      activate = !w.child() && w.activates;
      break;
  }
  if (activate) moved = PlaceAtTop(w.hwnd) || moved;
  if (was_visible != w.visible || moved) {
    Notify(d, w.hwnd, WM_WINDOWPOSCHANGED, 0, 0);
    display::WindowsChanged();
  }
  uint32_t hwnd = w.hwnd;
  // The window is already marked hidden and its own message is out when the activation passes to
  // another.
  if (!w.visible) HandOnActivation(d, hwnd);
  if (activate) Activate(d, hwnd, hwnd);
}

ipc::WindowShow::Reply OnShow(server::Client& from, const ipc::WindowShow::Args& in) {
  Deliveries d{from.process_id, {}};
  Window* w = Find(in.hwnd);
  if (!w) return {.error = ERROR_INVALID_WINDOW_HANDLE};
  bool was_visible = w->visible;
  Show(d, *w, in.command);
  return {.was_visible = was_visible, .msgs = std::move(d.mine)};
}

// Takes either one of the special HWND values or the handle of a window to follow. The special
// ones are small or negative numbers, so they are compared sign-extended to 64 bits before the
// value is cut down to a handle.
bool Reorder(Window& w, int64_t insert_after) {
  if (insert_after == int64_t(intptr_t(HWND_TOPMOST))) {
    // The style changes before the placing, since PlaceAtTop reads it to choose the band.
    w.ex_style |= WS_EX_TOPMOST;
    return PlaceAtTop(w.hwnd);
  }
  if (insert_after == int64_t(intptr_t(HWND_NOTOPMOST))) {
    w.ex_style &= ~WS_EX_TOPMOST;
    return PlaceAtTop(w.hwnd);
  }
  if (insert_after == int64_t(intptr_t(HWND_TOP))) return PlaceAtTop(w.hwnd);
  if (insert_after == int64_t(intptr_t(HWND_BOTTOM))) {
    w.ex_style &= ~WS_EX_TOPMOST;
    return PlaceAtBottom(w.hwnd);
  }
  return PlaceAfter(w.hwnd, uint32_t(insert_after));
}

void SetPos(Deliveries& d, Window& w, int64_t insert_after, RECT r, uint32_t flags) {
  int32_t width = r.right - r.left, height = r.bottom - r.top;
  // Coordinates equal to the present ones do not count as a move, so they cause no WM_MOVE; the
  // size is treated the same way.
  bool moved = !(flags & SWP_NOMOVE) && (r.left != w.rect.left || r.top != w.rect.top);
  bool sized = !(flags & SWP_NOSIZE) &&
               (width != w.rect.right - w.rect.left || height != w.rect.bottom - w.rect.top);
  // Moving keeps the old size and sizing keeps the origin as it is by then, so either works
  // without the other. From (0,0)-(100,50) to (10,20)-(210,120) the rectangle is first
  // (10,20)-(110,70) and then (10,20)-(210,120).
  if (moved) {
    w.rect = RECT{r.left, r.top, r.left + (w.rect.right - w.rect.left),
                  r.top + (w.rect.bottom - w.rect.top)};
  }
  if (sized) w.rect = RECT{w.rect.left, w.rect.top, w.rect.left + width, w.rect.top + height};
  bool was_visible = w.visible;
  if (flags & SWP_SHOWWINDOW) w.visible = true;
  if (flags & SWP_HIDEWINDOW) w.visible = false;
  // Reorder comes last in the condition because it has effects: it must not run for a child or
  // under SWP_NOZORDER.
  bool reordered = !(flags & SWP_NOZORDER) && !w.child() && Reorder(w, insert_after);
  uint32_t hwnd = w.hwnd;
  if (moved || sized || reordered || was_visible != w.visible) {
    Notify(d, hwnd, WM_WINDOWPOSCHANGED, 0, 0);
    display::WindowsChanged();
  }
  // MAKELPARAM packs two 16-bit halves with x in the low one: (10, 20) gives 0x0014000A.
  if (moved) Notify(d, hwnd, WM_MOVE, 0, int64_t(MAKELPARAM(r.left, r.top)));
  if (sized) Notify(d, hwnd, WM_SIZE, SIZE_RESTORED, int64_t(MAKELPARAM(width, height)));
  if (was_visible && !w.visible) HandOnActivation(d, hwnd);
  // Comes last, so that the window has its final place and visibility before it is made active.
  if (!(flags & SWP_NOACTIVATE) && !w.child() && w.visible) Activate(d, hwnd, hwnd);
}

ipc::WindowSetPos::Reply OnSetPos(server::Client& from, const ipc::WindowSetPos::Args& in) {
  Deliveries d{from.process_id, {}};
  Window* w = Find(in.hwnd);
  if (!w) return {.error = ERROR_INVALID_WINDOW_HANDLE};
  SetPos(d, *w, in.insert_after, RECT{in.x, in.y, in.x + in.width, in.y + in.height}, in.flags);
  return {.msgs = std::move(d.mine)};
}

// The rectangle is given in screen coordinates. WS_VISIBLE in the style is the window's own flag,
// while the visible member also needs its ancestors to be shown.
ipc::WindowInfo::Reply OnInfo(server::Client&, const ipc::WindowInfo::Args& in) {
  const Window* w = Find(in.hwnd);
  if (!w) return {.error = ERROR_INVALID_WINDOW_HANDLE};
  RECT r = ScreenRect(*w);
  return {.pid = w->pid,
          .thread = w->thread,
          .window_class = w->window_class,
          .title = w->title,
          .style = w->style | (w->visible ? WS_VISIBLE : 0),
          .ex_style = w->ex_style,
          .parent = w->parent,
          .rect = {r.left, r.top, r.right, r.bottom},
          .visible = ShownOnScreen(*w),
          .id = w->id,
          .user_data = w->user_data,
          .subclassed = w->subclass_pid != 0};
}

// GWL_STYLE, GWL_EXSTYLE, GWL_ID and GWL_USERDATA; the procedure stays with the programs.
bool SetLong(Deliveries& d, Window& w, int32_t index, int64_t value, int64_t* old) {
  switch (index) {
    case GWL_STYLE:
      *old = w.style | (w.visible ? WS_VISIBLE : 0);
      // The visibility bit of the new value is dropped, so writing the style neither shows nor
      // hides the window.
      w.style = uint32_t(value) & ~WS_VISIBLE;
      return true;
    case GWL_EXSTYLE: {
      *old = w.ex_style;
      bool was_topmost = w.topmost();
      w.ex_style = uint32_t(value);
      // A change of the topmost bit puts the window at the top of its new band, so that g_z keeps
      // the two bands apart.
      if (!w.child() && was_topmost != w.topmost()) BringToFront(d, w.hwnd);
      return true;
    }
    case GWL_ID:
      *old = w.id;
      w.id = value;
      return true;
    case GWL_USERDATA:
      *old = w.user_data;
      w.user_data = value;
      return true;
  }
  return false;
}

ipc::WindowSetLong::Reply OnSetLong(server::Client& from, const ipc::WindowSetLong::Args& in) {
  Deliveries d{from.process_id, {}};
  Window* w = Find(in.hwnd);
  if (!w) return {.error = ERROR_INVALID_WINDOW_HANDLE};
  int64_t old = 0;
  if (!SetLong(d, *w, in.index, in.value, &old)) return {.error = ERROR_INVALID_PARAMETER};
  return {.old_value = old, .msgs = std::move(d.mine)};
}

ipc::WindowSetText::Reply OnSetText(server::Client&, const ipc::WindowSetText::Args& in) {
  Window* w = Find(in.hwnd);
  if (!w) return {.error = ERROR_INVALID_WINDOW_HANDLE};
  w->title = in.title;
  return {};
}

// Gives the frontmost top-level window that matches. Class and title are compared without regard
// to case, and a criterion that is not given matches whatever is there; children are not searched.
ipc::WindowFind::Reply OnFind(server::Client&, const ipc::WindowFind::Args& in) {
  for (uint32_t h : g_z) {
    const Window* w = Find(h);
    if (in.has_class && _wcsicmp(w->window_class.c_str(), in.window_class.c_str()) != 0) continue;
    if (in.has_title && _wcsicmp(w->title.c_str(), in.title.c_str()) != 0) continue;
    return {.hwnd = h};
  }
  return {};
}

ipc::WindowList::Reply OnList(server::Client&, const ipc::WindowList::Args& in) {
  // Without a parent the answer is the top-level windows in z-order; with one it is that window's
  // children in creation order. Owned windows are not listed as children.
  if (!in.parent) return {.windows = g_z};
  ipc::WindowList::Reply reply;
  for (auto& [h, w] : g_windows)
    if (w.child() && w.parent == in.parent) reply.windows.push_back(h);
  return reply;
}

ipc::WindowActivate::Reply OnActivate(server::Client& from, const ipc::WindowActivate::Args& in) {
  ipc::ActivateHow how = in.how;
  Deliveries d{from.process_id, {}};
  // Taken before anything changes, since the reply gives the earlier state.
  uint32_t previous = how == ipc::ActivateHow::Focus ? g_focus : g_foreground;
  if (how == ipc::ActivateHow::Focus) {
    // GetFocus answers only for the caller's thread; so does the earlier focus that SetFocus gives.
    const Window* f = Find(g_focus);
    if (!f || f->pid != from.process_id || f->thread != in.thread) previous = 0;
  }
  bool foreground = how == ipc::ActivateHow::Foreground;
  bool with_owned = foreground && (in.hwnd & 1);
  // The flag bit is removed before the lookup: 0x10009 means window 0x10008 with its owned
  // windows. The bit has that meaning for Foreground; for the others it is just masked off.
  uint32_t hwnd = in.hwnd & ~1u;
  const Window* w = Find(hwnd);
  uint32_t top = TopLevelOf(hwnd);
  bool ok = w && top;
  // Active makes the window active without raising it, while Top raises it without making it
  // active; Focus and Foreground do both.
  if (ok && how != ipc::ActivateHow::Active) BringToFront(d, top);
  if (ok && with_owned) BringOwnedAlong(d, top);
  if (ok && how != ipc::ActivateHow::Top) {
    // Focus goes to the named window, which may be a child. Otherwise, a window that is already in
    // front keeps the focus where it is, perhaps in one of its children, instead of pulling it to
    // the top-level window.
    Activate(d, top, how == ipc::ActivateHow::Focus ? hwnd : (g_foreground == top ? g_focus : top));
  }
  if (!hwnd && how == ipc::ActivateHow::Focus) {
    Activate(d, g_foreground, 0);  // SetFocus(NULL): nobody has the focus
    ok = true;
  }
  return {.error = ok ? 0u : uint32_t(ERROR_INVALID_WINDOW_HANDLE),
          .previous = previous,
          .msgs = std::move(d.mine)};
}

ipc::WindowState::Reply OnState(server::Client&, const ipc::WindowState::Args&) {
  return {.foreground = g_foreground, .focus = g_focus, .desktop = g_desktop};
}

// ---- messages between programs

std::string ProgramName(uint32_t pid) {
  // Gives the last part of the program's path, split at either slash. A program that is no longer
  // connected is shown by its number.
  const server::Client* c = server::FindClient(pid);
  if (!c) return pid ? "pid " + std::to_string(pid) : "phoned";
  std::u16string path = c->device_path;
  size_t slash = path.find_last_of(u"\\/");
  return trace::Utf8(slash == std::u16string::npos ? path : path.substr(slash + 1));
}

// The sending thread's window class (its first window), else its program's.
std::string SenderName(uint32_t pid, uint32_t thread) {
  if (pid == 0) return "phoned";
  const Window* any = nullptr;
  // The map runs in creation order, so the first match is the thread's oldest window. The
  // program's oldest window is kept as the second choice.
  for (auto& [h, w] : g_windows) {
    if (w.pid != pid) continue;
    if (w.thread == thread) return trace::Utf8(w.window_class);
    if (!any) any = &w;
  }
  return any ? trace::Utf8(any->window_class) : ProgramName(pid);
}

// A message of the programs' protocol carries its name as the receiving window knows it.
void TraceMessage(const char* ev, uint32_t from_pid, uint32_t thread, const Window& to,
                  const Message& m) {
  trace::Json line;
  line.Str("from", SenderName(from_pid, thread)).WStr("to", to.window_class).Num("msg", m.message);
  if (const ProtocolMessage* known = FindProtocolMessage(to.window_class.c_str(), m.message))
    line.Str("name", known->name);
  trace::Write(ev, line.Num("wParam", int64_t(m.wparam)).Num("lParam", m.lparam));
}

// Posts m from a program's thread (process id 0: phoned itself); false for an invalid window.
// The message goes out before its trace line: the line is written before phoned reads anything
// the receiver does next.
bool Post(uint32_t from_pid, uint32_t thread, const Message& m) {
  const Window* w = Find(m.hwnd);
  if (!w) return false;
  uint32_t target = w->route_pid();
  if (target) server::SendEventTo<ipc::WindowPosted>(target, {m});
  // A program's message to itself is not traced, nor is one from phoned to its own window, where
  // both ids are 0.
  if (target != from_pid) TraceMessage("post", from_pid, thread, *w, m);
  // Runs after the trace line, so lines that the handler writes come after the message that caused
  // them.
  if (!target) DeviceMessage(m);
  return true;
}

ipc::WindowPost::Reply OnPost(server::Client& from, const ipc::WindowPost::Args& in) {
  if (!Post(from.process_id, in.thread, in.msg)) return {.error = ERROR_INVALID_WINDOW_HANDLE};
  // Looked up again, because Post may have run device handlers. The sender is remembered so that
  // Forget can tell it when the window goes.
  if (Window* w = Find(in.msg.hwnd)) w->posters.insert(from.process_id);
  return {};
}

void SendDone(uint32_t pid, uint32_t token, int64_t result) {
  server::SendEventTo<ipc::WindowSendDone>(pid, {token, result});
}

// Has no direct reply: the sender learns the result from a WindowSendDone event with its token.
// That comes at once for device windows and failures, else when the receiver answers or ends.
void OnSend(server::Client& from, const ipc::WindowSend::Args& in) {
  const Message& m = in.msg;
  const Window* w = Find(m.hwnd);
  // With to_owner the message goes past the subclassing program to the owner; routed as usual, one
  // sent by the subclasser itself would come back to it.
  uint32_t target = !w ? 0 : in.to_owner ? w->pid : w->route_pid();
  if (w && !target) {
    TraceMessage("send", from.process_id, in.thread, *w, m);
    SendDone(from.process_id, in.token, DeviceMessage(m));
    return;
  }
  // An unknown window or a program that is gone still gets a completion, with result 0, so that
  // the sender is not left waiting.
  if (!target || !server::FindClient(target)) {
    SendDone(from.process_id, in.token, 0);
    return;
  }
  uint32_t id = g_next_send++;
  // Keeps 0 from being used as a send id when the counter wraps after 0xFFFFFFFF.
  if (g_next_send == 0) g_next_send = 1;
  g_sends[id] = PendingSend{from.process_id, in.token, target};
  server::SendEventTo<ipc::WindowSent>(target, {.send_id = id, .msg = m, .to_owner = in.to_owner});
  if (target != from.process_id) TraceMessage("send", from.process_id, in.thread, *w, m);
}

void OnSendReply(server::Client& from, const ipc::WindowSendReply::Args& in) {
  auto it = g_sends.find(in.send_id);
  // Only the program the message went to may answer it.
  if (it == g_sends.end() || it->second.to_pid != from.process_id) return;
  SendDone(it->second.from_pid, it->second.token, in.result);
  g_sends.erase(it);
}

ipc::WindowSubclass::Reply OnSubclass(server::Client& from, const ipc::WindowSubclass::Args& in) {
  Window* w = Find(in.hwnd);
  if (!w) return {.error = ERROR_INVALID_WINDOW_HANDLE};
  // Own windows subclass in the program; one subclasser at a time.
  if (w->pid == from.process_id || (w->subclass_pid && w->subclass_pid != from.process_id))
    return {.error = ERROR_ACCESS_DENIED};
  // Turning off a subclass that the caller does not hold changes nothing and still succeeds.
  // Turning it on again just updates the thread.
  if (in.on || w->subclass_pid == from.process_id) {
    w->subclass_pid = in.on ? from.process_id : 0;
    w->subclass_thread = in.on ? in.thread : 0;
    if (w->pid) server::SendEventTo<ipc::WindowSubclassed>(w->pid, {in.hwnd, in.on});
  }
  return {};
}

// The topmost visible window at the screen point, down into its children (the one made last lies
// on top); 0 for none.
uint32_t WindowAtPoint(int32_t x, int32_t y) {
  auto contains = [&](const Window& w) {
    RECT r = ScreenRect(w);
    // The right and bottom edges lie outside: a window from 0 to 100 contains 99 but not 100. The
    // window's own flag is enough here, because the search has already found its ancestors
    // visible.
    return w.visible && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  };
  uint32_t found = 0;
  for (uint32_t h : g_z) {
    if (!contains(*Find(h))) continue;
    found = h;
    break;
  }
  for (bool deeper = found != 0; deeper;) {
    deeper = false;
    // Handles grow with creation, so walking the map backwards meets the newest child first. The
    // outer loop repeats until no child of the found window contains the point.
    for (auto it = g_windows.rbegin(); it != g_windows.rend(); ++it) {
      if (!it->second.child() || it->second.parent != found || !contains(it->second)) continue;
      found = it->first;
      deeper = true;
      break;
    }
  }
  return found;
}

ipc::WindowFromPoint::Reply OnFromPoint(server::Client&, const ipc::WindowFromPoint::Args& in) {
  return {.hwnd = WindowAtPoint(in.x, in.y)};
}

// ---- message boxes

constexpr size_t kMostButtons = 8;

// Records a box whose window already exists. Buttons beyond the first kMostButtons are dropped,
// from the trace line too.
ipc::WindowBoxOpen::Reply OnBoxOpen(server::Client& from, const ipc::WindowBoxOpen::Args& in) {
  if (!Find(in.hwnd)) return {.error = ERROR_INVALID_WINDOW_HANDLE};
  Box box{in.hwnd, from.process_id, in.caption, in.text, {}};
  for (size_t i = 0; i < in.buttons.size() && i < kMostButtons; ++i)
    box.buttons.push_back(BoxButton{in.buttons[i].text, in.buttons[i].answer});
  std::string buttons = "[";
  for (const BoxButton& b : box.buttons)
    buttons += (buttons.size() > 1 ? "," : "") + trace::Quote(trace::Utf8(b.text));
  buttons += "]";
  trace::Write(
      "box",
      trace::Json().WStr("caption", box.caption).WStr("text", box.text).Raw("buttons", buttons));
  // The move comes after the trace line, which still needs the box's texts.
  g_boxes.push_back(std::move(box));
  return {};
}

std::string BoxJson(const Box& box) {
  std::string buttons;
  for (const BoxButton& b : box.buttons)
    buttons += (buttons.empty() ? "" : ",") + trace::Quote(trace::Utf8(b.text));
  return "{\"hwnd\":" + std::to_string(box.hwnd) + ",\"pid\":" + std::to_string(box.pid) +
         ",\"caption\":" + trace::Quote(trace::Utf8(box.caption)) +
         ",\"text\":" + trace::Quote(trace::Utf8(box.text)) + ",\"buttons\":[" + buttons + "]}";
}

ipc::WindowBoxList::Reply OnBoxList(server::Client&, const ipc::WindowBoxList::Args&) {
  std::string json = "[";
  for (const Box& box : g_boxes) json += (json.size() > 1 ? "," : "") + BoxJson(box);
  return {.json = json + "]"};
}

// Answers the box opened first that has the button; its window gets WM_COMMAND with the answer.
ipc::WindowBoxAnswer::Reply OnBoxAnswer(server::Client&, const ipc::WindowBoxAnswer::Args& in) {
  // Boxes are searched in opening order and button texts compared without regard to case, so a
  // button that two boxes share answers the older one.
  for (auto it = g_boxes.begin(); it != g_boxes.end(); ++it) {
    auto button = std::find_if(it->buttons.begin(), it->buttons.end(), [&](const BoxButton& b) {
      return _wcsicmp(b.text.c_str(), in.button.c_str()) == 0;
    });
    if (button == it->buttons.end()) continue;
    trace::Write("box-answer",
                 trace::Json().WStr("caption", it->caption).WStr("answer", button->text));
    // Goes straight to the program that opened the box, past a subclasser. It must precede the
    // erase, since the button points into the record.
    server::SendEventTo<ipc::WindowPosted>(it->pid,
                                           {Message{it->hwnd, WM_COMMAND, button->answer, 0}});
    // With the record gone, the later destruction of the window writes no "box-closed" line for an
    // answered box.
    g_boxes.erase(it);
    return {};
  }
  return {.error = ERROR_NOT_FOUND};
}

// ---- the table for `phone windows`

std::string WindowJson(const Window& w, int z) {
  RECT r = ScreenRect(w);
  trace::Json j;
  j.Num("hwnd", w.hwnd).Num("pid", w.pid).WStr("class", w.window_class).WStr("title", w.title);
  j.Bool("visible", w.visible)
      .Bool("topmost", w.topmost())
      .Bool("foreground", w.hwnd == g_foreground);
  j.Bool("focus", w.hwnd == g_focus).Num("z", z).Num("parent", w.parent);
  j.Raw("rect", "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                    std::to_string(r.right) + "," + std::to_string(r.bottom) + "]");
  return "{" + j.members() + "}";
}

ipc::WindowTable::Reply OnTable(server::Client&, const ipc::WindowTable::Args&) {
  std::string json = "[";
  auto add = [&](const std::string& item) { json += (json.size() > 1 ? "," : "") + item; };
  // The index in g_z is the z value, 0 being the frontmost. Children have no place of their own
  // there and get -1.
  for (size_t i = 0; i < g_z.size(); ++i) add(WindowJson(*Find(g_z[i]), int(i)));
  for (auto& [h, w] : g_windows)
    if (w.child()) add(WindowJson(w, -1));
  return {.json = json + "]"};
}

// ---- programs that end

void OnProgramGone(server::Client& c) {
  // Comes before the windows are removed, so that Forget does not send WindowGone to the program
  // that has ended.
  for (auto& [h, w] : g_windows) w.posters.erase(c.process_id);
  for (auto it = g_sends.begin(); it != g_sends.end();) {
    // Programs waiting for an answer from the one that ended get 0. Its own unanswered sends are
    // dropped, so that a late reply finds no entry.
    if (it->second.to_pid == c.process_id) SendDone(it->second.from_pid, it->second.token, 0);
    bool drop = it->second.to_pid == c.process_id || it->second.from_pid == c.process_id;
    it = drop ? g_sends.erase(it) : std::next(it);
  }
  // Must precede RemoveWindows: activation may pass to a window this program had subclassed, and
  // its messages should then reach the owner.
  for (auto& [h, w] : g_windows) {
    if (w.subclass_pid != c.process_id) continue;
    w.subclass_pid = w.subclass_thread = 0;
    if (w.pid) server::SendEventTo<ipc::WindowSubclassed>(w.pid, {h, false});
  }
  std::vector<uint32_t> gone;
  for (auto& [h, w] : g_windows)
    if (w.pid == c.process_id) gone.push_back(h);
  // Messages for the ended program would gather in d.mine, which is discarded here.
  Deliveries d{c.process_id, {}};
  RemoveWindows(d, gone);
}

void MakeDesktop() {
  Window w;
  w.window_class = u"DesktopExplorerWindow";
  w.title = u"Desktop";
  w.visible = true;
  w.rect = display::ScreenRect();
  g_desktop = NewWindow(std::move(w));
  // Set directly, without activation messages: this is the starting state, not a change from
  // another window.
  g_foreground = g_focus = g_desktop;
}

}  // namespace

void InitWindows() {
  server::Handle<ipc::WindowRegisterMessage>(OnRegisterMessage);
  server::Handle<ipc::WindowCreate>(OnCreate);
  server::Handle<ipc::WindowDestroy>(OnDestroy);
  server::Handle<ipc::WindowShow>(OnShow);
  server::Handle<ipc::WindowSetPos>(OnSetPos);
  server::Handle<ipc::WindowInfo>(OnInfo);
  server::Handle<ipc::WindowSetLong>(OnSetLong);
  server::Handle<ipc::WindowSetText>(OnSetText);
  server::Handle<ipc::WindowFind>(OnFind);
  server::Handle<ipc::WindowList>(OnList);
  server::Handle<ipc::WindowActivate>(OnActivate);
  server::Handle<ipc::WindowState>(OnState);
  server::Handle<ipc::WindowPost>(OnPost);
  server::Handle<ipc::WindowSend>(OnSend);
  server::Handle<ipc::WindowSendReply>(OnSendReply);
  server::Handle<ipc::WindowSubclass>(OnSubclass);
  server::Handle<ipc::WindowFromPoint>(OnFromPoint);
  server::Handle<ipc::WindowBoxOpen>(OnBoxOpen);
  server::Handle<ipc::WindowBoxList>(OnBoxList);
  server::Handle<ipc::WindowBoxAnswer>(OnBoxAnswer);
  server::Handle<ipc::WindowTable>(OnTable);
  server::OnDisconnect(OnProgramGone);
  // Comes at the end of the setup, so there is a foreground window before the first request is
  // handled.
  MakeDesktop();
}

}  // namespace families

namespace windows {

// Posts as process 0, so a message that goes to a program is traced as coming from phoned.
// PostInput takes the same route without a trace line.
bool PostFromDevice(uint32_t hwnd, uint32_t message, uint64_t wparam, int64_t lparam) {
  return families::Post(0, 0, families::Message{hwnd, message, wparam, lparam});
}

std::vector<Placed> TopLevelWindows() {
  std::vector<Placed> out;
  for (uint32_t hwnd : families::g_z) {
    const families::Window* w = families::Find(hwnd);
    if (w) out.push_back(Placed{w->hwnd, w->pid, w->rect, w->visible});
  }
  return out;
}

void ScreenTurned(const RECT& old_screen, const RECT& new_screen, uint64_t setting) {
  using families::Window;
  families::Deliveries d{0, {}};
  // A copy, because the messages sent below can run device handlers, and those may change the
  // order while the loop goes on.
  std::vector<uint32_t> tops = families::g_z;
  for (uint32_t hwnd : tops) {
    Window* w = families::Find(hwnd);
    if (!w) continue;
    // Just a window that covered the old screen exactly is given the new one; the rest keep their
    // rectangles.
    const RECT& r = w->rect;
    if (r.left == old_screen.left && r.top == old_screen.top && r.right == old_screen.right &&
        r.bottom == old_screen.bottom)
      families::SetPos(d, *w, 0, new_screen, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Goes out in a second pass, so that the full-screen windows already have their new size when
  // the first window hears of the change.
  for (uint32_t hwnd : tops) families::Notify(d, hwnd, WM_SETTINGCHANGE, setting, 0);
}

uint32_t WindowAt(int32_t x, int32_t y) { return families::WindowAtPoint(x, y); }

bool ScreenOrigin(uint32_t hwnd, POINT* origin) {
  const families::Window* w = families::Find(hwnd);
  if (!w) return false;
  RECT r = families::ScreenRect(*w);
  *origin = POINT{r.left, r.top};
  return true;
}

// Keyboard input goes to the focus window, or to the foreground window when nothing has the focus.
// Gives 0 when neither exists.
uint32_t KeyWindow() {
  uint32_t hwnd = families::Find(families::g_focus) ? families::g_focus : families::g_foreground;
  return families::Find(hwnd) ? hwnd : 0;
}

// Gives 0 both for phoned's own windows and for an unknown handle, so the two cannot be told apart
// here.
uint32_t OwnerOf(uint32_t hwnd) {
  const families::Window* w = families::Find(hwnd);
  return w ? w->pid : 0;
}

std::u16string ClassOf(uint32_t hwnd) {
  const families::Window* w = families::Find(hwnd);
  return w ? w->window_class : std::u16string();
}

// Looks at the window's own WS_DISABLED bit; a disabled parent does not count.
bool IsEnabled(uint32_t hwnd) {
  const families::Window* w = families::Find(hwnd);
  return w && (w->style & WS_DISABLED) == 0;
}

bool PostInput(uint32_t hwnd, uint32_t message, uint64_t wparam, int64_t lparam) {
  const families::Window* w = families::Find(hwnd);
  if (!w) return false;
  families::Message m{hwnd, message, wparam, lparam};
  if (uint32_t target = w->route_pid()) {
    server::SendEventTo<ipc::WindowPosted>(target, {m});
  } else {
    families::DeviceMessage(m);
  }
  return true;
}

uint32_t CreateDeviceWindow(const std::u16string& window_class, const std::u16string& title,
                            const RECT& rect, bool topmost, bool visible) {
  return CreateDeviceWindow(DeviceWindowSpec{
      window_class, title, rect, 0, false, topmost ? uint32_t(WS_EX_TOPMOST) : 0u, visible, false});
}

// The process id stays 0, which marks the window as phoned's own: its messages go to the device
// handlers, and the device window calls below accept it.
uint32_t CreateDeviceWindow(const DeviceWindowSpec& spec) {
  families::Window w;
  w.window_class = spec.window_class;
  w.title = spec.title;
  w.style = spec.child ? WS_CHILD : 0;
  w.ex_style = spec.ex_style;
  w.parent = spec.parent;
  w.rect = spec.rect;
  w.visible = spec.visible;
  w.activates = spec.activates;
  return families::NewWindow(std::move(w));
}

uint32_t Desktop() { return families::g_desktop; }

bool ShowDeviceWindow(uint32_t hwnd, bool shown) {
  families::Window* w = families::Find(hwnd);
  if (!w || w->pid != 0) return false;
  families::Deliveries d{0, {}};
  // Showing uses SW_SHOWNA, so it does not take the activation; hiding the active window passes it
  // on.
  families::Show(d, *w, shown ? SW_SHOWNA : SW_HIDE);
  return true;
}

bool MoveDeviceWindow(uint32_t hwnd, const RECT& rect) {
  families::Window* w = families::Find(hwnd);
  if (!w || w->pid != 0) return false;
  families::Deliveries d{0, {}};
  // The insert-after value of 0 has no effect under SWP_NOZORDER. Place in the order and
  // activation stay as they are.
  families::SetPos(d, *w, 0, rect, SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

bool WindowPlace(uint32_t hwnd, RECT* rect, bool* visible) {
  const families::Window* w = families::Find(hwnd);
  if (!w) return false;
  *rect = families::ScreenRect(*w);
  *visible = families::ShownOnScreen(*w);
  return true;
}

bool SetDeviceWindowText(uint32_t hwnd, const std::u16string& title) {
  families::Window* w = families::Find(hwnd);
  if (!w || w->pid != 0) return false;
  w->title = title;
  return true;
}

bool RaiseDeviceWindow(uint32_t hwnd, bool activate) {
  families::Window* w = families::Find(hwnd);
  if (!w || w->pid != 0 || w->child()) return false;
  families::Deliveries d{0, {}};
  // Shown first, so that the window is visible before it is raised or made active. Without
  // activate, the foreground and focus stay where they are.
  families::Show(d, *w, SW_SHOWNA);
  families::BringToFront(d, hwnd);
  if (activate) families::Activate(d, hwnd, hwnd);
  return true;
}

void OnDeviceWindowMessage(DeviceMessageHandler handler) {
  families::g_device_handlers.push_back(handler);
}

}  // namespace windows
