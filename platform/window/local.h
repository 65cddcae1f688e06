// What the window manager keeps in the program (internal to platform/window/): the windows this
// program owns and those of other programs it subclasses, each thread's message queue, and the
// ways a message reaches a window procedure.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ipc/client.h"
#include "platform/window/window.h"

namespace window {

inline uint32_t Handle(HWND hwnd) { return uint32_t(reinterpret_cast<uintptr_t>(hwnd)); }
inline HWND FromHandle(uint32_t handle) { return reinterpret_cast<HWND>(uintptr_t(handle)); }

// The old "procedure" that subclassing another program's window gives back: never an address,
// so CallWindowProc knows it means "hand the message to the owner".
constexpr uint64_t kOwnerToken = 0x5EC0000000000000ull;
inline LONG_PTR OwnerToken(HWND hwnd) { return LONG_PTR(kOwnerToken | Handle(hwnd)); }
inline bool IsOwnerToken(LONG_PTR value) {
  return (uint64_t(value) & 0xFFFFFFFF00000000ull) == kOwnerToken;
}

void Start();  // the event handlers; called before the first request of the family

// The window table of this program.
void AddOwnWindow(HWND hwnd, WNDPROC procedure);
void RemoveOwnWindow(HWND hwnd);  // with its timers and queued messages
bool IsOwnWindow(HWND hwnd);
WNDPROC OwnProcedure(HWND hwnd);
WNDPROC SetOwnProcedure(HWND hwnd, WNDPROC procedure);  // the earlier one
// Subclassing of other programs' windows: the procedure this program put in (null: none).
WNDPROC SubclassProcedure(HWND hwnd);
void SetSubclassProcedure(HWND hwnd, WNDPROC procedure);  // null forgets it
// Held while a window is being made or subclassed, until it is in the table above: messages
// that arrive for it meanwhile are kept for it.
struct Registering {
  Registering();
  ~Registering();
  Registering(const Registering&) = delete;
  Registering& operator=(const Registering&) = delete;
};

// Runs the window's procedure on the calling thread: this program's subclass first, unless
// `to_owner`; a window of ours that another program subclasses goes there first.
LRESULT Deliver(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool to_owner);
// Sends to the window wherever it lives and waits, handling messages sent to this thread.
LRESULT SendRemote(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool to_owner);
// The messages phoned handed back with a reply: sent now when the window is this thread's,
// else queued for its thread as notifications.
void DeliverAll(const std::vector<ipc::Msg>& deliveries);

// Runs `call` on `thread` inside its message loop (GetMessage, PeekMessage, a SendMessage wait),
// in order with the messages sent to it; the low-level keyboard hooks run this way.
void QueueCall(DWORD thread, std::function<void()> call);

// A request to phoned that answers, once the family's event handlers are in place.
template <class R>
typename R::Reply Request(const typename R::Args& request) {
  Start();
  return ipc::Call<R>(request);
}

}  // namespace window
