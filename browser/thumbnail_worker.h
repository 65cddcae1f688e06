// The thumbnail worker: a thread that, when asked, decodes each picture of the picture list in
// order at the thumbnail's size and paints it into the grid picture, while the UI thread keeps
// scrolling and drawing. The UI thread changes the list or the grid picture only while no pass
// runs; while one runs, the worker paints and the UI thread draws from the grid picture under
// GridLock.
#pragma once

#include <atomic>
#include <mutex>

#include "graphics/surface.h"
#include "platform/base/types.h"

struct WorkerState {
  HANDLE StartEvent = nullptr;
  HANDLE QuitEvent = nullptr;
  std::atomic<bool> AbortPass{false};
  std::atomic<bool> WorkerBusy{false};   // a pass is asked for or runs
  std::atomic<bool> PassWanted{false};   // a pass asked for, not yet begun
  std::atomic<bool> PassComplete{true};  // the last pass reached the end of the list
  std::atomic<int> Painted{0};           // thumbnails of the current pass painted so far
  Surface ThumbPicture;
  std::mutex GridLock;  // the grid picture's pixels, between the worker and the UI thread
};

extern WorkerState Worker;

// The thread procedure; `events` points to {StartEvent, QuitEvent}.
DWORD ThumbnailWorker(LPVOID events);
// Stops a running pass and waits until the worker has left it.
void StopWorker();
// Starts a new pass over the picture list.
void StartPass();
