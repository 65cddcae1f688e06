// The program's side of the power manager: message queues, the notification requests that fill
// them, and the calls that phoned answers.
#include "platform/power/power.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ipc/client.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/sync.h"

namespace {

// Bounds a queue that asks for no limit, so that a program that never reads cannot grow it.
constexpr DWORD kDefaultMaxMessages = 256;

// Both limits are fixed at creation. OnPowerNotify drops a message that breaks either one, so the
// connection's reader thread never blocks on a slow program.
struct MsgQueue : kernel::Object {
  MsgQueue(DWORD max_messages, DWORD max_size)
      : Object(kernel::Kind::MsgQueue), max_messages(max_messages), max_size(max_size) {}
  bool Waitable() const override { return true; }
  // Waiting takes nothing out: a message keeps the queue signaled until ReadMsgQueue pops it, so
  // one message can wake several waiters.
  bool Signaled(DWORD) const override { return !messages.empty(); }

  const DWORD max_messages;
  const DWORD max_size;
  std::deque<std::vector<uint8_t>> messages;  // guarded by kernel::WaitMutex()
};

// What a RequestPowerNotifications handle names.
struct Notifications : kernel::Object {
  explicit Notifications(uint32_t id) : Object(kernel::Kind::Other), id(id) {}
  void OnClose() override;
  const uint32_t id;
};

// Queues by phoned's request id; read on the connection's reader thread.
std::map<uint32_t, std::weak_ptr<MsgQueue>>& Requests() {
  // Allocated once and not freed, so the reader thread can still search it while the process
  // exits. The pointers are weak: a request does not keep a closed queue alive.
  static auto* requests = new std::map<uint32_t, std::weak_ptr<MsgQueue>>;
  return *requests;
}

void OnPowerNotify(const ipc::PowerNotify::Args& notified) {
  uint32_t id = notified.request_id;
  std::vector<uint8_t> message = notified.message;
  {
    std::lock_guard<std::mutex> lock(kernel::WaitMutex());
    auto it = Requests().find(id);
    // The lock pins the queue for the push. It gives null once the queue's last owner is gone,
    // even though the request is still registered.
    std::shared_ptr<MsgQueue> queue = it == Requests().end() ? nullptr : it->second.lock();
    // With dwMaxMessages 0 the limit is 256: while 256 messages lie unread, the next one is
    // dropped and the older ones stay.
    if (!queue || message.size() > queue->max_size || queue->messages.size() >= queue->max_messages)
      return;
    queue->messages.push_back(std::move(message));
  }
  // Comes after the push, so a woken waiter that asks Signaled again finds the message.
  kernel::NotifyWaiters();
}

// Erasing the entry first means that a notification arriving before phoned has stopped finds no
// queue and is dropped. The mutex is released before the call because OnPowerNotify takes it on
// the reader thread, which would otherwise be held up for the whole exchange.
void Notifications::OnClose() {
  {
    std::lock_guard<std::mutex> lock(kernel::WaitMutex());
    Requests().erase(id);
  }
  ipc::Call<ipc::PowerNotifyStop>({id});
}

// Null also for a handle of another kind, such as one from RequestPowerNotifications. The returned
// pointer keeps the queue alive while the caller works, even if another thread closes the handle.
std::shared_ptr<MsgQueue> FindQueue(HANDLE handle) {
  return std::dynamic_pointer_cast<MsgQueue>(kernel::Lookup(handle));
}

}  // namespace

HANDLE CreateMsgQueue(LPCWSTR name, MSGQUEUEOPTIONS* options) {
  if (!options || options->dwSize != sizeof(MSGQUEUEOPTIONS) || options->cbMaxMessage == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  DWORD max_messages = options->dwMaxMessages ? options->dwMaxMessages : kDefaultMaxMessages;
  return kernel::Insert(std::make_shared<MsgQueue>(max_messages, options->cbMaxMessage));
}

BOOL ReadMsgQueue(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read, DWORD timeout_ms,
                  DWORD* flags) {
  auto queue = FindQueue(handle);
  if (!queue || !buffer || !read) {
    SetLastError(!queue ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<kernel::Object> objects[] = {queue};
  // Any outcome but a signaled queue is reported as a timeout.
  if (kernel::WaitObjects(objects, false, timeout_ms) != WAIT_OBJECT_0) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(kernel::WaitMutex());
  // The wait and this lock are separate steps, so the queue can be emptied in between. The loser
  // does not wait again, even if part of timeout_ms is left.
  if (queue->messages.empty()) {  // another thread took it first
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  // A reference into the deque, valid only until pop_front, so the copy has to come first.
  const std::vector<uint8_t>& message = queue->messages.front();
  *read = DWORD(message.size());
  // *read is already set here: a 20-byte message read into 8 bytes fails with *read 20, and a
  // second call with 20 bytes gets the same message if no other thread has taken it.
  if (message.size() > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, message.data(), message.size());
  queue->messages.pop_front();
  if (flags) *flags = 0;
  return TRUE;
}

BOOL CloseMsgQueue(HANDLE queue) {
  // The type check keeps this call from closing a handle of another kind.
  if (!FindQueue(queue)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return kernel::Close(queue);
}

HANDLE RequestPowerNotifications(HANDLE handle, DWORD flags) {
  auto queue = FindQueue(handle);
  // One of the two kinds is enough, and the flags go to phoned as given.
  if (!queue || (flags & (PBT_TRANSITION | PBT_POWERINFOCHANGE)) == 0) {
    SetLastError(!queue ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static std::once_flag once;
  // Installed once per process, and before the first PowerNotifyStart, so that the first
  // notification already has a handler.
  std::call_once(once, [] { ipc::SetEventHandler<ipc::PowerNotify>(OnPowerNotify); });
  // The id is ours and registered before phoned hears of it, so no notification arrives unclaimed.
  static uint32_t next_id = 1;
  uint32_t id;
  {
    // The mutex guards next_id as well as the map, so two threads cannot draw the same id.
    std::lock_guard<std::mutex> lock(kernel::WaitMutex());
    id = next_id++;
    Requests()[id] = queue;
  }
  // On failure the entry made above is taken back. After success that is the job of
  // Notifications::OnClose, reached by closing the handle.
  if (ipc::Call<ipc::PowerNotifyStart>({id, flags}).error) {
    std::lock_guard<std::mutex> lock(kernel::WaitMutex());
    Requests().erase(id);
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  return kernel::Insert(std::make_shared<Notifications>(id));
}

BOOL StopPowerNotifications(HANDLE notifications) {
  if (!std::dynamic_pointer_cast<Notifications>(kernel::Lookup(notifications))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return kernel::Close(notifications);
}

DWORD SetSystemPowerState(LPCWSTR name, DWORD state, DWORD) {
  // A null name is sent as an empty string. A lost connection or an unreadable reply becomes
  // ERROR_GEN_FAILURE; other codes reach the caller unchanged.
  uint32_t error = ipc::Call<ipc::PowerSetState>({name ? name : u"", state}).error;
  return error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_INVALID_DATA ? ERROR_GEN_FAILURE
                                                                            : error;
}

BOOL PowerPolicyNotify(DWORD message, DWORD data) {
  if (!ipc::Call<ipc::PowerPolicy>({message, data}).error) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

void SystemIdleTimerReset() { ipc::Send<ipc::PowerIdleReset>(); }

BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL) {
  if (!status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The unnamed BOOL asks for fresh values; it can be ignored because nothing is cached and phoned
  // is asked each time.
  auto r = ipc::Call<ipc::PowerStatus>();
  if (r.error) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  // Filled in a zeroed local, so the reserved bytes are 0 and the caller's structure is untouched
  // on failure.
  SYSTEM_POWER_STATUS_EX s{};
  s.ACLineStatus = r.ac_line;
  s.BatteryFlag = r.battery_flag;
  s.BatteryLifePercent = r.percent;
  s.BatteryLifeTime = r.life_time;
  s.BatteryFullLifeTime = r.full_life_time;
  // No backup battery is reported: its fields are constants, not part of the reply.
  s.BackupBatteryFlag = BATTERY_FLAG_NO_BATTERY;
  s.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  s.BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  s.BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  *status = s;
  return TRUE;
}
