/*
 * Delivers proximity changes to one registered handler on a thread of its own. OnChanged queues
 * each change on the connection's reader thread, and RunHandlers takes them in order and calls the
 * handler. Registering and unregistering switch the watch on and off and set or clear the handler;
 * the lock in Sensor guards the queue, the handler and the running flag.
 */
#include "platform/makers/samsung_proximity.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/ipc/client.h"

namespace {

// The registered handler and the changes waiting for the library's thread, which ends when no
// handler is left.
struct Sensor {
  std::mutex lock;
  std::condition_variable changed;
  SmiProximitySensorOnChangeHandler handler = nullptr;
  std::deque<bool> changes;
  bool running = false;
};

Sensor& S() {
  static Sensor* sensor = new Sensor;  // its thread may still wait on it at exit
  return *sensor;
}

void RunHandlers() {
  Sensor& s = S();
  std::unique_lock<std::mutex> guard(s.lock);
  for (;;) {
    s.changed.wait(guard, [&] { return !s.changes.empty() || !s.handler; });
    // Tested before the queue, so changes still waiting at unregistration are dropped.
    if (!s.handler) {
      s.changes.clear();
      s.running = false;
      return;
    }
    bool near = s.changes.front();
    s.changes.pop_front();
    SmiProximitySensorOnChangeHandler handler = s.handler;
    // Released for the call, so the handler can register or unregister without blocking on this
    // lock, and new changes can be queued meanwhile.
    guard.unlock();
    handler(near ? TRUE : FALSE);
    guard.lock();
  }
}

// On the connection's reader thread: handed on to the library's thread.
void OnChanged(const ipc::SensorProximityChanged::Args& changed) {
  Sensor& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.handler) return;
  s.changes.push_back(changed.near);
  s.changed.notify_all();
}

SMI_RESULT ResultOf(uint32_t error) {
  return error == 0 ? SMI_SUCCESS : SMI_ERROR_DEVICE_NOT_FOUND;
}

}  // namespace

SMI_RESULT SmiProximitySensorRegisterOnChangeHandler(SmiProximitySensorOnChangeHandler handler) {
  if (!handler) return SMI_ERROR_INVALID_PARAMETER;
  ipc::SetEventHandler<ipc::SensorProximityChanged>(OnChanged);
  // Made before the lock is taken, since OnChanged needs that lock on the reader thread.
  if (SMI_RESULT result = ResultOf(ipc::Call<ipc::SensorProximityWatch>({true}).error))
    return result;
  Sensor& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.handler = handler;
  // A thread that has not yet noticed an unregistration still counts as running and goes on with
  // the new handler, so a second one is not started.
  if (!s.running) {
    s.running = true;
    std::thread(RunHandlers).detach();
  }
  return SMI_SUCCESS;
}

SMI_RESULT SmiProximitySensorUnregisterOnChangeHandler() {
  {
    Sensor& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.handler = nullptr;
    s.changed.notify_all();
  }
  return ResultOf(ipc::Call<ipc::SensorProximityWatch>({false}).error);
}

SMI_RESULT SmiProximitySensorIsObjectNear(BOOL* near) {
  if (!near) return SMI_ERROR_INVALID_PARAMETER;
  auto reply = ipc::Call<ipc::SensorProximityRead>({});
  if (reply.error) return SMI_ERROR_DEVICE_NOT_FOUND;
  *near = reply.near ? TRUE : FALSE;
  return SMI_SUCCESS;
}
