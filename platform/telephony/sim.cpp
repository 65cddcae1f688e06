// The SIM phone book: reads go to phoned; the card's notifications run the callbacks on one
// thread of this program that lives until it ends.
#include "platform/telephony/sim.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "platform/base/strings.h"
#include "platform/ipc/client.h"

namespace {

// An HSIM is a pointer to one of these. The fields do not change after SimInitialize.
struct SimHandle {
  SIMCALLBACK callback;
  DWORD param;
  bool notifications;
};

// `lock` guards the other members; `wake` signals that `queue` has grown.
struct Notifier {
  std::mutex lock;
  std::condition_variable wake;
  std::set<SimHandle*> handles;
  std::deque<ipc::SimChanged::Args> queue;
  bool started = false;
};

Notifier& N() {
  static auto* n = new Notifier;  // its thread may still wait on it at exit
  return *n;
}

// Takes one change at a time and copies the handles that want it. The callbacks run without the
// lock, so they may call the Sim functions, which take it, and the copies stay valid if
// SimDeinitialize deletes a handle meanwhile.
void RunCallbacks() {
  Notifier& n = N();
  std::unique_lock<std::mutex> lock(n.lock);
  for (;;) {
    n.wake.wait(lock, [&] { return !n.queue.empty(); });
    ipc::SimChanged::Args change = n.queue.front();
    n.queue.pop_front();
    std::vector<SimHandle> targets;
    for (SimHandle* h : n.handles)
      if (h->notifications) targets.push_back(*h);
    lock.unlock();
    // Lives on this thread's stack, so a callback must copy what it wants to keep.
    SIMPBECHANGE data{change.index, SIM_PBSTORAGE_SIM};
    for (const SimHandle& h : targets) h.callback(change.code, &data, sizeof data, h.param);
    lock.lock();
  }
}

// Only queues the change, so a slow callback does not hold up the thread that delivers events.
void OnSimChanged(const ipc::SimChanged::Args& change) {
  Notifier& n = N();
  std::lock_guard<std::mutex> guard(n.lock);
  n.queue.push_back(change);
  n.wake.notify_one();
}

// Compares the pointer without reading through it, so a handle already deleted can be asked about.
// Takes the lock itself.
bool Known(HSIM sim) {
  std::lock_guard<std::mutex> guard(N().lock);
  return N().handles.count(static_cast<SimHandle*>(sim)) != 0;
}

// Unlike Known, this expects the caller to hold the lock.
bool AnyWatching() {
  for (SimHandle* h : N().handles)
    if (h->notifications) return true;
  return false;
}

// Cuts the text to fit and always ends it: with a capacity of 256, 300 characters become 255 and a
// zero. The capacity must be at least 1.
void CopyText(WCHAR* out, size_t capacity, const std::u16string& text) {
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::copy(text.begin(), text.begin() + n, out);
  out[n] = 0;
}

}  // namespace

HRESULT SimInitialize(DWORD flags, SIMCALLBACK callback, DWORD param, LPHSIM sim) {
  if (!sim) return E_POINTER;
  bool notifications = (flags & SIM_INIT_SIMCARD_NOTIFICATIONS) != 0;
  if (notifications && !callback) return E_INVALIDARG;
  auto status = ipc::Call<ipc::SimStatus>();
  if (status.error) return E_FAIL;
  if (status.result) return status.result;
  Notifier& n = N();
  bool first_watcher = false;
  auto* handle = new SimHandle{callback, param, notifications};
  {
    std::lock_guard<std::mutex> guard(n.lock);
    // Asked before the insert, or the new handle would count itself and never be the first.
    first_watcher = notifications && !AnyWatching();
    n.handles.insert(handle);
    // Done once in the process: the thread outlives the handles, and `started` is never cleared.
    if (notifications && !n.started) {
      n.started = true;
      ipc::SetEventHandler<ipc::SimChanged>(OnSimChanged);
      std::thread(RunCallbacks).detach();
    }
  }
  // phoned is told only when the first watcher comes and when the last one goes, both times
  // outside the lock.
  if (first_watcher) ipc::Call<ipc::SimWatch>({true});
  *sim = handle;
  return S_OK;
}

HRESULT SimDeinitialize(HSIM sim) {
  Notifier& n = N();
  bool last_watcher = false;
  {
    std::lock_guard<std::mutex> guard(n.lock);
    auto* handle = static_cast<SimHandle*>(sim);
    if (!n.handles.erase(handle)) return E_INVALIDARG;
    // The handle has left the set but is not yet deleted, so its flag can be read and AnyWatching
    // sees only the others.
    last_watcher = handle->notifications && !AnyWatching();
    delete handle;
  }
  if (last_watcher) ipc::Call<ipc::SimWatch>({false});
  return S_OK;
}

HRESULT SimGetPhonebookStatus(HSIM sim, DWORD location, LPDWORD used, LPDWORD total) {
  if (!Known(sim)) return E_INVALIDARG;
  if (!used || !total) return E_POINTER;
  if (location != SIM_PBSTORAGE_SIM) return SIM_E_INVALIDPARAMETER;
  auto reply = ipc::Call<ipc::SimStatus>();
  if (reply.error) return E_FAIL;
  if (reply.result) return reply.result;
  *used = reply.used;
  *total = reply.total;
  return S_OK;
}

HRESULT SimReadPhonebookEntry(HSIM sim, DWORD location, DWORD index, LPSIMPHONEBOOKENTRY entry) {
  if (!Known(sim)) return E_INVALIDARG;
  if (!entry) return E_POINTER;
  if (entry->cbSize < sizeof(SIMPHONEBOOKENTRY)) return E_INVALIDARG;
  if (location != SIM_PBSTORAGE_SIM) return SIM_E_INVALIDPARAMETER;
  auto reply = ipc::Call<ipc::SimRead>({index});
  if (reply.error) return E_FAIL;
  if (reply.result) return reply.result;
  CopyText(entry->lpszAddress, MAX_LENGTH_ADDRESS, reply.number);
  CopyText(entry->lpszText, MAX_LENGTH_PHONEBOOKENTRYTEXT, reply.name);
  entry->dwAddressType = 0;
  entry->dwNumPlan = 0;
  // Both members count as filled, even when the card's text is empty.
  entry->dwParams = SIM_PARAM_PBE_ADDRESS | SIM_PARAM_PBE_TEXT;
  return S_OK;
}
