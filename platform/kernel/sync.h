// Events, mutexes, waits and Sleep. Timeouts are device milliseconds (see device_clock.h).
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "platform/base/types.h"
#include "platform/kernel/objects.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 WAIT_ABANDONED
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64u

#define EVENT_PULSE 1u
#define EVENT_RESET 2u
#define EVENT_SET 3u

// A named object that already existed is opened (its settings are kept) and GetLastError() then
// reads ERROR_ALREADY_EXISTS; a new one leaves 0. A name held by another kind of object fails with
// ERROR_INVALID_HANDLE.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state,
                    LPCWSTR name);
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state,
                          LPCWSTR name) {
  return CreateEventW(attributes, manual_reset, initial_state, name);
}
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting at this moment (all of them for a manual-reset event, one for an
// auto-reset event) and leaves the event reset; with nobody waiting the pulse is lost.
BOOL PulseEvent(HANDLE event);
BOOL EventModify(HANDLE event, DWORD function);  // EVENT_PULSE, EVENT_RESET or EVENT_SET

// Owned by one thread, recursively; a mutex whose owner ends is abandoned and the next wait that
// takes it returns WAIT_ABANDONED_0 + index.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name);
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name) {
  return CreateMutexW(attributes, initial_owner, name);
}
BOOL ReleaseMutex(HANDLE mutex);

// Any waitable handle: events, mutexes, threads and the other kernel objects that are Waitable.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms);

void Sleep(DWORD ms);  // device time; Sleep(0) yields

namespace kernel {

// The wait behind every platform wait, for the platform's own blocking calls (message loops, ...):
// waits until one object (or all) is signalled, acquires it and returns WAIT_OBJECT_0 + i,
// WAIT_ABANDONED_0 + i or WAIT_TIMEOUT. The objects must be Waitable; none means a plain sleep.
// Throws ThreadTerminated (threads.h) when the thread is terminated, so call it with no lock held.
// An object's state changes under WaitMutex(), followed by NotifyWaiters(); a change made outside
// the lock can be missed by a wait without timeout.
DWORD WaitObjects(std::span<const std::shared_ptr<Object>> objects, bool wait_all,
                  DWORD timeout_ms);

// Mutexes the calling thread owns become abandoned; runs when a thread ends.
void AbandonOwnedMutexes();

// Threads inside a platform wait now (including Sleep); for tests and diagnostics.
size_t BlockedThreadCount();

}  // namespace kernel
