// The process's table of kernel objects that a HANDLE names (events, mutexes, threads, processes,
// files, find searches, message queues, ...). Internal to the platform.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/base/types.h"

namespace kernel {

enum class Kind : uint8_t {
  Event,
  Mutex,
  Thread,
  Process,
  File,
  Find,
  MsgQueue,
  Module,
  Database,
  Other
};

// Base of every kernel object. Waitable objects override the three wait members; they are called
// with WaitMutex() held, and whoever changes a waitable object's state calls NotifyWaiters().
struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual bool Waitable() const { return false; }
  virtual bool Signaled(DWORD thread_id) const {
    (void)thread_id;
    return false;
  }
  virtual void Acquire(DWORD thread_id) { (void)thread_id; }  // auto-reset, mutex ownership
  virtual void OnClose() {}                                   // the last handle to it was closed

  const Kind kind;
  std::atomic<int> handles{0};  // handles naming it in the table
};

HANDLE Insert(std::shared_ptr<Object> object);  // a new handle naming the object
std::shared_ptr<Object> Lookup(HANDLE handle);  // null for an invalid handle
bool Close(HANDLE handle);                      // false for an invalid handle
HANDLE Duplicate(HANDLE handle);                // another handle to the same object

template <typename T>
std::shared_ptr<T> LookupAs(HANDLE handle, Kind kind) {
  std::shared_ptr<Object> object = Lookup(handle);
  if (!object || object->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

// One lock for every wait of the process, and one bell they sleep on (ipc::SleepUnlocked, which
// phoned rings too): state changes are rare and waiters few, so NotifyWaiters() wakes all of
// them, and so does a change of the device clock (WakeTimedWaiters(), for the timed ones).
std::mutex& WaitMutex();
void NotifyWaiters();
void WakeTimedWaiters();

}  // namespace kernel

BOOL CloseHandle(HANDLE handle);
