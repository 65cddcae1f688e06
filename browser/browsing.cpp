/*
 * Starts and ends browsing around one shared state. StartBrowsing applies a waiting request once,
 * opening thumbnails or the file list depending on whether a file is selected, then arms the two
 * running timers. BeginClose only marks the close and hands the rest to a timer. CloseBrowser
 * stops the running timers first, then either cuts the outside ties or slides out and minimises.
 */
#include "browser/browsing.h"

#include "browser/bars.h"
#include "browser/grid.h"
#include "browser/htc.h"
#include "browser/lists.h"
#include "browser/popups.h"
#include "browser/request.h"
#include "browser/scrolling.h"
#include "browser/skin.h"
#include "browser/slides.h"
#include "browser/thumbnail_worker.h"
#include "common/log.h"
#include "common/protocol.h"
#include "platform/platform.h"

BrowserState Browser;

void SetAllTimer() {
  SetTimer(Program.Window, TIMER_ANIMATION, AnimationMs, nullptr);
  SetTimer(Program.Window, TIMER_CLOCK, ClockMs, nullptr);
  DebugLog(u"SetAllTimer");
}

void KillAllTimer() {
  KillTimer(Program.Window, TIMER_ANIMATION);
  KillTimer(Program.Window, TIMER_CLOCK);
  DebugLog(u"KillAllTimer");
}

void ClearChoiceState() {
  Popups.State = POPUP_NONE;
  CloseMenuAtOnce();
  Popups.SelectedEntry.clear();
  Popups.SelectedIndex = -1;
  ClearBarPresses();
  ClearListPresses();
  Grid.CellPressed = false;
  Browser.PenDown = false;
  Browser.Closing = false;
  ShowPictureControls();
}

void StartBrowsing() {
  if (Browser.RequestPending) {
    Browser.RequestPending = false;
    Browser.ListBrowsing = false;
    ClearChoiceState();
    // With no file selected the folder is shown as thumbnails, and the worker pass starts only if
    // there are pictures to paint.
    if (!Request.SelectedFile[0]) {
      LoadTN(false);
      if (Grid.PictureCount > 0) StartPass();
    } else {
      ShowFileList();
      Popups.State = POPUP_NONE;
      Browser.ListBrowsing = true;
      Browser.PenDown = false;
    }
    OpeningSlide();
  }
  // Runs without a pending request too; SetTimer with the same window and id replaces a timer, so
  // repeated calls add none.
  SetAllTimer();
}

void BeginClose() {
  Browser.PenDown = false;
  Browser.Closing = true;
  SetTimer(Program.Window, TIMER_CLOSE, 0, nullptr);
}

void CloseBrowser(int flag) {
  KillAllTimer();
  if (flag == 0) {
    DeregisterFolderWatch();
    if (HWND service = FindWindow(ServiceWindowName, ServiceWindowName))
      PostMessage(service, WM_RemoveListener, reinterpret_cast<WPARAM>(Program.Window), 0);
    CloseHtcDevices();
  }
  Worker.AbortPass = true;
  if (flag == 0) return;
  ClosingSlide();
  if (HWND settings = FindWindow(SettingsWindowName, SettingsWindowName))
    SetForegroundWindow(settings);
  ShowWindow(Program.Window, SW_MINIMIZE);
  Lists.FileRowPressed = false;
}
