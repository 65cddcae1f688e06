/*
 * Receives the browser window's messages and turns them into calls on the views, lists and bars.
 * Browser.Mode and Browser.ListBrowsing choose what a key or the pen does. Browser.PenDown
 * separates dragging from free movement: pen moves count only while it is set, and the animation
 * tick scrolls on by itself only while it is clear. The screen is redrawn from the animation
 * timer, not from WM_PAINT. Messages without a case of their own go through the dispatcher to the
 * OnWM_ handlers and, if none takes them, to DefWindowProc.
 */
#include "browser/window_proc.h"

#include <cmath>

#include "browser/bars.h"
#include "browser/browsing.h"
#include "browser/crop_view.h"
#include "browser/grid.h"
#include "browser/lists.h"
#include "browser/picture_view.h"
#include "browser/popups.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/scrolling.h"
#include "browser/skin.h"
#include "browser/status_bar.h"
#include "browser/thumbnail_worker.h"
#include "common/log.h"
#include "common/protocol.h"
#include "graphics/helpers.h"
#include "platform/platform.h"

VARNEL_BROWSER_MESSAGES(VARNEL_DECLARE_HANDLER, VARNEL_DECLARE_HANDLER)

namespace {

constexpr DWORD kKeyRepeatSlowMs = 500;
constexpr DWORD kDoubleTapMs = 300;

// The crop view's previous tap, for the double tap.
struct PenTaps {
  DWORD LastTapTick = 0;
  // Far off the screen, so that the first tap can't pair with this starting state even while the
  // tick count is still below 300.
  int LastTapX = -1000, LastTapY = -1000;
};
PenTaps Taps;

int S() { return Layout.Shift; }

bool InPictures() {
  return Browser.Mode == BrowseMode::PictureView || Browser.Mode == BrowseMode::CropView;
}

VARNEL_DEFINE_DISPATCH(DispatchBrowserMessage, VARNEL_BROWSER_MESSAGES)

// ---- keys

void CloseMenusAndControls() {
  if (Popups.State != POPUP_NONE) {
    CloseMenuAtOnce();
    Popups.State = POPUP_NONE;
  }
  Bars.ControlsShown = false;
  Bars.StatusBarShown = false;
}

// 0 on the first key-down of a press and on its repeats within 500 ms, then 1 (fast slides).
bool FastRepeat() {
  const DWORD now = GetTickCount();
  if (Browser.LastKeyTime == 0) {
    // 0 stands for no key held, so a tick count of 0 is stored as 1. Repeats leave the time alone:
    // for a key pressed at 1000, the repeat at 1400 is slow and the one at 1600 fast.
    Browser.LastKeyTime = now == 0 ? 1 : now;
    return false;
  }
  return now - Browser.LastKeyTime > kKeyRepeatSlowMs;
}

void PictureViewKey(UINT key) {
  CloseMenusAndControls();
  switch (key) {
    case VK_UP:
    case VK_DOWN:
      StartZoom(key);
      return;
    case VK_LEFT:
      ShowPrevPicture(FastRepeat(), false);
      return;
    case VK_RIGHT:
      ShowNextPicture(FastRepeat(), false);
      return;
    default:
      return;
  }
}

void CropViewKey(UINT key) {
  CloseMenusAndControls();
  switch (key) {
    case VK_RETURN:
      LeaveCropView();
      return;
    case VK_LEFT:
      ShowPrevPicture(false, false);
      LeaveCropView();
      return;
    case VK_RIGHT:
      ShowNextPicture(false, false);
      LeaveCropView();
      return;
    default:
      // Up and down land here too, from keys or from the wheel.
      ZoomStep(key);
      return;
  }
}

// ScrollOffset is 0 at the top and falls towards MinScroll, so scrolling up needs an offset below
// 0. KeyScroll tells OnKeyUp that there is a key scroll to end.
void GridKey(UINT key) {
  const int step = 34 << S();
  if (key == VK_UP && Scroll.ScrollOffset < 0) {
    ScrollBy(-step);
    Browser.KeyScroll = true;
  } else if (key == VK_DOWN && Scroll.ScrollOffset >= Scroll.MinScroll) {
    ScrollBy(step);
    Browser.KeyScroll = true;
  }
}

void OnKeyDown(HWND window, UINT key) {
  if (key == VK_PROCESSKEY) {
    // While an input method handles the key, the message carries VK_PROCESSKEY in its place. The
    // real key is fetched, and the input method is switched off for this thread so that later keys
    // arrive as themselves.
    ImmDisableIME(0);
    key = ImmGetVirtualKey(window);
  }
  key = MapKeyToOrientation(key, Program.DisplayAngle, Program.DisplayAngle);
  if (key == VK_LWIN || key == VK_RWIN || key == VK_F3 || key == VK_F4) {
    BeginClose();
    return;
  }
  switch (Browser.Mode) {
    case BrowseMode::Grid:
      if (!Browser.Closing) GridKey(key);
      return;
    case BrowseMode::PictureView:
      PictureViewKey(key);
      return;
    case BrowseMode::CropView:
      CropViewKey(key);
      return;
    default:
      return;
  }
}

void OnKeyUp() {
  if (Browser.Mode == BrowseMode::Grid && Browser.KeyScroll) {
    // Lets AnimationTick run ScrollTick again, which it holds back while PenDown is set.
    Browser.PenDown = false;
    Browser.KeyScroll = false;
  }
  Browser.LastKeyTime = 0;
}

// ---- timers

void AnimationTick() {
  Redraw();
  RepeatZoomButtons();
  RepeatNavButtons();
  switch (Browser.Mode) {
    case BrowseMode::PictureView:
      if (!Browser.PenDown) {
        ClearFling(Scroll.Horizontal);
        ClearFling(Scroll.Vertical);
      }
      return;
    case BrowseMode::CropView:
      return;
    default:
      if (!Browser.PenDown) ScrollTick(S());
      return;
  }
}

void OnTimer(HWND window, UINT_PTR id) {
  switch (id) {
    case TIMER_ANIMATION:
      AnimationTick();
      return;
    case TIMER_CLOSE:
      // Window timers repeat until killed, and this one, like TIMER_START, is to fire once.
      KillTimer(window, TIMER_CLOSE);
      CloseBrowser(1);
      return;
    case TIMER_CLOCK:
      UpdateClock();
      return;
    case TIMER_START:
      KillTimer(window, TIMER_START);
      StartBrowsing();
      return;
    default:
      return;
  }
}

// ---- pen

void DropPressesLeftBehind(int x, int y) {
  // Within 10 units of the pen-down point, 20 pixels at Shift 1, a move still counts as part of a
  // tap. Beyond that it is a drag and the pressed marks go, except a file row's while its popup is
  // up.
  if (NearPenDown(x, y, 10 << S())) return;
  Grid.CellPressed = false;
  Lists.FolderRowPressed = false;
  Lists.TitlePressed = false;
  if (Popups.State == POPUP_NONE) Lists.FileRowPressed = false;
}

// Runs on each move, so a swipe acts before the pen is lifted. The horizontal distance is tested
// first: at Shift 1 the reach is 180, and h = 200 with v = -300 shows the next picture and turns
// nothing.
void PictureViewSwipe() {
  const int reach = 90 << S();
  const double h = Scroll.Horizontal.Distance, v = Scroll.Vertical.Distance;
  if (h < -reach) {
    ShowPrevPicture(false, false);
  } else if (h >= reach) {
    ShowNextPicture(false, false);
  } else if (v >= reach) {
    TurnByPosition(View.PenX);
  } else if (v < -reach) {
    TurnByPositionMirrored(View.PenX);
  }
}

void OnMouseMove(int x, int y) {
  // The opening and closing slides clear PenDown, so a pen still held from before them drags
  // nothing afterwards.
  if (!Browser.PenDown) return;
  double dx = 0, dy = 0;
  TrackPen(x, y, GetTickCount(), S(), &dx, &dy);
  switch (Browser.Mode) {
    case BrowseMode::CropView:
      PanCropView(int(-dx), int(-dy));
      ClearFling(Scroll.Horizontal);
      ClearFling(Scroll.Vertical);
      return;
    case BrowseMode::PictureView:
      PictureViewSwipe();
      return;
    default:
      ScrollBy(int(dy));
      DropPressesLeftBehind(x, y);
      return;
  }
}

void OnPenDownMessage(int x, int y) {
  if (Browser.ListBrowsing) {
    OnPenDownList(x, y);
  } else {
    OnPenDown(x, y);
  }
  StartPenTrack(x, y, GetTickCount());
}

void ClearPresses() {
  Browser.PenDown = false;
  ClearBarPresses();
  Grid.CellPressed = false;
  Lists.TitlePressed = false;
  Lists.FolderRowPressed = false;
  Lists.DonePressed = false;
  // A chosen file stays marked while its popup or menu is up.
  if (Popups.State == POPUP_NONE) Lists.FileRowPressed = false;
}

void StopSlowFling(FlingAxis& axis) {
  if (axis.LastSpeed < (15 << S())) ClearFling(axis);
}

// Measured from pen-up to pen-up: at Shift 1, less than 300 ms apart and at most 20 pixels away on
// each axis. Taps in the strips at the top and bottom don't count, nor does one while a menu is
// open. The unsigned difference stays right when the tick count wraps.
bool DoubleTap(int x, int y) {
  const int s = S();
  const DWORD now = GetTickCount();
  return !Popups.MenuOpen && now - Taps.LastTapTick < kDoubleTapMs &&
         y > Layout.StatusBarHeight + (16 << s) && y < Layout.BottomBarTop &&
         std::abs(x - Taps.LastTapX) <= (10 << s) && std::abs(y - Taps.LastTapY) <= (10 << s);
}

void OnPenUpMessage(int x, int y) {
  if (Browser.ListBrowsing) {
    StopSlowFling(Scroll.Vertical);
    OnPenUpList(x, y);
    ClearPresses();
    return;
  }
  if (!InPictures()) {
    StopSlowFling(Scroll.Vertical);
    OnPenUp(x, y);
    ClearPresses();
    return;
  }
  StopSlowFling(Scroll.Horizontal);
  StopSlowFling(Scroll.Vertical);
  if (Browser.Mode == BrowseMode::CropView && DoubleTap(x, y)) {
    // The second tap doesn't reach OnPenUp. The first one did, as it isn't held back to wait for a
    // second.
    LeaveCropView();
    Browser.PenDown = false;
    return;
  }
  Taps.LastTapTick = GetTickCount();
  Taps.LastTapX = x;
  Taps.LastTapY = y;
  // ClearPresses comes after this, so the pressed marks still stand while OnPenUp works.
  OnPenUp(x, y);
  ClearPresses();
}

void OnWheel(WPARAM wParam) {
  const WPARAM turn = wParam & 0xF00;
  if (turn == HTC_NAV_CLOCKWISE) {
    DebugLog(u"Rotate Clockwise");
    // Passed on as a key, so the wheel also closes menus and controls and goes through the same
    // orientation mapping.
    if (InPictures()) OnKeyDown(Program.Window, VK_UP);
  } else if (turn == HTC_NAV_ANTICLOCKWISE) {
    DebugLog(u"Rotate AntiClockwise");
    if (InPictures()) OnKeyDown(Program.Window, VK_DOWN);
  }
}

// ---- system messages

void OnSize() {
  if (Browser.RequestPending) return;
  const BYTE angle = GetScreenAngle(false);
  if (angle == Program.DisplayAngle) return;
  Program.DisplayAngle = angle;
  Program.Display.SetOrientation(angle);
  CalcLayout();
  // A picture lying on its side gets a box with the sides swapped: a layout of 480 by 800 gives
  // 800 by 480. CalcLayout has to run first, as the box is taken from its result.
  const bool sideways = View.Rotation == ROTATION_90 || View.Rotation == ROTATION_270;
  View.BoxWidth = sideways ? Layout.H : Layout.W;
  View.BoxHeight = sideways ? Layout.W : Layout.H;
  if (Browser.Mode == BrowseMode::PictureView) ReStretchScreen(View.Current);
  CalcGridMetrics();
  switch (Browser.Mode) {
    case BrowseMode::FolderList:
      LoadFolderList();
      Scroll.ScrollOffset = 0;
      return;
    case BrowseMode::Grid:
      RefreshThumbnails();
      return;
    case BrowseMode::PictureView:
    case BrowseMode::CropView:
      RefreshThumbnails();
      Scroll.ScrollBarOpacity = 0;
      ClearFling(Scroll.Horizontal);
      ClearFling(Scroll.Vertical);
      if (Grid.PictureCount == 0) {
        LeavePictureView();
      } else if (View.PictureIndex >= Grid.PictureCount) {
        // With 7 pictures left, index 9 becomes 6. An empty list is handled above, since this
        // would give -1.
        View.PictureIndex = Grid.PictureCount - 1;  // pictures removed meanwhile
      }
      return;
    case BrowseMode::FileList:
      SetListScroll(int(Lists.TypedFiles.size()));
      ShowFileList();
      return;
  }
}

void OnSetFocus(HWND window) {
  DebugLog(u"WM_SETFOCUS %d", int(Browser.RequestPending));
  SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
  if (Browser.RequestPending) return;
  Program.Display.Resume();
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  UpdateClock();
  // The grid is started again through TIMER_START and StartBrowsing; the other modes only get
  // their timers back.
  if (Browser.Mode == BrowseMode::Grid) {
    SetTimer(window, TIMER_START, GridFocusStartMs, nullptr);
  } else {
    SetAllTimer();
  }
}

void OnKillFocus(HWND window) {
  DebugLog(u"WM_KILLFOCUS");
  SHFullScreen(window, SHFS_SHOWTASKBAR | SHFS_SHOWSTARTICON);
  Program.Display.Suspend();
  KillAllTimer();
}

// WM_CLOSE and the WM_DESTROY that may follow it end the program's ties once.
void OnClose() {
  if (Program.Exiting) return;
  // Set before the teardown, so that a WM_DESTROY arriving in the middle of it returns at the
  // check above.
  Program.Exiting = true;
  CloseBrowser(0);
  PostQuitMessage(0);
  Program.Display.Shutdown();
}

}  // namespace

// ---- the service's status messages and the requests

void OnWM_Battery(WPARAM wParam, LPARAM lParam) {
  SetBattery(BYTE(wParam & 0xFF), (lParam & 0xFF) != 0);
}

void OnWM_CHANGE_SIGNALSTRENGTH(WPARAM wParam, LPARAM) {
  Status.SignalBars = SignalBarsOf(DWORD(wParam));
}

void OnWM_CHANGE_SN_PHONEOPERATORNAME(WPARAM, LPARAM) { UpdateOperator(); }

void OnWM_CHANGE_SN_PHONERINGER(WPARAM, LPARAM) { UpdateProfile(); }

void OnWM_CHANGE_SN_BLUETOOTH(WPARAM wParam, LPARAM) {
  Status.Icons[SLOT_BLUETOOTH] = (wParam & 1) ? ICON_BLUETOOTH : ICON_NONE;
}

void OnWM_CHANGE_SN_WIFI(WPARAM wParam, LPARAM) {
  Status.Icons[SLOT_WIFI] = (wParam & 2) ? ICON_WIFI : ICON_NONE;
}

void OnWM_CHANGE_CONNECTIONSCOUNT(WPARAM wParam, LPARAM) {
  Status.Icons[SLOT_CONNECTION] = wParam ? ICON_CONNECTION : ICON_NONE;
  // Follows the slot's change because a connection icon lowers the longest name shown whole from
  // 12 characters to 9.
  UpdateOperator();
}

void OnWM_CHANGE_BT_MSHEADPHONE(WPARAM wParam, LPARAM) {
  Status.Icons[SLOT_HEADSET] = (wParam & 0x10) ? ICON_BT_HEADSET : ICON_NONE;
  // Tested last so that it outranks 0x10 when both are set, the same order as in HeadsetIconOf.
  if (wParam & 4) Status.Icons[SLOT_HEADSET] = ICON_BT_HANDSFREE;
}

void OnWM_CHANGE_CELLSYSTEMCONNECTED(WPARAM wParam, LPARAM) {
  // The message carries a kind from 0 to 7, not the bit mask that the registry holds. A larger
  // value would point past the seven frames.
  Status.CellularKind = wParam <= 7 ? BYTE(wParam) : 0;
  UpdateOperator();
}

void OnWM_CHANGE_HEADPHONE(WPARAM wParam, LPARAM) {
  Status.Icons[SLOT_HEADSET] = wParam ? ICON_HEADSET : ICON_NONE;
}

void OnWM_GSensorChanged(WPARAM wParam, LPARAM) { OnGSensor(DWORD(wParam)); }

void OnWM_BrowseRequest(WPARAM wParam, LPARAM) {
  ClearChoiceState();
  TakeRequest(wParam);
  ShowWindow(Program.Window, SW_SHOW);
  CalcGridMetrics();
  Browser.RequestPending = true;
  // A delay of 0 leaves the start to the message loop, after this handler has returned. The shared
  // timer id means it replaces a start that a focus change may have set.
  SetTimer(Program.Window, TIMER_START, 0, nullptr);
}

LRESULT BrowserWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The halves are signed 16-bit values: 0xFFFE is -2, not 65534.
  const int x = int(short(lParam & 0xFFFF)), y = int(short((lParam >> 16) & 0xFFFF));
  switch (message) {
    case WM_DESTROY:
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_SIZE:
      OnSize();
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(window);
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus(window);
      return 0;
    case WM_PAINT:
      // Without this Windows would go on sending WM_PAINT for the same region.
      ValidateRect(window, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
      OnKeyDown(window, UINT(wParam));
      return 0;
    case WM_KEYUP:
      OnKeyUp();
      return 0;
    case WM_TIMER:
      OnTimer(window, wParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(x, y);
      return 0;
    case WM_LBUTTONDOWN:
      OnPenDownMessage(x, y);
      return 0;
    case WM_LBUTTONUP:
      OnPenUpMessage(x, y);
      return 0;
    case WM_HTC_NAVWHEEL:
      OnWheel(wParam);
      return 0;
    case WM_FILECHANGEINFO:
      if (Browser.Mode == BrowseMode::Grid) RefreshThumbnails();
      return 0;
    default:
      if (DispatchBrowserMessage(message, wParam, lParam)) return 0;
      return DefWindowProc(window, message, wParam, lParam);
  }
}
