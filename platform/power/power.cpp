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

struct MsgQueue : kernel::Object {
  MsgQueue(DWORD max_messages, DWORD max_size)
      : Object(kernel::Kind::MsgQueue), max_messages(max_messages), max_size(max_size) {}
  bool Waitable() const override { return true; }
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
  static auto* requests = new std::map<uint32_t, std::weak_ptr<MsgQueue>>;
  return *requests;
}

void OnPowerNotify(ipc::Reader& in) {
  uint32_t id = in.U32();
  std::vector<uint8_t> message = in.Bytes();
  if (in.failed()) return;
  {
    std::lock_guard<std::mutex> lock(kernel::WaitMutex());
    auto it = Requests().find(id);
    std::shared_ptr<MsgQueue> queue = it == Requests().end() ? nullptr : it->second.lock();
    if (!queue || message.size() > queue->max_size || queue->messages.size() >= queue->max_messages)
      return;
    queue->messages.push_back(std::move(message));
  }
  kernel::NotifyWaiters();
}

void Notifications::OnClose() {
  {
    std::lock_guard<std::mutex> lock(kernel::WaitMutex());
    Requests().erase(id);
  }
  ipc::Writer out;
  out.U32(id);
  ipc::Call(ipc::Request::PowerNotifyStop, out);
}

std::shared_ptr<MsgQueue> FindQueue(HANDLE handle) {
  return std::dynamic_pointer_cast<MsgQueue>(kernel::Lookup(handle));
}

// A request whose reply begins with a u32; 0 without a device.
uint32_t CallForU32(ipc::Request type, const ipc::Writer& payload) {
  std::vector<uint8_t> reply;
  if (!ipc::Call(type, payload, &reply)) return 0;
  ipc::Reader r(reply);
  uint32_t value = r.U32();
  return r.failed() ? 0 : value;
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
  if (kernel::WaitObjects(objects, false, timeout_ms) != WAIT_OBJECT_0) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(kernel::WaitMutex());
  if (queue->messages.empty()) {  // another thread took it first
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  const std::vector<uint8_t>& message = queue->messages.front();
  *read = DWORD(message.size());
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
  if (!FindQueue(queue)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return kernel::Close(queue);
}

HANDLE RequestPowerNotifications(HANDLE handle, DWORD flags) {
  auto queue = FindQueue(handle);
  if (!queue || (flags & (PBT_TRANSITION | PBT_POWERINFOCHANGE)) == 0) {
    SetLastError(!queue ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static std::once_flag once;
  std::call_once(once, [] { ipc::SetEventHandler(ipc::Event::PowerNotify, OnPowerNotify); });
  // The id is ours and registered before phoned hears of it, so no notification arrives unclaimed.
  static uint32_t next_id = 1;
  uint32_t id;
  {
    std::lock_guard<std::mutex> lock(kernel::WaitMutex());
    id = next_id++;
    Requests()[id] = queue;
  }
  ipc::Writer out;
  out.U32(id).U32(flags);
  if (!CallForU32(ipc::Request::PowerNotifyStart, out)) {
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
  ipc::Writer out;
  out.WStr(name).U32(state);
  std::vector<uint8_t> reply;
  if (!ipc::Call(ipc::Request::PowerSetState, out, &reply)) return ERROR_GEN_FAILURE;
  ipc::Reader r(reply);
  DWORD error = r.U32();
  return r.failed() ? ERROR_GEN_FAILURE : error;
}

BOOL PowerPolicyNotify(DWORD message, DWORD data) {
  ipc::Writer out;
  out.U32(message).U32(data);
  if (CallForU32(ipc::Request::PowerPolicy, out)) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

void SystemIdleTimerReset() { ipc::Send(ipc::Request::PowerIdleReset, ipc::Writer()); }

BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL) {
  std::vector<uint8_t> reply;
  if (!status || !ipc::Call(ipc::Request::PowerStatus, ipc::Writer(), &reply)) {
    SetLastError(!status ? ERROR_INVALID_PARAMETER : ERROR_GEN_FAILURE);
    return FALSE;
  }
  ipc::Reader r(reply);
  SYSTEM_POWER_STATUS_EX s{};
  s.ACLineStatus = r.U8();
  s.BatteryFlag = r.U8();
  s.BatteryLifePercent = r.U8();
  s.BatteryLifeTime = r.U32();
  s.BatteryFullLifeTime = r.U32();
  s.BackupBatteryFlag = BATTERY_FLAG_NO_BATTERY;
  s.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  s.BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  s.BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  if (r.failed()) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  *status = s;
  return TRUE;
}
