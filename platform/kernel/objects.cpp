#include "platform/kernel/objects.h"

#include <unordered_map>

#include "platform/ipc/client.h"

namespace kernel {
namespace {

// Handles are small multiples of 4 from 0x100 up, so they never collide with NULL,
// INVALID_HANDLE_VALUE or the pseudo-handles.
constexpr uintptr_t kFirstHandle = 0x100;

struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
  uintptr_t next = kFirstHandle;
};

Table& GetTable() {
  static Table* table = new Table;  // never destroyed: threads may close handles during exit
  return *table;
}

}  // namespace

HANDLE Insert(std::shared_ptr<Object> object) {
  if (!object) return nullptr;
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  uintptr_t value = t.next;
  t.next += 4;
  object->handles.fetch_add(1);
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> Lookup(HANDLE handle) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool Close(HANDLE handle) {
  std::shared_ptr<Object> object;
  {
    Table& t = GetTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end()) return false;
    object = std::move(it->second);
    t.objects.erase(it);
  }
  if (object->handles.fetch_sub(1) == 1) object->OnClose();
  return true;
}

HANDLE Duplicate(HANDLE handle) {
  std::shared_ptr<Object> object = Lookup(handle);
  return object ? Insert(std::move(object)) : nullptr;
}

std::mutex& WaitMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

void NotifyWaiters() { ipc::WakeWaiters(); }

// The clock changed outside the wait lock: taking it orders the change before any wait that has
// not yet gone to sleep, so none sleeps on a stale deadline.
void WakeTimedWaiters() {
  { std::lock_guard<std::mutex> guard(WaitMutex()); }
  ipc::WakeWaiters();
}

}  // namespace kernel

BOOL CloseHandle(HANDLE handle) {
  if (kernel::Close(handle)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
