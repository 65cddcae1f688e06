// Threads: creation, thread handles that can be waited on, exit codes, ids and TerminateThread.
#pragma once

#include <memory>

#include "platform/base/types.h"
#include "platform/kernel/objects.h"

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define STILL_ACTIVE 259u

// `flags` must be 0 (threads start at once); the stack size is the host's default.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, DWORD stack_size,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, LPDWORD thread_id);

// Ends the thread at its next platform wait (Sleep, WaitFor..., the message loop), never inside a
// platform lock; its handle is then signalled with `exit_code`. A thread that never waits again
// runs on until it returns, and still reports `exit_code`.
BOOL TerminateThread(HANDLE thread, DWORD exit_code);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);  // STILL_ACTIVE while it runs

DWORD GetCurrentThreadId();  // small numbers from 1, unique in this process
HANDLE GetCurrentThread();   // pseudo-handle naming the calling thread
DWORD GetCurrentProcessId();

// Accepted for valid thread handles; the emulated device schedules all threads alike.
BOOL SetThreadPriority(HANDLE thread, int priority);
BOOL CeSetThreadPriority(HANDLE thread, int priority);

namespace kernel {

// Thrown from a platform wait point of a thread that TerminateThread ended, and caught only by the
// thread's start routine wrapper. The system's code has no exceptions of its own: it must not catch
// it (no catch (...)), and must not wait inside noexcept functions or destructors.
struct ThreadTerminated {};

// Wait points of the platform call this with no platform lock held; it throws ThreadTerminated
// when the calling thread was terminated.
void CheckTerminate();
bool TerminatePending();

// The object a handle names, with GetCurrentThread() naming the calling thread; null if invalid.
std::shared_ptr<Object> ResolveHandle(HANDLE handle);

}  // namespace kernel
