// Classes, windows and their state, finding and enumerating windows, activation and focus. The
// window table itself is phoned's; the messages its changes cause come back with the replies.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/strings.h"
#include "platform/kernel/threads.h"
#include "platform/window/local.h"

namespace window {
namespace {

// Implements the window calls on top of requests to phoned. Classes and window procedures are kept
// in this process, while style, title, rectangle and owner are fetched anew for each call that
// needs them, so nothing here caches window state. Creating a window looks up its class, asks for
// a handle, records the procedure and then delivers the first messages directly. Calls that show,
// move, activate, restyle or destroy a window run the messages in the reply before they return, so
// window procedures can be re-entered from inside them. Changing a window procedure takes separate
// paths for this program's windows and for foreign ones.
struct Class {
  std::u16string name;  // as registered
  WNDCLASS info;
};

std::mutex& ClassLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::map<std::u16string, Class>& Classes() {  // by lower-case name
  static auto* classes = new std::map<std::u16string, Class>;
  return *classes;
}

// Makes class names case-insensitive: "Dialog" and "DIALOG" share one key. Null becomes the empty
// string, which RegisterClass never stores.
std::u16string Lower(LPCWSTR text) {
  std::u16string s = text ? text : u"";
  for (auto& c : s) c = towlower(c);
  return s;
}

// A snapshot of one window at the time of the request. When ok is false the other fields keep
// their zero defaults, and some callers return those directly.
struct Info {
  bool ok = false;
  DWORD pid = 0;
  DWORD thread = 0;
  std::u16string window_class;
  std::u16string title;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;
  RECT rect{};
  bool visible = false;
  int64_t id = 0;
  int64_t user_data = 0;
};

// Leaves the last error alone on failure, unlike Existing. A null handle is answered without a
// request.
Info GetInfo(HWND hwnd) {
  Info info;
  if (!hwnd) return info;
  auto r = Request<ipc::WindowInfo>({Handle(hwnd)});
  if (r.error) return info;
  info.ok = true;
  info.pid = r.pid;
  info.thread = r.thread;
  info.window_class = std::move(r.window_class);
  info.title = std::move(r.title);
  info.style = r.style;
  info.ex_style = r.ex_style;
  info.parent = FromHandle(r.parent);
  info.rect = RECT{r.rect.left, r.rect.top, r.rect.right, r.rect.bottom};
  info.visible = r.visible;
  info.id = r.id;
  info.user_data = r.user_data;
  return info;
}

// Info of a window that must exist: sets ERROR_INVALID_WINDOW_HANDLE when it does not.
Info Existing(HWND hwnd) {
  Info info = GetInfo(hwnd);
  if (!info.ok) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return info;
}

// A request whose reply carries messages for this program's windows: they run before the
// caller sees the answer.
template <class R>
typename R::Reply RequestWithDeliveries(const typename R::Args& request) {
  typename R::Reply reply = Request<R>(request);
  // Runs window procedures, which may call back into this file. Don't hold ClassLock across this
  // call, since creating a window or registering a class from such a procedure would lock it
  // again.
  DeliverAll(reply.msgs);
  return reply;
}

ipc::WindowActivate::Reply Activate(HWND hwnd, ipc::ActivateHow how) {
  return RequestWithDeliveries<ipc::WindowActivate>({Handle(hwnd), how, GetCurrentThreadId()});
}

struct State {
  HWND foreground;
  HWND focus;
  HWND desktop;
};

// A failed request gives null handles, so the getters built on it return null.
State GetState() {
  auto r = Request<ipc::WindowState>({});
  if (r.error) return State{};
  return State{FromHandle(r.foreground), FromHandle(r.focus), FromHandle(r.desktop)};
}

// Both process and thread must match. An Info that is not ok gives false, so callers can pass the
// result of a failed lookup.
bool IsCallingThreads(const Info& info) {
  return info.ok && info.pid == ipc::ProcessId() && info.thread == GetCurrentThreadId();
}

// size counts the terminator. "Notes" into a buffer of 4 copies "Not" and a zero and returns 3.
// With a null buffer or a size of 0 or less nothing is written.
int CopyText(const std::u16string& text, LPWSTR out, int size) {
  if (!out || size <= 0) return 0;
  size_t n = std::min(text.size(), size_t(size - 1));
  std::copy(text.begin(), text.begin() + long(n), out);
  out[n] = 0;
  return int(n);
}

// A null parent stands for the top-level windows, as EnumWindows uses it. The result is a copy, so
// callers may create or destroy windows while walking it.
std::vector<HWND> List(HWND parent) {
  std::vector<HWND> list;
  for (uint32_t h : Request<ipc::WindowList>({Handle(parent)}).windows)
    list.push_back(FromHandle(h));
  return list;
}

}  // namespace
}  // namespace window

using namespace window;

ATOM RegisterClass(const WNDCLASS* window_class) {
  if (!window_class || !window_class->lpszClassName || !*window_class->lpszClassName ||
      !window_class->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> guard(ClassLock());
  // emplace leaves an existing entry untouched, so a duplicate name fails without changing the
  // first registration.
  auto [it, added] = Classes().emplace(Lower(window_class->lpszClassName),
                                       Class{window_class->lpszClassName, *window_class});
  if (!added) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // The copied WNDCLASS still points at the caller's string, which may not outlive this call. It
  // is redirected only once the entry is in the map, because map nodes don't move and the stored
  // name's buffer stays put.
  it->second.info.lpszClassName = it->second.name.c_str();
  // The first class gets 0xC001. Classes are never removed, so the count grows with each
  // registration and the result is not 0, the failure value.
  return ATOM(0xC000 + Classes().size());
}

HWND CreateWindowEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID param) {
  Class cls;
  {
    std::lock_guard<std::mutex> guard(ClassLock());
    auto it = Classes().find(Lower(class_name));
    if (it == Classes().end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // Copied so that the lock is released before WM_CREATE runs; its handler may itself create
    // windows or register classes.
    cls = it->second;
  }
  Registering registering;
  auto created = Request<ipc::WindowCreate>({.thread = GetCurrentThreadId(),
                                             .window_class = cls.name,
                                             .title = title ? title : u"",
                                             .style = style,
                                             .ex_style = ex_style,
                                             .parent = Handle(parent),
                                             .x = x,
                                             .y = y,
                                             .width = width,
                                             .height = height,
                                             .id = int64_t(reinterpret_cast<intptr_t>(menu))});
  if (created.error) {
    SetLastError(created.error == ERROR_DEVICE_NOT_CONNECTED ? ERROR_NOT_SUPPORTED : created.error);
    return nullptr;
  }
  HWND hwnd = FromHandle(created.hwnd);
  // Has to come before the first Deliver and before the DestroyWindow in the failure path, which
  // refuses windows that are not in this program's own table.
  AddOwnWindow(hwnd, cls.info.lpfnWndProc);
  // The actual rectangle is read back, so WM_CREATE and WM_SIZE report the size the window really
  // got, not the one asked for.
  RECT rect = GetInfo(hwnd).rect;
  // CW_USEDEFAULT in x makes y meaningless too, so both are reported as 0 rather than passing the
  // marker on to the handlers.
  if (x == CW_USEDEFAULT) x = y = 0;
  CREATESTRUCT create{param,
                      instance,
                      menu,
                      parent,
                      int(rect.bottom - rect.top),
                      int(rect.right - rect.left),
                      y,
                      x,
                      LONG(style),
                      title,
                      cls.name.c_str(),
                      ex_style};
  // A handler vetoes the window by returning -1. It then still gets WM_DESTROY, through
  // DestroyWindow.
  if (Deliver(hwnd, WM_CREATE, 0, LPARAM(reinterpret_cast<intptr_t>(&create)), false) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // Width goes in the low word and height in the high word: 240 by 320 is 0x014000F0.
  Deliver(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(create.cx, create.cy), false);
  Deliver(hwnd, WM_MOVE, 0, MAKELPARAM(create.x, create.y), false);
  // Last, so the window has had its create, size and move messages before showing it causes more.
  // Children with WS_VISIBLE get no ShowWindow call here.
  if ((style & WS_VISIBLE) && !(style & WS_CHILD)) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  Info info = Existing(hwnd);
  if (!info.ok) return FALSE;
  // Only the thread that created a window may destroy it; the lookup alone would also accept other
  // programs' windows.
  if (!IsCallingThreads(info) || !IsOwnWindow(hwnd)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The window hears WM_DESTROY while its children still exist. The children then go the same way,
  // depth first, and its own procedure and table entry go last.
  Deliver(hwnd, WM_DESTROY, 0, 0, false);
  for (HWND child : List(hwnd))
    if (IsOwnWindow(child)) DestroyWindow(child);
  RemoveOwnWindow(hwnd);
  return RequestWithDeliveries<ipc::WindowDestroy>({Handle(hwnd)}).error ? FALSE : TRUE;
}

// Returns whether the window was visible before, not whether the call worked.
BOOL ShowWindow(HWND hwnd, int command) {
  return RequestWithDeliveries<ipc::WindowShow>({Handle(hwnd), command}).was_visible;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  // insert_after travels as a signed 64-bit number, so the special values HWND_TOPMOST (-1) and
  // HWND_NOTOPMOST (-2) keep their sign.
  uint32_t error = RequestWithDeliveries<ipc::WindowSetPos>(
                       {Handle(hwnd), int64_t(reinterpret_cast<intptr_t>(insert_after)), x, y,
                        width, height, flags})
                       .error;
  if (error) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return error ? FALSE : TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  // SWP_NOZORDER matters here: without it the null insert_after would mean HWND_TOP and raise the
  // window.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL BringWindowToTop(HWND hwnd) {
  return Activate(hwnd, ipc::ActivateHow::Top).error ? FALSE : TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  Info info = Existing(hwnd);
  if (!info.ok || !rect) return FALSE;
  *rect = info.rect;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  Info info = Existing(hwnd);
  if (!info.ok || !rect) return FALSE;
  *rect = RECT{0, 0, info.rect.right - info.rect.left, info.rect.bottom - info.rect.top};
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Info info = Existing(hwnd);
  if (!info.ok) return FALSE;
  // Read before the change, since the return value is the earlier disabled state. Enabling a
  // disabled window returns TRUE.
  bool was_disabled = (info.style & WS_DISABLED) != 0;
  DWORD style = enable ? (info.style & ~WS_DISABLED) : (info.style | WS_DISABLED);
  // Sends no request when the bit already has the wanted value.
  if (style != info.style) SetWindowLong(hwnd, GWL_STYLE, LONG_PTR(style));
  return was_disabled;
}

// Programs draw their frames themselves; no WM_PAINT is generated.
BOOL UpdateWindow(HWND) { return TRUE; }
BOOL InvalidateRect(HWND, const RECT*, BOOL) { return TRUE; }
BOOL ValidateRect(HWND, const RECT*) { return TRUE; }

namespace {
std::atomic<HCURSOR> g_cursor{nullptr};
}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name) {
  if (instance || (name != IDC_ARROW && name != IDC_WAIT)) return nullptr;
  // The predefined name itself serves as the handle, so nothing is loaded and nothing needs
  // freeing.
  return reinterpret_cast<HCURSOR>(const_cast<LPWSTR>(name));
}

// The exchange stores the new cursor and returns the old one in a single step, so two threads
// can't both get the same previous cursor.
HCURSOR SetCursor(HCURSOR cursor) { return g_cursor.exchange(cursor); }

HWND FindWindow(LPCWSTR class_name, LPCWSTR title) {
  // The has_ flags keep null, which leaves that criterion out, apart from an empty string, which
  // is a value to compare.
  auto found = Request<ipc::WindowFind>({.has_class = class_name != nullptr,
                                         .window_class = class_name ? class_name : u"",
                                         .has_title = title != nullptr,
                                         .title = title ? title : u""});
  return FromHandle(found.hwnd);
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM context) {
  if (!callback) return FALSE;
  // Walks a list fetched beforehand, so a window may already be gone when its turn comes.
  for (HWND hwnd : List(nullptr))
    if (!callback(hwnd, context)) break;
  return TRUE;
}

HWND GetParent(HWND hwnd) { return GetInfo(hwnd).parent; }

HWND GetWindow(HWND hwnd, UINT relation) {
  Info info = Existing(hwnd);
  if (!info.ok) return nullptr;
  if (relation == GW_CHILD) {
    std::vector<HWND> children = List(hwnd);
    return children.empty() ? nullptr : children.front();
  }
  if (relation != GW_HWNDNEXT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Siblings are the parent's children for a child window and the top-level windows for any other.
  std::vector<HWND> siblings = List((info.style & WS_CHILD) ? info.parent : nullptr);
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  // The list comes from a second request, so the window may have vanished from it. That case and
  // the last sibling both give null.
  return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
}

HWND GetDesktopWindow() { return GetState().desktop; }

HWND WindowFromPoint(POINT point) {
  return FromHandle(Request<ipc::WindowFromPoint>({point.x, point.y}).hwnd);
}

// Uses GetInfo rather than Existing, so testing a dead handle doesn't disturb the last error.
BOOL IsWindow(HWND hwnd) { return GetInfo(hwnd).ok; }

BOOL IsWindowVisible(HWND hwnd) { return GetInfo(hwnd).visible; }

int GetClassName(HWND hwnd, LPWSTR class_name, int size) {
  Info info = Existing(hwnd);
  return info.ok ? CopyText(info.window_class, class_name, size) : 0;
}

int GetWindowText(HWND hwnd, LPWSTR text, int size) {
  Info info = Existing(hwnd);
  if (!info.ok) {
    // Empties the buffer, so a caller that ignores the result doesn't read old contents.
    CopyText(u"", text, size);
    return 0;
  }
  return CopyText(info.title, text, size);
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text) {
  return Request<ipc::WindowSetText>({Handle(hwnd), text ? text : u""}).error ? FALSE : TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id) {
  Info info = Existing(hwnd);
  // For an unknown window this writes 0 and the function returns 0.
  if (process_id) *process_id = info.pid;
  return info.thread;
}

LONG_PTR GetWindowLong(HWND hwnd, int index) {
  if (index == GWL_WNDPROC) {
    // The procedure is looked up in this program first: its own window, then a subclass it has
    // set. A foreign window without one yields a token, which SetWindowLong recognises as a wish
    // to give the window back.
    if (IsOwnWindow(hwnd)) return LONG_PTR(reinterpret_cast<intptr_t>(OwnProcedure(hwnd)));
    if (WNDPROC sub = SubclassProcedure(hwnd)) return LONG_PTR(reinterpret_cast<intptr_t>(sub));
    return IsWindow(hwnd) ? OwnerToken(hwnd) : 0;
  }
  Info info = Existing(hwnd);
  if (!info.ok) return 0;
  switch (index) {
    case GWL_STYLE:
      return LONG_PTR(info.style);
    case GWL_EXSTYLE:
      return LONG_PTR(info.ex_style);
    case GWL_ID:
      return LONG_PTR(info.id);
    case GWL_USERDATA:
      return LONG_PTR(info.user_data);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

namespace {

// GWL_WNDPROC of another program's window: subclass it here, or give it back to its owner when
// `value` is the owner's token.
LONG_PTR SubclassForeign(HWND hwnd, LONG_PTR value) {
  WNDPROC earlier = SubclassProcedure(hwnd);
  // Both the owner's token and 0 end the subclassing.
  bool restore = IsOwnerToken(value) || !value;
  Registering registering;
  uint32_t error =
      Request<ipc::WindowSubclass>({Handle(hwnd), GetCurrentThreadId(), !restore}).error;
  if (error == ERROR_DEVICE_NOT_CONNECTED) return 0;
  if (error) {
    SetLastError(error);
    return 0;
  }
  // Changed only after the request has succeeded, so a refused subclass leaves the earlier
  // procedure in place.
  SetSubclassProcedure(hwnd, restore ? nullptr : reinterpret_cast<WNDPROC>(value));
  // Returns what undoes this call. The first subclass returns the token; passing that token back
  // clears the procedure and returns the one just removed.
  return earlier ? LONG_PTR(reinterpret_cast<intptr_t>(earlier)) : OwnerToken(hwnd);
}

}  // namespace

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
  if (index == GWL_WNDPROC) {
    if (IsOwnWindow(hwnd)) {
      // An own window must keep a procedure, so null is refused and the current one stays.
      if (!value) return 0;
      return LONG_PTR(
          reinterpret_cast<intptr_t>(SetOwnProcedure(hwnd, reinterpret_cast<WNDPROC>(value))));
    }
    return SubclassForeign(hwnd, value);
  }
  auto set = RequestWithDeliveries<ipc::WindowSetLong>({Handle(hwnd), index, int64_t(value)});
  if (set.error == ERROR_DEVICE_NOT_CONNECTED) return 0;
  if (set.error) SetLastError(set.error);
  // 0 may also be a genuine old value, so the result alone doesn't prove failure.
  return set.error ? 0 : LONG_PTR(set.old_value);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      // Closing destroys the window by default. A procedure that wants to keep it must handle
      // WM_CLOSE itself, as the message box does.
      DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
  }
  return 0;
}

BOOL SetForegroundWindow(HWND hwnd) {
  return Activate(hwnd, ipc::ActivateHow::Foreground).error ? FALSE : TRUE;
}

HWND GetForegroundWindow() { return GetState().foreground; }

HWND SetActiveWindow(HWND hwnd) {
  auto answer = Activate(hwnd, ipc::ActivateHow::Active);
  // Null means either that the request failed or that there was no previous window.
  return answer.error ? nullptr : FromHandle(answer.previous);
}

HWND SetFocus(HWND hwnd) {
  auto answer = Activate(hwnd, ipc::ActivateHow::Focus);
  return answer.error ? nullptr : FromHandle(answer.previous);
}

HWND GetFocus() {
  HWND focus = GetState().focus;
  // The focus window may belong to another thread or program, and then the caller gets null. With
  // no focus at all GetInfo reports not ok, which also ends in null.
  return IsCallingThreads(GetInfo(focus)) ? focus : nullptr;
}
