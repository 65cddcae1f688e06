// The broker's side in a program: notifications live in phoned, which posts window notifications
// itself and sends callback notifications here, where one thread runs the callbacks.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/imaging/com.h"
#include "platform/kernel/objects.h"
#include "platform/registry/keys.h"

namespace {

struct NotifyObject : kernel::Object {
  explicit NotifyObject(uint64_t callback_token)
      : kernel::Object(kernel::Kind::Other), token(callback_token) {}
  uint32_t id = 0;       // phoned's; set before the handle is handed out
  const uint64_t token;  // 0 for a window notification
};

struct Callback {
  REGISTRYNOTIFYCALLBACK function = nullptr;
  DWORD user_data = 0;
  HREGNOTIFY handle = nullptr;
};

struct Delivery {
  uint64_t token = 0;
  bool exists = false;
  std::vector<uint8_t> data;
};

// The callbacks of this program and the thread that runs them; the thread ends when the last
// callback notification is closed.
struct Dispatcher {
  std::mutex lock;
  std::condition_variable changed;
  std::map<uint64_t, Callback> callbacks;  // by token
  std::deque<Delivery> queue;
  std::atomic<uint64_t> next_token{1};
  bool running = false;
  std::thread::id thread;
  uint64_t calling = 0;  // the token whose callback runs now
};

Dispatcher& D() {
  static Dispatcher* d = new Dispatcher;  // lives until exit: its thread may still wait on it
  return *d;
}

std::shared_ptr<NotifyObject> LookupNotify(HREGNOTIFY handle) {
  return std::dynamic_pointer_cast<NotifyObject>(kernel::Lookup(handle));
}

void RunCallbacks() {
  Dispatcher& d = D();
  std::unique_lock<std::mutex> guard(d.lock);
  for (;;) {
    d.changed.wait(guard, [&] { return !d.queue.empty() || d.callbacks.empty(); });
    if (d.queue.empty()) {
      d.running = false;
      return;
    }
    Delivery next = std::move(d.queue.front());
    d.queue.pop_front();
    auto it = d.callbacks.find(next.token);
    if (it == d.callbacks.end()) continue;
    Callback callback = it->second;
    d.calling = next.token;
    guard.unlock();
    static const BYTE kNoBytes = 0;  // an existing empty value still has a data pointer
    const BYTE* bytes = !next.exists ? nullptr : next.data.empty() ? &kNoBytes : next.data.data();
    callback.function(callback.handle, callback.user_data, bytes, UINT(next.data.size()));
    guard.lock();
    d.calling = 0;
    d.changed.notify_all();
  }
}

// On the connection's reader thread: queue it for the callback thread.
// The user data and the type are in the program's own record.
void OnRegistryChanged(const ipc::RegistryChanged::Args& changed) {
  Delivery delivery;
  delivery.token = changed.token;
  delivery.exists = changed.exists;
  delivery.data = changed.value.data;
  Dispatcher& d = D();
  std::lock_guard<std::mutex> guard(d.lock);
  if (!d.callbacks.count(delivery.token)) return;
  d.queue.push_back(std::move(delivery));
  d.changed.notify_all();
}

struct Registration {
  HKEY key;
  LPCWSTR sub_key;
  LPCWSTR value_name;
  bool window;
  uint32_t hwnd;
  UINT message;
  DWORD user_data;
  uint64_t token;
  const NOTIFICATIONCONDITION* condition;
};

// Registers with phoned; the notification's id, or 0 with the error in *error.
uint32_t Open(const Registration& r, LONG* error) {
  uint64_t key = regclient::KeyId(r.key);
  if (!key) {
    *error = ERROR_INVALID_HANDLE;
    return 0;
  }
  ipc::RegNotifyOpen::Args request{.key = key,
                                   .path = regclient::Text(r.sub_key),
                                   .name = regclient::Text(r.value_name),
                                   .to_window = r.window,
                                   .hwnd = r.hwnd,
                                   .message = r.message,
                                   .user_data = r.user_data,
                                   .token = r.token,
                                   .has_condition = r.condition != nullptr};
  if (r.condition) {
    request.comparison = r.condition->ctComparisonType;
    request.mask = r.condition->dwMask;
    request.target = r.condition->TargetValue.dw;
  }
  auto opened = regclient::Ask<ipc::RegNotifyOpen>(request);
  *error = LONG(opened.error);
  return opened.error ? 0 : opened.id;
}

void AddCallback(uint64_t token, const Callback& callback) {
  ipc::SetEventHandler<ipc::RegistryChanged>(OnRegistryChanged);
  Dispatcher& d = D();
  std::lock_guard<std::mutex> guard(d.lock);
  d.callbacks[token] = callback;
  if (!d.running) {
    d.running = true;
    std::thread worker(RunCallbacks);
    d.thread = worker.get_id();
    worker.detach();
  }
}

// Forgets a callback; unless called from a callback, waits for the one running now to return.
void RemoveCallback(uint64_t token) {
  Dispatcher& d = D();
  std::unique_lock<std::mutex> guard(d.lock);
  d.callbacks.erase(token);
  std::erase_if(d.queue, [token](const Delivery& q) { return q.token == token; });
  if (std::this_thread::get_id() != d.thread)
    d.changed.wait(guard, [&] { return d.calling != token; });
  d.changed.notify_all();
}

}  // namespace

HRESULT RegistryNotifyWindow(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, HWND window,
                             UINT message, DWORD user_data, NOTIFICATIONCONDITION* condition,
                             HREGNOTIFY* notify) {
  if (!window || !notify) return E_INVALIDARG;
  Registration r{
      key,     sub_key,   value_name, true,     uint32_t(reinterpret_cast<uintptr_t>(window)),
      message, user_data, 0,          condition};
  LONG error = 0;
  uint32_t id = Open(r, &error);
  if (!id) return HRESULT_FROM_WIN32(DWORD(error));
  auto object = std::make_shared<NotifyObject>(0);
  object->id = id;
  *notify = kernel::Insert(object);
  return S_OK;
}

HRESULT RegistryNotifyCallback(HKEY key, LPCWSTR sub_key, LPCWSTR value_name,
                               REGISTRYNOTIFYCALLBACK callback, DWORD user_data,
                               NOTIFICATIONCONDITION* condition, HREGNOTIFY* notify) {
  if (!callback || !notify) return E_INVALIDARG;
  // The callback and its handle exist before phoned can fire it.
  uint64_t token = D().next_token++;
  auto object = std::make_shared<NotifyObject>(token);
  HREGNOTIFY handle = kernel::Insert(object);
  AddCallback(token, Callback{callback, user_data, handle});
  Registration r{key, sub_key, value_name, false, 0, 0, user_data, token, condition};
  LONG error = 0;
  object->id = Open(r, &error);
  if (!object->id) {
    RemoveCallback(token);
    kernel::Close(handle);
    return HRESULT_FROM_WIN32(DWORD(error));
  }
  *notify = handle;
  return S_OK;
}

HRESULT RegistryBatchNotification(HREGNOTIFY notify, DWORD idle_ms, DWORD max_ms) {
  auto object = LookupNotify(notify);
  if (!object) return E_INVALIDARG;
  return HRESULT_FROM_WIN32(
      DWORD(regclient::Ask<ipc::RegNotifyBatch>({object->id, idle_ms, max_ms}).error));
}

HRESULT RegistryCloseNotification(HREGNOTIFY notify) {
  auto object = LookupNotify(notify);
  if (!object) return E_INVALIDARG;
  LONG error = LONG(regclient::Ask<ipc::RegNotifyClose>({object->id}).error);
  if (object->token) RemoveCallback(object->token);
  kernel::Close(notify);
  return HRESULT_FROM_WIN32(DWORD(error));
}
