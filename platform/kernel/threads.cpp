/*
 * Runs program threads as detached host threads and gives each a waitable object that carries its
 * exit code. CreateThread registers the object and starts RunThread, which calls the start routine
 * and ends in Finish, where waiters are woken. Termination is cooperative: TerminateThread sets a
 * flag under WaitMutex(), and the target throws ThreadTerminated from CheckTerminate at its next
 * wait point. A thread started elsewhere gets its object when it first resolves its own
 * pseudo-handle.
 */
#include "platform/kernel/threads.h"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <thread>

#include "platform/kernel/sync.h"

namespace kernel {
namespace {

// GetCurrentProcess() is INVALID_HANDLE_VALUE (-1) on the device; the thread's pseudo-handle is -2.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(intptr_t(-2));

struct ThreadObject : Object, std::enable_shared_from_this<ThreadObject> {
  ThreadObject(DWORD thread_id, bool can_terminate)
      : Object(Kind::Thread), id(thread_id), terminable(can_terminate) {}
  bool Waitable() const override { return true; }
  bool Signaled(DWORD) const override { return ended; }

  const DWORD id;
  const bool terminable;  // started by CreateThread, whose wrapper catches ThreadTerminated
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  // Atomic because TerminatePending reads it without WaitMutex().
  std::atomic<bool> terminate_requested{false};
  // Under WaitMutex():
  bool ended = false;
  DWORD exit_code = STILL_ACTIVE;
  DWORD terminate_code = 0;
};

// Shared by CreateThread and GetCurrentThreadId, so ids do not clash between the two kinds of
// thread; 0 is left to mean no id yet.
std::atomic<DWORD> g_next_thread_id{1};
thread_local DWORD t_thread_id = 0;
thread_local ThreadObject* t_self = nullptr;  // the calling thread's object, once it has one

// The thread has ended: its handle is signalled with the exit code (TerminateThread's, if called).
void Finish(ThreadObject& thread, DWORD exit_code) {
  {
    // The code and the flag change under one lock, so a waiter that sees the thread ended also
    // finds its final code.
    std::lock_guard<std::mutex> guard(WaitMutex());
    thread.exit_code = thread.terminate_requested ? thread.terminate_code : exit_code;
    thread.ended = true;
  }
  NotifyWaiters();
}

// Threads that CreateThread did not start (the main thread, host threads) get an object on demand,
// signalled when the thread ends.
struct ForeignThread {
  std::shared_ptr<ThreadObject> object;
  // Runs as the host thread exits. t_self is cleared first, since the object may be freed with
  // this holder.
  ~ForeignThread() {
    if (!object) return;
    t_self = nullptr;
    Finish(*object, 0);
  }
};
thread_local ForeignThread t_foreign;

std::shared_ptr<ThreadObject> CurrentThreadObject() {
  if (t_self) return t_self->shared_from_this();
  t_foreign.object = std::make_shared<ThreadObject>(GetCurrentThreadId(), false);
  t_self = t_foreign.object.get();
  return t_foreign.object;
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle) {
  return std::dynamic_pointer_cast<ThreadObject>(ResolveHandle(handle));
}

// Taking the pointer by value keeps the object alive even if the program closes the handle while
// the thread runs.
void RunThread(std::shared_ptr<ThreadObject> thread) {
  t_thread_id = thread->id;
  t_self = thread.get();
  DWORD exit_code = 0;
  try {
    exit_code = thread->start(thread->parameter);
  } catch (const ThreadTerminated&) {
    // Finish reports the code given to TerminateThread.
  }
  // Done before Finish, so whoever wakes on the thread's handle finds its mutexes already
  // abandoned.
  AbandonOwnedMutexes();
  t_self = nullptr;
  Finish(*thread, exit_code);
}

}  // namespace

bool TerminatePending() { return t_self && t_self->terminate_requested.load(); }

void CheckTerminate() {
  if (TerminatePending()) throw ThreadTerminated{};
}

std::shared_ptr<Object> ResolveHandle(HANDLE handle) {
  if (handle == kCurrentThread) return CurrentThreadObject();
  return Lookup(handle);
}

}  // namespace kernel

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, DWORD stack_size,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD thread_id) {
  (void)attributes;
  (void)stack_size;
  if (!start || flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<kernel::ThreadObject>(kernel::g_next_thread_id++, true);
  thread->start = start;
  thread->parameter = parameter;
  HANDLE handle = kernel::Insert(thread);
  // Written before the start, so the new thread can already read its id there.
  if (thread_id) *thread_id = thread->id;
  try {
    std::thread(kernel::RunThread, thread).detach();
  } catch (const std::exception&) {
    kernel::Close(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return handle;
}

BOOL TerminateThread(HANDLE handle, DWORD exit_code) {
  std::shared_ptr<kernel::ThreadObject> thread = kernel::LookupThread(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // RunThread is what catches ThreadTerminated; thrown in a thread it did not start, the exception
  // would go uncaught.
  if (!thread->terminable) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(kernel::WaitMutex());
    // The first request wins: a second call, or one after the end, returns TRUE but leaves the
    // code as it was.
    if (!thread->ended && !thread->terminate_requested) {
      thread->terminate_code = exit_code;
      thread->terminate_requested = true;
    }
  }
  kernel::NotifyWaiters();
  // A thread ending itself throws here, after the guard is gone, and does not return.
  if (thread.get() == kernel::t_self) kernel::CheckTerminate();
  return TRUE;
}

// A thread that itself returns 259 cannot be told from a running one by this value.
BOOL GetExitCodeThread(HANDLE handle, LPDWORD exit_code) {
  std::shared_ptr<kernel::ThreadObject> thread = kernel::LookupThread(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!exit_code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(kernel::WaitMutex());
  *exit_code = thread->exit_code;
  return TRUE;
}

DWORD GetCurrentThreadId() {
  if (!kernel::t_thread_id) kernel::t_thread_id = kernel::g_next_thread_id++;
  return kernel::t_thread_id;
}

HANDLE GetCurrentThread() { return kernel::kCurrentThread; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

BOOL SetThreadPriority(HANDLE handle, int priority) {
  (void)priority;
  if (kernel::LookupThread(handle)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL CeSetThreadPriority(HANDLE handle, int priority) {
  return SetThreadPriority(handle, priority);
}
