#include "browser/thumbnail_worker.h"

#include "browser/grid.h"
#include "browser/program.h"
#include "browser/skin.h"
#include "common/log.h"
#include "graphics/blit.h"
#include "platform/platform.h"

WorkerState Worker;

namespace {

constexpr DWORD kStopPollMs = 10;
constexpr int kThumbnailFitMode = 2;

// One thumbnail decoded into ThumbPicture (the corrupt picture when it does not decode) and its
// cell's window copied into the grid picture at (x, y).
void PaintThumbnail(const PictureEntry& entry, int x, int y) {
  Surface& thumb = Worker.ThumbPicture;
  Screen& screen = Program.Display;
  const int side = Grid.ThumbSize;
  if (!thumb.Load(screen, entry.path.c_str(), kThumbnailFitMode, side, side, false)) {
    Surface::Crop(thumb, Grid.Corrupt, 0, 0, 0, 0, 0);
  }
  if (Worker.AbortPass) return;
  const int sx = thumb.width > side ? (thumb.width - side) / 2 : 0;
  const int sy = thumb.height > side ? (thumb.height - side) / 2 : 0;
  {
    std::lock_guard<std::mutex> painting(Worker.GridLock);
    Surface::Compose(Grid.GridPicture, screen, thumb, x, y, side, side, sx, sy, SRCCOPY, 32);
  }
  DebugLog(u"%s(%d) %d, %d", entry.path.c_str(), int(GetTickCount()), int(thumb.width),
           int(thumb.height));
  ++Worker.Painted;
}

void RunPass() {
  const int s = Layout.Shift;
  int x = 1 << s, y = Layout.H / 2 + (50 << s);
  Worker.PassComplete = false;
  Worker.Painted = 0;
  size_t i = 0;
  for (; i < Grid.PictureList.size() && !Worker.AbortPass; ++i) {
    PaintThumbnail(Grid.PictureList[i], x, y);
    x += Grid.CellStep;
    if (x > Grid.GridColumns * Grid.CellStep) {
      x = 1 << s;
      y += Grid.CellStep;
    }
  }
  Worker.PassComplete = !Worker.AbortPass && i == Grid.PictureList.size();
}

}  // namespace

DWORD ThumbnailWorker(LPVOID events) {
  const HANDLE* pair = static_cast<const HANDLE*>(events);
  for (;;) {
    // A pass asked for before this reset is seen in PassWanted; one asked for after it sets
    // the event again, so no request is lost between the check and the wait.
    ResetEvent(pair[0]);
    if (!Worker.PassWanted) {
      const DWORD woke = WaitForMultipleObjects(2, pair, FALSE, INFINITE);
      if (woke == WAIT_OBJECT_0 + 1) return 0;
      if (woke != WAIT_OBJECT_0) {
        DebugLog(u"Error: DrawThumbnailEvent");
        return 0;
      }
    }
    if (!Worker.PassWanted.exchange(false)) continue;
    RunPass();
    Worker.WorkerBusy = false;
  }
}

void StopWorker() {
  if (!Worker.WorkerBusy) return;
  Worker.AbortPass = true;
  // The worker leaves the pass after the picture it is decoding; nothing may change the list or
  // the grid picture before.
  while (Worker.WorkerBusy) Sleep(kStopPollMs);
}

void StartPass() {
  if (!Program.WorkerThread) return;
  StopWorker();
  Worker.AbortPass = false;
  Worker.WorkerBusy = true;
  Worker.PassWanted = true;
  SetEvent(Worker.StartEvent);
}
