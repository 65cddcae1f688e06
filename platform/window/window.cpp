// Classes, windows and their state, finding and enumerating windows, activation and focus. The
// window table itself is phoned's; the messages its changes cause come back with the replies.
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/strings.h"
#include "platform/kernel/threads.h"
#include "platform/window/local.h"

namespace window {
namespace {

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

std::u16string Lower(LPCWSTR text) {
  std::u16string s = text ? text : u"";
  for (auto& c : s) c = towlower(c);
  return s;
}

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

Info GetInfo(HWND hwnd) {
  Info info;
  if (!hwnd) return info;
  ipc::Writer out;
  out.U32(Handle(hwnd));
  std::vector<uint8_t> reply;
  if (!Request(ipc::Request::WindowInfo, out, &reply)) return info;
  ipc::Reader r(reply);
  if (!r.U32()) return info;
  info.pid = r.U32();
  info.thread = r.U32();
  info.window_class = r.WStr();
  info.title = r.WStr();
  info.style = r.U32();
  info.ex_style = r.U32();
  info.parent = FromHandle(r.U32());
  info.rect = RECT{r.I32(), r.I32(), r.I32(), r.I32()};
  info.visible = r.U32();
  info.id = r.I64();
  info.user_data = r.I64();
  info.ok = !r.failed();
  return info;
}

// Info of a window that must exist: sets ERROR_INVALID_WINDOW_HANDLE when it does not.
Info Existing(HWND hwnd) {
  Info info = GetInfo(hwnd);
  if (!info.ok) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return info;
}

// A request whose reply starts with u32 ok and a u32 or i64 value, then the deliveries; the
// deliveries run before the caller sees the answer.
struct Answer {
  bool ok = false;
  uint32_t value = 0;
};

Answer RequestWithDeliveries(ipc::Request type, const ipc::Writer& out, bool has_value) {
  std::vector<uint8_t> reply;
  Answer answer;
  if (!Request(type, out, &reply)) return answer;
  ipc::Reader r(reply);
  answer.ok = r.U32();
  if (has_value) answer.value = r.U32();
  std::vector<Delivery> deliveries = ReadDeliveries(r);
  DeliverAll(deliveries);
  return answer;
}

Answer Activate(HWND hwnd, ipc::ActivateHow how) {
  ipc::Writer out;
  out.U32(Handle(hwnd)).U32(uint32_t(how)).U32(GetCurrentThreadId());
  return RequestWithDeliveries(ipc::Request::WindowActivate, out, true);
}

struct State {
  HWND foreground;
  HWND focus;
  HWND desktop;
};

State GetState() {
  std::vector<uint8_t> reply;
  if (!Request(ipc::Request::WindowState, ipc::Writer(), &reply)) return State{};
  ipc::Reader r(reply);
  State s;
  s.foreground = FromHandle(r.U32());
  s.focus = FromHandle(r.U32());
  s.desktop = FromHandle(r.U32());
  return r.failed() ? State{} : s;
}

bool IsCallingThreads(const Info& info) {
  return info.ok && info.pid == ipc::ProcessId() && info.thread == GetCurrentThreadId();
}

int CopyText(const std::u16string& text, LPWSTR out, int size) {
  if (!out || size <= 0) return 0;
  size_t n = std::min(text.size(), size_t(size - 1));
  std::copy(text.begin(), text.begin() + long(n), out);
  out[n] = 0;
  return int(n);
}

std::vector<HWND> List(HWND parent) {
  ipc::Writer out;
  out.U32(Handle(parent));
  std::vector<uint8_t> reply;
  std::vector<HWND> list;
  if (!Request(ipc::Request::WindowList, out, &reply)) return list;
  ipc::Reader r(reply);
  uint32_t count = r.U32();
  for (uint32_t i = 0; i < count && !r.failed(); ++i) list.push_back(FromHandle(r.U32()));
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
  auto [it, added] = Classes().emplace(Lower(window_class->lpszClassName),
                                       Class{window_class->lpszClassName, *window_class});
  if (!added) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  it->second.info.lpszClassName = it->second.name.c_str();
  return ATOM(0xC000 + Classes().size());
}

HWND CreateWindowEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  Class cls;
  {
    std::lock_guard<std::mutex> guard(ClassLock());
    auto it = Classes().find(Lower(class_name));
    if (it == Classes().end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    cls = it->second;
  }
  Registering registering;
  ipc::Writer out;
  out.U32(GetCurrentThreadId()).WStr(cls.name).WStr(title).U32(style).U32(ex_style);
  out.U32(Handle(parent)).I32(x).I32(y).I32(width).I32(height);
  out.I64(int64_t(reinterpret_cast<intptr_t>(menu)));
  std::vector<uint8_t> reply;
  if (!Request(ipc::Request::WindowCreate, out, &reply)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  ipc::Reader r(reply);
  HWND hwnd = FromHandle(r.U32());
  if (!hwnd) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  AddOwnWindow(hwnd, cls.info.lpfnWndProc);
  RECT rect = GetInfo(hwnd).rect;
  if (x == CW_USEDEFAULT) x = y = 0;
  CREATESTRUCT create{param, instance, menu, parent, int(rect.bottom - rect.top),
                      int(rect.right - rect.left), y, x, LONG(style), title, cls.name.c_str(),
                      ex_style};
  if (Deliver(hwnd, WM_CREATE, 0, LPARAM(reinterpret_cast<intptr_t>(&create)), false) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  Deliver(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(create.cx, create.cy), false);
  Deliver(hwnd, WM_MOVE, 0, MAKELPARAM(create.x, create.y), false);
  if ((style & WS_VISIBLE) && !(style & WS_CHILD)) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  Info info = Existing(hwnd);
  if (!info.ok) return FALSE;
  if (!IsCallingThreads(info) || !IsOwnWindow(hwnd)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  Deliver(hwnd, WM_DESTROY, 0, 0, false);
  for (HWND child : List(hwnd))
    if (IsOwnWindow(child)) DestroyWindow(child);
  ipc::Writer out;
  out.U32(Handle(hwnd));
  std::vector<uint8_t> reply;
  RemoveOwnWindow(hwnd);
  if (!Request(ipc::Request::WindowDestroy, out, &reply)) return FALSE;
  ipc::Reader r(reply);
  DeliverAll(ReadDeliveries(r));
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) {
  ipc::Writer out;
  out.U32(Handle(hwnd)).I32(command);
  return RequestWithDeliveries(ipc::Request::WindowShow, out, false).ok;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  ipc::Writer out;
  out.U32(Handle(hwnd)).I64(int64_t(reinterpret_cast<intptr_t>(insert_after)));
  out.I32(x).I32(y).I32(width).I32(height).U32(flags);
  Answer answer = RequestWithDeliveries(ipc::Request::WindowSetPos, out, false);
  if (!answer.ok) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return answer.ok;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL BringWindowToTop(HWND hwnd) { return Activate(hwnd, ipc::ActivateHow::Top).ok; }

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
  bool was_disabled = (info.style & WS_DISABLED) != 0;
  DWORD style = enable ? (info.style & ~WS_DISABLED) : (info.style | WS_DISABLED);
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
  return reinterpret_cast<HCURSOR>(const_cast<LPWSTR>(name));
}

HCURSOR SetCursor(HCURSOR cursor) { return g_cursor.exchange(cursor); }

HWND FindWindow(LPCWSTR class_name, LPCWSTR title) {
  ipc::Writer out;
  out.U8(class_name != nullptr).WStr(class_name).U8(title != nullptr).WStr(title);
  std::vector<uint8_t> reply;
  if (!Request(ipc::Request::WindowFind, out, &reply)) return nullptr;
  ipc::Reader r(reply);
  return FromHandle(r.U32());
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM context) {
  if (!callback) return FALSE;
  for (HWND hwnd : List(nullptr))
    if (!callback(hwnd, context)) break;
  return TRUE;
}

HWND GetParent(HWND hwnd) { return GetInfo(hwnd).parent; }

HWND GetDesktopWindow() { return GetState().desktop; }

HWND WindowFromPoint(POINT point) {
  ipc::Writer out;
  out.I32(point.x).I32(point.y);
  std::vector<uint8_t> reply;
  if (!Request(ipc::Request::WindowFromPoint, out, &reply)) return nullptr;
  ipc::Reader r(reply);
  return FromHandle(r.U32());
}

BOOL IsWindow(HWND hwnd) { return GetInfo(hwnd).ok; }

BOOL IsWindowVisible(HWND hwnd) { return GetInfo(hwnd).visible; }

int GetClassName(HWND hwnd, LPWSTR class_name, int size) {
  Info info = Existing(hwnd);
  return info.ok ? CopyText(info.window_class, class_name, size) : 0;
}

int GetWindowText(HWND hwnd, LPWSTR text, int size) {
  Info info = Existing(hwnd);
  if (!info.ok) {
    CopyText(u"", text, size);
    return 0;
  }
  return CopyText(info.title, text, size);
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text) {
  ipc::Writer out;
  out.U32(Handle(hwnd)).WStr(text);
  std::vector<uint8_t> reply;
  if (!Request(ipc::Request::WindowSetText, out, &reply)) return FALSE;
  ipc::Reader r(reply);
  return r.U32() ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id) {
  Info info = Existing(hwnd);
  if (process_id) *process_id = info.pid;
  return info.thread;
}

LONG_PTR GetWindowLong(HWND hwnd, int index) {
  if (index == GWL_WNDPROC) {
    if (IsOwnWindow(hwnd)) return LONG_PTR(reinterpret_cast<intptr_t>(OwnProcedure(hwnd)));
    if (WNDPROC sub = SubclassProcedure(hwnd)) return LONG_PTR(reinterpret_cast<intptr_t>(sub));
    return IsWindow(hwnd) ? OwnerToken(hwnd) : 0;
  }
  Info info = Existing(hwnd);
  if (!info.ok) return 0;
  switch (index) {
    case GWL_STYLE: return LONG_PTR(info.style);
    case GWL_EXSTYLE: return LONG_PTR(info.ex_style);
    case GWL_ID: return LONG_PTR(info.id);
    case GWL_USERDATA: return LONG_PTR(info.user_data);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

namespace {

// GWL_WNDPROC of another program's window: subclass it here, or give it back to its owner when
// `value` is the owner's token.
LONG_PTR SubclassForeign(HWND hwnd, LONG_PTR value) {
  WNDPROC earlier = SubclassProcedure(hwnd);
  bool restore = IsOwnerToken(value) || !value;
  Registering registering;
  ipc::Writer out;
  out.U32(Handle(hwnd)).U32(GetCurrentThreadId()).U8(!restore);
  std::vector<uint8_t> reply;
  if (!Request(ipc::Request::WindowSubclass, out, &reply)) return 0;
  ipc::Reader r(reply);
  bool ok = r.U32();
  DWORD error = r.U32();
  if (!ok) {
    SetLastError(error ? error : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  SetSubclassProcedure(hwnd, restore ? nullptr : reinterpret_cast<WNDPROC>(value));
  return earlier ? LONG_PTR(reinterpret_cast<intptr_t>(earlier)) : OwnerToken(hwnd);
}

}  // namespace

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
  if (index == GWL_WNDPROC) {
    if (IsOwnWindow(hwnd)) {
      if (!value) return 0;
      return LONG_PTR(reinterpret_cast<intptr_t>(SetOwnProcedure(hwnd, reinterpret_cast<WNDPROC>(value))));
    }
    return SubclassForeign(hwnd, value);
  }
  ipc::Writer out;
  out.U32(Handle(hwnd)).I32(index).I64(int64_t(value));
  std::vector<uint8_t> reply;
  if (!Request(ipc::Request::WindowSetLong, out, &reply)) return 0;
  ipc::Reader r(reply);
  bool ok = r.U32();
  int64_t old = r.I64();
  DeliverAll(ReadDeliveries(r));
  if (!ok) SetLastError(IsWindow(hwnd) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
  return ok ? LONG_PTR(old) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
  }
  return 0;
}

BOOL SetForegroundWindow(HWND hwnd) { return Activate(hwnd, ipc::ActivateHow::Foreground).ok; }

HWND GetForegroundWindow() { return GetState().foreground; }

HWND SetActiveWindow(HWND hwnd) {
  Answer answer = Activate(hwnd, ipc::ActivateHow::Active);
  return answer.ok ? FromHandle(answer.value) : nullptr;
}

HWND SetFocus(HWND hwnd) {
  Answer answer = Activate(hwnd, ipc::ActivateHow::Focus);
  return answer.ok ? FromHandle(answer.value) : nullptr;
}

HWND GetFocus() {
  HWND focus = GetState().focus;
  return IsCallingThreads(GetInfo(focus)) ? focus : nullptr;
}
