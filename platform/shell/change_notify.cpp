// Folder change notifications over the host's inotify: every program writes the device's files
// itself, so each program watches the folders its windows asked for. One reader thread a process
// turns the events into WM_FILECHANGEINFO, one message a window for each burst of changes.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/shell/shell.h"
#include "platform/window/window.h"

namespace {

constexpr auto kBurst = std::chrono::milliseconds(100);
constexpr uint32_t kWatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

struct Watch {
  HWND window;
  int descriptor;
  DWORD mask;  // SHCNE_*
};

struct Watcher {
  std::mutex lock;
  int fd = -1;
  std::vector<Watch> watches;
  std::vector<HWND> due;  // windows with changes not yet posted
};

Watcher& TheWatcher() {
  static Watcher* watcher = new Watcher;  // the reader thread outlives static destruction
  return *watcher;
}

DWORD ShellEventOf(uint32_t mask) {
  const bool folder = mask & IN_ISDIR;
  if (mask & IN_CREATE) return folder ? SHCNE_MKDIR : SHCNE_CREATE;
  if (mask & IN_DELETE) return folder ? SHCNE_RMDIR : SHCNE_DELETE;
  if (mask & (IN_MOVED_FROM | IN_MOVED_TO)) return SHCNE_RENAMEITEM;
  return 0;
}

void MarkDue(Watcher& w, int descriptor, DWORD event) {
  std::lock_guard<std::mutex> guard(w.lock);
  for (const Watch& watch : w.watches) {
    if (watch.descriptor != descriptor || !(watch.mask & event)) continue;
    bool listed = false;
    for (HWND due : w.due) listed = listed || due == watch.window;
    if (!listed) w.due.push_back(watch.window);
  }
}

void PostDue(Watcher& w) {
  std::vector<HWND> due;
  {
    std::lock_guard<std::mutex> guard(w.lock);
    due.swap(w.due);
  }
  for (HWND window : due) PostMessage(window, WM_FILECHANGEINFO, 0, 0);
}

// Reads events as they come; once a burst has been quiet for kBurst, tells the windows.
void ReadEvents(Watcher* w, int fd) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      PostDue(*w);
      std::this_thread::sleep_for(kBurst);
      continue;
    }
    if (n <= 0) return;
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if (DWORD shell = ShellEventOf(event->mask)) MarkDue(*w, event->wd, shell);
      p += sizeof(inotify_event) + event->len;
    }
    std::this_thread::sleep_for(kBurst);  // gather the rest of the burst
  }
}

// The inotify descriptor, made with its reader on first use; -1 when the host refuses.
int Descriptor(Watcher& w) {
  if (w.fd >= 0) return w.fd;
  w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (w.fd >= 0) std::thread(ReadEvents, &w, w.fd).detach();
  return w.fd;
}

}  // namespace

BOOL SHChangeNotifyRegister(HWND window, SHCHANGENOTIFYENTRY* entry) {
  if (!window || !entry || !entry->pszWatchDir) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string host;
  if (!device_fs::ToHostPath(entry->pszWatchDir, &host, false)) return FALSE;
  Watcher& w = TheWatcher();
  std::lock_guard<std::mutex> guard(w.lock);
  const int fd = Descriptor(w);
  const int descriptor = fd < 0 ? -1 : inotify_add_watch(fd, host.c_str(), kWatchedEvents);
  if (descriptor < 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  w.watches.push_back({window, descriptor, entry->dwEventMask});
  return TRUE;
}

BOOL SHChangeNotifyDeregister(HWND window) {
  Watcher& w = TheWatcher();
  std::lock_guard<std::mutex> guard(w.lock);
  std::vector<Watch> kept;
  std::vector<int> dropped;
  for (const Watch& watch : w.watches) {
    if (watch.window == window) {
      dropped.push_back(watch.descriptor);
    } else {
      kept.push_back(watch);
    }
  }
  w.watches.swap(kept);
  // The host gives one descriptor a folder: it ends with the last window watching that folder.
  for (int descriptor : dropped) {
    bool shared = false;
    for (const Watch& watch : w.watches) shared = shared || watch.descriptor == descriptor;
    if (!shared) inotify_rm_watch(w.fd, descriptor);
  }
  std::erase(w.due, window);
  return dropped.empty() ? FALSE : TRUE;
}
