#include "platform/kernel/sync.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/ipc/client.h"
#include "platform/kernel/device_clock.h"
#include "platform/kernel/threads.h"

namespace kernel {
namespace {

// Named objects are the device's: phoned keeps their names and an event's state, and every
// program holding one mirrors it (see phone/phoned/named.cpp). 0 = a local object.
constexpr uint8_t kNamedSet = 1, kNamedReset = 2, kNamedPulse = 3;

void ReleaseDeviceName(uint32_t device_id) {
  if (!device_id) return;
  ipc::Send<ipc::NamedClose>({device_id});
}

struct EventObject : Object {
  EventObject(bool manual, bool initial)
      : Object(Kind::Event), manual_reset(manual), signaled(initial) {}
  bool Waitable() const override { return true; }
  bool Signaled(DWORD) const override { return signaled; }
  void Acquire(DWORD) override {
    if (manual_reset) return;
    signaled = false;
    if (device_id)
      ipc::Send<ipc::NamedSignal>({device_id, kNamedReset});  // the others see it consumed
  }
  void OnClose() override { ReleaseDeviceName(device_id); }

  const bool manual_reset;
  bool signaled;  // under WaitMutex()
  uint32_t device_id = 0;
};

struct MutexObject : Object {
  MutexObject() : Object(Kind::Mutex) {}
  bool Waitable() const override { return true; }
  bool Signaled(DWORD thread_id) const override { return count == 0 || owner == thread_id; }
  void Acquire(DWORD thread_id) override {
    owner = thread_id;
    ++count;
  }

  void OnClose() override { ReleaseDeviceName(device_id); }

  uint32_t device_id = 0;  // a named mutex is known device-wide; it is owned within its program
  // Under WaitMutex():
  DWORD owner = 0;         // thread id; 0 while free
  DWORD count = 0;         // recursion depth
  bool abandoned = false;  // the owner ended holding it; told to the next thread that takes it
};

// A thread inside a wait. PulseEvent completes a waiter by setting `result`.
struct Waiter {
  DWORD thread_id;
  std::span<const std::shared_ptr<Object>> objects;
  bool wait_all;
  std::optional<DWORD> result;
};

// Every thread waiting now, oldest first; under WaitMutex().
std::vector<Waiter*>& Waiters() {
  static auto* waiters = new std::vector<Waiter*>;
  return *waiters;
}

// The mutexes the calling thread owns, abandoned when it ends.
struct OwnedMutexes {
  DWORD thread_id = 0;
  std::vector<std::weak_ptr<MutexObject>> list;

  void Add(const std::shared_ptr<MutexObject>& mutex) {
    thread_id = GetCurrentThreadId();
    for (const auto& owned : list)
      if (owned.lock() == mutex) return;
    list.push_back(mutex);
  }
  void Remove(const MutexObject& mutex) {
    std::erase_if(list, [&](const std::weak_ptr<MutexObject>& owned) {
      std::shared_ptr<MutexObject> live = owned.lock();
      return !live || live.get() == &mutex;
    });
  }
  void Abandon() {
    if (list.empty()) return;
    {
      std::lock_guard<std::mutex> guard(WaitMutex());
      for (const auto& owned : list) {
        std::shared_ptr<MutexObject> mutex = owned.lock();
        if (!mutex || mutex->count == 0 || mutex->owner != thread_id) continue;
        mutex->owner = 0;
        mutex->count = 0;
        mutex->abandoned = true;
      }
      list.clear();
    }
    NotifyWaiters();
  }
  ~OwnedMutexes() { Abandon(); }
};
thread_local OwnedMutexes t_owned;

// Acquires the object for the thread; true when it was a mutex whose owner had ended.
bool TakeWasAbandoned(Object& object, DWORD thread_id) {
  object.Acquire(thread_id);
  auto* mutex = dynamic_cast<MutexObject*>(&object);
  if (!mutex || !mutex->abandoned) return false;
  mutex->abandoned = false;
  return true;
}

// Wait-all: acquires every object but `skip` (a pulsed event, already released).
DWORD TakeAll(Waiter& waiter, const Object* skip) {
  DWORD result = WAIT_OBJECT_0;
  for (size_t i = 0; i < waiter.objects.size(); ++i) {
    Object& object = *waiter.objects[i];
    if (&object == skip) continue;
    if (TakeWasAbandoned(object, waiter.thread_id) && result == WAIT_OBJECT_0)
      result = WAIT_ABANDONED_0 + DWORD(i);
  }
  return result;
}

bool AllSignaledBut(const Waiter& waiter, const Object* skip) {
  return std::all_of(waiter.objects.begin(), waiter.objects.end(), [&](const auto& object) {
    return object.get() == skip || object->Signaled(waiter.thread_id);
  });
}

std::optional<DWORD> TryAcquire(Waiter& waiter) {
  if (waiter.objects.empty()) return std::nullopt;
  if (waiter.wait_all) {
    if (!AllSignaledBut(waiter, nullptr)) return std::nullopt;
    return TakeAll(waiter, nullptr);
  }
  for (size_t i = 0; i < waiter.objects.size(); ++i) {
    Object& object = *waiter.objects[i];
    if (!object.Signaled(waiter.thread_id)) continue;
    return (TakeWasAbandoned(object, waiter.thread_id) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) +
           DWORD(i);
  }
  return std::nullopt;
}

// Under WaitMutex(): completes the waits that the event can satisfy now, then leaves it reset.
void Pulse(EventObject& event) {
  for (Waiter* waiter : Waiters()) {
    if (waiter->result) continue;
    auto found = std::find_if(waiter->objects.begin(), waiter->objects.end(),
                              [&](const auto& object) { return object.get() == &event; });
    if (found == waiter->objects.end()) continue;
    if (!waiter->wait_all) {
      waiter->result = WAIT_OBJECT_0 + DWORD(found - waiter->objects.begin());
    } else if (AllSignaledBut(*waiter, &event)) {
      waiter->result = TakeAll(*waiter, &event);
    } else {
      continue;
    }
    if (!event.manual_reset) break;
  }
  event.signaled = false;
}

// Under WaitMutex(); nothing when the thread was terminated.
std::optional<DWORD> WaitLocked(Waiter& waiter, std::optional<uint64_t> deadline,
                                std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (waiter.result) return waiter.result;
    if (TerminatePending()) return std::nullopt;
    if (std::optional<DWORD> taken = TryAcquire(waiter)) return taken;
    if (!deadline) {
      ipc::SleepUnlocked(lock, std::nullopt);
      continue;
    }
    if (device_clock::NowMs() >= *deadline) return WAIT_TIMEOUT;
    // Until the deadline in host time; in stepped mode until the clock moves.
    std::optional<std::chrono::nanoseconds> left;
    if (auto host = device_clock::HostDeadline(*deadline))
      left = *host - std::chrono::steady_clock::now();
    ipc::SleepUnlocked(lock, left);
  }
}

// A timed wait sleeps until its deadline: phoned tells every connected program when the clock's
// speed changes or the stepped clock moves (so the wait makes sure this program is connected to
// the device it reads the clock of), and this program's own changes tell it directly.
void FollowClockChanges() {
  static std::once_flag once;
  std::call_once(once, [] {
    device_clock::OnChange(WakeTimedWaiters);
    ipc::SetEventHandler<ipc::ClockChanged>(
        [](const ipc::ClockChanged::Args&) { WakeTimedWaiters(); });
  });
  ipc::Connected();
}

void RememberOwnedMutexes(const Waiter& waiter) {
  for (const auto& object : waiter.objects) {
    auto mutex = std::dynamic_pointer_cast<MutexObject>(object);
    if (mutex && mutex->owner == waiter.thread_id) t_owned.Add(mutex);
  }
}

struct Named {
  std::shared_ptr<Object> object;  // null when the name belongs to another kind of object
  bool existed;
};

// Named objects of this program, by name, and those known device-wide, by phoned's id.
struct NamedTable {
  std::mutex lock;
  std::unordered_map<std::u16string, std::weak_ptr<Object>> by_name;
  std::unordered_map<uint32_t, std::weak_ptr<Object>> by_device_id;
};

NamedTable& Names() {
  static auto* table = new NamedTable;
  return *table;
}

// phoned tells every holder when a named event changes (set, reset or pulse by any program).
void OnNamedChanged(const ipc::NamedChanged::Args& changed) {
  uint32_t id = changed.id;
  uint8_t op = changed.op;
  std::shared_ptr<Object> object;
  {
    std::lock_guard<std::mutex> guard(Names().lock);
    auto it = Names().by_device_id.find(id);
    if (it != Names().by_device_id.end()) object = it->second.lock();
  }
  if (!object || object->kind != Kind::Event) return;
  auto& event = static_cast<EventObject&>(*object);
  {
    std::lock_guard<std::mutex> guard(WaitMutex());
    if (op == kNamedPulse)
      Pulse(event);
    else
      event.signaled = op == kNamedSet;
  }
  NotifyWaiters();
}

// Asks phoned for the device-wide object of this name; false when the name is another kind's.
bool OpenOnDevice(std::u16string_view name, Object& object, bool* existed) {
  bool is_event = object.kind == Kind::Event;
  auto* event = is_event ? static_cast<EventObject*>(&object) : nullptr;
  ipc::SetEventHandler<ipc::NamedChanged>(OnNamedChanged);
  auto opened = ipc::Call<ipc::NamedOpen>({.kind = uint8_t(is_event ? 1 : 2),
                                           .manual_reset = event && event->manual_reset,
                                           .initially_signalled = event && event->signaled,
                                           .name = std::u16string(name)});
  if (opened.error == ERROR_DEVICE_NOT_CONNECTED) return true;  // no device: this program only
  *existed = opened.existed;
  if (opened.error) return false;
  if (event) {
    event->device_id = opened.id;
    std::lock_guard<std::mutex> guard(WaitMutex());
    event->signaled = opened.signalled;
  } else {
    static_cast<MutexObject&>(object).device_id = opened.id;
  }
  return true;
}

// Every named event and mutex is found or made here, device-wide when a device is up. Creation is
// serialised by its own lock, and the table's lock is never held while phoned is asked, because
// phoned's change events take it on the connection's reader thread.
Named OpenOrCreateNamed(std::u16string_view name, Kind kind,
                        const std::function<std::shared_ptr<Object>()>& make) {
  static auto* creation = new std::mutex;
  std::lock_guard<std::mutex> creating(*creation);
  NamedTable& t = Names();
  std::u16string key(name);
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (std::shared_ptr<Object> existing = t.by_name[key].lock()) {
      if (existing->kind != kind) return {nullptr, true};
      return {existing, true};
    }
  }
  std::shared_ptr<Object> created = make();
  bool existed = false;
  if (!OpenOnDevice(name, *created, &existed)) return {nullptr, true};
  uint32_t id = kind == Kind::Event ? static_cast<EventObject&>(*created).device_id
                                    : static_cast<MutexObject&>(*created).device_id;
  std::lock_guard<std::mutex> guard(t.lock);
  if (id) t.by_device_id[id] = created;
  t.by_name[key] = created;
  return {created, existed};
}

HANDLE CreateObject(LPCWSTR name, Kind kind, const std::function<std::shared_ptr<Object>()>& make) {
  if (!name || !*name) {
    SetLastError(ERROR_SUCCESS);
    return Insert(make());
  }
  Named named = OpenOrCreateNamed(name, kind, make);
  if (!named.object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HANDLE handle = Insert(named.object);
  SetLastError(named.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

bool HasDuplicates(const std::vector<std::shared_ptr<Object>>& objects) {
  for (size_t i = 0; i < objects.size(); ++i)
    for (size_t j = i + 1; j < objects.size(); ++j)
      if (objects[i] == objects[j]) return true;
  return false;
}

}  // namespace

DWORD WaitObjects(std::span<const std::shared_ptr<Object>> objects, bool wait_all,
                  DWORD timeout_ms) {
  CheckTerminate();
  Waiter waiter{GetCurrentThreadId(), objects, wait_all, std::nullopt};
  std::optional<uint64_t> deadline;
  if (timeout_ms != INFINITE) {
    FollowClockChanges();
    deadline = device_clock::NowMs() + timeout_ms;
  }
  std::optional<DWORD> result;
  {
    std::unique_lock<std::mutex> lock(WaitMutex());
    Waiters().push_back(&waiter);
    result = WaitLocked(waiter, deadline, lock);
    std::erase(Waiters(), &waiter);
    if (result && *result != WAIT_TIMEOUT) RememberOwnedMutexes(waiter);
  }
  if (!result) throw ThreadTerminated{};
  return *result;
}

void AbandonOwnedMutexes() { t_owned.Abandon(); }

size_t BlockedThreadCount() {
  std::lock_guard<std::mutex> guard(WaitMutex());
  return Waiters().size();
}

}  // namespace kernel

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state,
                    LPCWSTR name) {
  (void)attributes;
  return kernel::CreateObject(name, kernel::Kind::Event, [&] {
    return std::make_shared<kernel::EventObject>(manual_reset != FALSE, initial_state != FALSE);
  });
}

BOOL EventModify(HANDLE handle, DWORD function) {
  auto event = std::dynamic_pointer_cast<kernel::EventObject>(kernel::Lookup(handle));
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (function != EVENT_PULSE && function != EVENT_RESET && function != EVENT_SET) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (event->device_id) {
    // phoned changes it in every program holding it, this one included, and answers after: the
    // change has reached this program's copy when the call returns.
    uint8_t op = function == EVENT_SET     ? kernel::kNamedSet
                 : function == EVENT_RESET ? kernel::kNamedReset
                                           : kernel::kNamedPulse;
    if (!ipc::Call<ipc::NamedSignal>({event->device_id, op}).error) return TRUE;
  }
  {
    std::lock_guard<std::mutex> guard(kernel::WaitMutex());
    if (function == EVENT_PULSE)
      kernel::Pulse(*event);
    else
      event->signaled = function == EVENT_SET;
  }
  kernel::NotifyWaiters();
  return TRUE;
}

BOOL SetEvent(HANDLE event) { return EventModify(event, EVENT_SET); }
BOOL ResetEvent(HANDLE event) { return EventModify(event, EVENT_RESET); }
BOOL PulseEvent(HANDLE event) { return EventModify(event, EVENT_PULSE); }

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name) {
  (void)attributes;
  // An existing named mutex is opened without taking it, whatever `initial_owner` says.
  return kernel::CreateObject(name, kernel::Kind::Mutex, [&] {
    auto mutex = std::make_shared<kernel::MutexObject>();
    if (initial_owner) {
      mutex->owner = GetCurrentThreadId();
      mutex->count = 1;
      kernel::t_owned.Add(mutex);
    }
    return mutex;
  });
}

BOOL ReleaseMutex(HANDLE handle) {
  auto mutex = std::dynamic_pointer_cast<kernel::MutexObject>(kernel::Lookup(handle));
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(kernel::WaitMutex());
    if (mutex->count == 0 || mutex->owner != GetCurrentThreadId()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--mutex->count > 0) return TRUE;
    mutex->owner = 0;
    kernel::t_owned.Remove(*mutex);
  }
  kernel::NotifyWaiters();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  return WaitForMultipleObjects(1, &handle, FALSE, timeout_ms);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<kernel::Object>> objects;
  for (DWORD i = 0; i < count; ++i) {
    std::shared_ptr<kernel::Object> object = kernel::ResolveHandle(handles[i]);
    if (!object || !object->Waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  // Taking one auto-reset object twice in one wait-all is meaningless.
  if (wait_all && kernel::HasDuplicates(objects)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return kernel::WaitObjects(objects, wait_all != FALSE, timeout_ms);
}

void Sleep(DWORD ms) {
  if (ms == 0) {
    kernel::CheckTerminate();
    std::this_thread::yield();
    return;
  }
  kernel::WaitObjects({}, false, ms);
}
