/*
 * Shows one picture at a time from a ring of three surfaces for the previous, current and next
 * picture. A move slides to a neighbour that is already decoded, changes the three slot numbers
 * and decodes one new neighbour. Turns rotate the current slot in place and change View.Rotation
 * and the fitting box, which later loads use. TurnedSinceLoad records that the neighbours still
 * have the old shape, so the next move decodes its target again. The grid picture is shared with
 * the thumbnail worker, so slides from or to it hold Worker.GridLock.
 */
#include "browser/picture_view.h"

#include <algorithm>
#include <mutex>

#include "browser/bars.h"
#include "browser/browsing.h"
#include "browser/crop_view.h"
#include "browser/grid.h"
#include "browser/popups.h"
#include "browser/program.h"
#include "browser/scrolling.h"
#include "browser/skin.h"
#include "browser/slides.h"
#include "browser/thumbnail_worker.h"
#include "browser/status_bar.h"
#include "common/log.h"
#include "graphics/blit.h"
#include "platform/platform.h"

PictureViewState View;

namespace {

constexpr int kRingFitMode = 3;
constexpr DWORD kSlideFrameMs = 15;
constexpr DWORD kBounceFrameMs = 15;
constexpr DWORD kTurnFrameMs = 10;
constexpr int kBounceFrames = 8;

Surface& CurrentSlot() { return View.Ring[View.Current]; }

LPCWSTR PathAt(int index) { return Grid.PictureList[size_t(index)].path.c_str(); }

void FillBlack(Surface& slot) { slot.Fill(Program.Display, Layout.W, Layout.H, 0, false, 0); }

// A neighbour slot: the picture at `index`, black outside the list.
void LoadNeighbour(int slot, int index) {
  if (index < 0 || index >= Grid.PictureCount) {
    FillBlack(View.Ring[slot]);
    return;
  }
  if (!LoadRingSlot(slot, View.Rotation, PathAt(index)))
    Surface::Crop(View.Ring[slot], Grid.Corrupt, 0, 0, 0, 0, 0);
}

void RenderTitle() {
  if (!RenderLabel(View.Title, CurrentPicturePath(), 12 << Layout.Shift, 400, WhiteText, false))
    View.Title.Release(false);
}

void ClearPenState() {
  Browser.PenDown = false;
  ClearFling(Scroll.Horizontal);
  ClearFling(Scroll.Vertical);
}

// A tap made during a slide must not act: one pending pen message is dropped.
void DropOnePenMessage() {
  MSG msg;
  // GetMessage would wait on an empty queue, so it is called only after PeekMessage has found a
  // message.
  if (PeekMessage(&msg, Program.Window, WM_MOUSEMOVE, 0x20D, PM_NOREMOVE))
    GetMessage(&msg, Program.Window, WM_MOUSEMOVE, 0x20D);
}

void DrawTurnFrame() {
  Screen& screen = Program.Display;
  Surface& turn = View.TurnBuffer;
  screen.Clear(0);
  turn.DrawPart(screen, (Layout.W - turn.width) / 2, (Layout.H - turn.height) / 2, 0, 0, 0, 0,
                SRCCOPY, 32);
  DrawTopBar(Bars.StatusBarShown);
  DrawBottomBar();
  screen.Present();
  Sleep(kTurnFrameMs);
}

// Shows two slanted frames, then rotates the slot itself by the full quarter. The box sides are
// swapped so that later loads fit the turned shape. The callers update View.Rotation afterwards,
// and both must change together for LoadRingSlot to give the right result.
void AnimateTurn(int slot, int firstDegrees, int secondDegrees, int code) {
  Surface& picture = View.Ring[slot];
  for (int degrees : {firstDegrees, secondDegrees}) {
    if (Surface::RotateAngle(View.TurnBuffer, picture, degrees, 0)) DrawTurnFrame();
  }
  picture.RotateInPlace(code);
  std::swap(View.BoxWidth, View.BoxHeight);
  View.PictureReady = false;
  View.TurnedSinceLoad = true;
}

bool Fits(const Surface& p) { return p.width < Layout.W && p.height < Layout.H; }

// The picture decoded anew for its new shape when it began or stopped fitting the screen.
void ReloadAfterTurn(int w0, int h0) {
  const Surface& p = CurrentSlot();
  // On a 240 x 320 screen, a picture turned from 240 x 180 to 180 x 240 now has room to grow, and
  // one turned from 200 x 300 to 300 x 200 is too wide; both are decoded again. One turned from
  // 100 x 80 to 80 x 100 is kept.
  const bool didNotFit = w0 >= Layout.W || h0 >= Layout.H;
  const bool larger = p.width > Layout.W || p.height > Layout.H;
  if ((didNotFit && Fits(p)) || larger)
    ReloadCurrentPicture(View.Current, View.Rotation, CurrentPicturePath());
}

void Turn(int x, bool mirrored) {
  // The size is taken before the turn, because the rotation replaces it.
  const int w0 = CurrentSlot().width, h0 = CurrentSlot().height;
  const bool right = x > Layout.Thirds[1], left = x < Layout.Thirds[0];
  if (right || left) {
    // The right third turns clockwise and the left third anticlockwise; `mirrored` swaps the two.
    // The middle third turns nothing.
    if (right != mirrored) {
      RotatePictureCW(View.Current);
    } else {
      RotatePictureCCW(View.Current);
    }
    ReloadAfterTurn(w0, h0);
  }
  ClearPenState();
}

// What the G-sensor's change from `last` to `now` turns: 1 TurnByPosition, 2 the mirrored turn.
int GSensorTurn(int last, int now) {
  struct Row {
    int last, now, turn;
  };
  // Pairs not listed, such as 0 to 1, 2 to 3 or an unchanged value, give 0 and turn nothing.
  constexpr Row kTable[] = {{0, 2, 2}, {0, 3, 1}, {1, 2, 1}, {1, 3, 2},
                            {2, 0, 1}, {2, 1, 2}, {3, 0, 2}, {3, 1, 1}};
  for (const Row& row : kTable)
    if (row.last == last && row.now == now) return row.turn;
  return 0;
}

}  // namespace

BYTE TurnClockwise(BYTE rotation) {
  switch (rotation) {
    case ROTATION_0:
      return ROTATION_90;
    case ROTATION_90:
      return ROTATION_180;
    case ROTATION_180:
      return ROTATION_270;
    default:
      return ROTATION_0;
  }
}

BYTE TurnAnticlockwise(BYTE rotation) {
  switch (rotation) {
    case ROTATION_0:
      return ROTATION_270;
    case ROTATION_270:
      return ROTATION_180;
    case ROTATION_180:
      return ROTATION_90;
    default:
      return ROTATION_0;
  }
}

// The pointer leads into PictureList and is valid only until that list changes. An index outside
// the list gives an empty string.
LPCWSTR CurrentPicturePath() {
  if (View.PictureIndex < 0 || View.PictureIndex >= Grid.PictureCount) return u"";
  return PathAt(View.PictureIndex);
}

bool LoadRingSlot(int slot, BYTE rotation, LPCWSTR path) {
  Surface& picture = View.Ring[slot];
  // The picture is fitted before it is rotated, so the box is in the picture's unturned terms: for
  // one quarter turn on a 240 x 320 screen a box of 320 x 240 ends up filling it.
  if (!picture.Load(Program.Display, path, kRingFitMode, View.BoxWidth, View.BoxHeight, true))
    return false;
  if (rotation != ROTATION_0) picture.RotateInPlace(rotation);
  return true;
}

void ReloadCurrentPicture(int slot, BYTE rotation, LPCWSTR path) {
  KillTimer(Program.Window, TIMER_ANIMATION);
  // Shows the picture as it was turned while the new decode runs; the second Redraw shows the
  // result.
  Redraw();
  if (!LoadRingSlot(slot, rotation, path))
    Surface::Crop(View.Ring[slot], Grid.Corrupt, 0, 0, 0, 0, 0);
  Redraw();
  SetTimer(Program.Window, TIMER_ANIMATION, AnimationMs, nullptr);
}

void ReStretchScreen(int slot) {
  DebugLog(u"ReStretch Screen %d(%d x %d)", slot, View.BoxWidth, View.BoxHeight);
  LoadRingSlot(View.Current, View.Rotation, CurrentPicturePath());
  // The neighbours were fitted to the earlier box, so the next move must decode its target again.
  View.TurnedSinceLoad = true;
}

void OpenPictureAt(int index) {
  View.PictureIndex = index;
  View.Previous = 0;
  View.Current = 1;
  View.Next = 2;
  LoadNeighbour(View.Previous, index - 1);
  LoadNeighbour(View.Current, index);
  LoadNeighbour(View.Next, index + 1);
  RenderTitle();
  View.TurnedSinceLoad = false;
  ClearPenState();
  ShowPictureControls();
  Grid.CellPressed = false;
  Surface& current = CurrentSlot();
  {
    std::lock_guard<std::mutex> drawing(Worker.GridLock);  // the pass may still paint
    // The grid picture's content starts half a screen down, hence the H / 2: at scroll offset 0 on
    // a 320-high screen the grid is placed at -160.
    SlideSurfaces(Grid.GridPicture, current, 0, Scroll.ScrollOffset - Layout.H / 2, 0, 0,
                  SLIDE_FROM_RIGHT, false, kSlideFrameMs, false);
  }
  Browser.Mode = BrowseMode::PictureView;
  View.PictureReady = true;
}

void ShowNextPicture(bool fast, bool keepFlags) {
  if (View.PictureIndex >= Grid.PictureCount - 1) {
    BouncePicture(View.Current, SLIDE_FROM_RIGHT);
    return;
  }
  if (!keepFlags) View.PictureReady = false;
  SlideSurfaces(CurrentSlot(), View.Ring[View.Next], 0, 0, 0, 0, SLIDE_FROM_RIGHT, false,
                kSlideFrameMs, fast);
  // The slots change roles and no picture is copied: previous, current and next go from 0, 1, 2 to
  // 1, 2, 0. Slot 0 held the picture now two places back, so it is free for the new neighbour.
  View.Previous = View.Current;
  View.Current = View.Next;
  View.Next = (View.Next + 1) % 3;
  ++View.PictureIndex;
  RenderTitle();
  if (View.PictureIndex + 1 < Grid.PictureCount) {
    LoadNeighbour(View.Next, View.PictureIndex + 1);
    DropOnePenMessage();
  } else {
    View.Ring[View.Next].Release(false);
  }
  if (View.TurnedSinceLoad) {
    // The slot just reached was decoded before the turn. The picture left behind was turned itself
    // and the new neighbour was loaded after the turn, so this one load makes all three agree and
    // the flag can be cleared.
    LoadRingSlot(View.Current, View.Rotation, CurrentPicturePath());
    View.TurnedSinceLoad = false;
  }
  ClearPenState();
  View.PictureReady = true;
}

void ShowPrevPicture(bool fast, bool keepFlags) {
  if (View.PictureIndex <= 0) {
    BouncePicture(View.Current, SLIDE_FROM_LEFT);
    return;
  }
  if (!keepFlags) View.PictureReady = false;
  SlideSurfaces(View.Ring[View.Previous], CurrentSlot(), 0, 0, 0, 0, SLIDE_FROM_LEFT, false,
                kSlideFrameMs, fast);
  View.Next = View.Current;
  View.Current = View.Previous;
  // Adding 2 steps back by one in the ring of three without going negative: 0, 1, 2 becomes 2, 0,
  // 1.
  View.Previous = (View.Previous + 2) % 3;
  --View.PictureIndex;
  RenderTitle();
  if (View.PictureIndex > 0) {
    LoadNeighbour(View.Previous, View.PictureIndex - 1);
    DropOnePenMessage();
  } else {
    View.Ring[View.Previous].Release(false);
  }
  if (View.TurnedSinceLoad) {
    LoadRingSlot(View.Current, View.Rotation, CurrentPicturePath());
    View.TurnedSinceLoad = false;
  }
  ClearPenState();
  View.PictureReady = true;
}

void BouncePicture(int slot, int direction) {
  KillTimer(Program.Window, TIMER_ANIMATION);
  Screen& screen = Program.Display;
  Surface& picture = View.Ring[slot];
  int step = Layout.W / 10;
  if (direction == SLIDE_FROM_RIGHT) step = -step;  // at the last picture it moves left first
  int offset = 0;
  for (int frame = 0; frame < kBounceFrames; ++frame) {
    Sleep(kBounceFrameMs);
    offset += step;
    screen.Clear(0);
    // The offset is taken from the centred position, so a narrow picture does not jump.
    picture.DrawPart(screen, (Layout.W - picture.width) / 2 + offset,
                     (Layout.H - picture.height) / 2, 0, 0, 0, 0, SRCCOPY, 32);
    DrawTopBar(Bars.StatusBarShown);
    DrawBottomBar();
    screen.Present();
    // Turns back after four steps. On a 240-wide screen at the last picture the offsets are -24,
    // -48, -72, -96, -72, -48, -24, 0, so kBounceFrames must be twice the four steps for the
    // picture to end in its place.
    if (offset == 4 * step) step = -step;
  }
  SetTimer(Program.Window, TIMER_ANIMATION, AnimationMs, nullptr);
}

void RotatePictureCW(int slot) {
  AnimateTurn(slot, 30, 60, ROTATION_90);
  View.Rotation = TurnClockwise(View.Rotation);
}

void RotatePictureCCW(int slot) {
  // 330 and 300 degrees are 30 and 60 the other way round, matching the final rotation by 270.
  AnimateTurn(slot, 330, 300, ROTATION_270);
  View.Rotation = TurnAnticlockwise(View.Rotation);
}

void TurnByPosition(int x) { Turn(x, false); }

void TurnByPositionMirrored(int x) { Turn(x, true); }

void OnGSensor(DWORD value) {
  DebugLog(u"GSensor %0x %d", unsigned(value), int(Browser.Mode));
  // Readings with a menu open are dropped and LastOrientation stays, so the first reading
  // afterwards is compared with the one from before the menu.
  if (Popups.MenuOpen) return;
  if (value == 0) {
    View.LastOrientation = -1;
    return;
  }
  const int now = int(value & 0xF);
  // After a value of 0 there is no earlier orientation, so the next reading just sets the starting
  // point.
  const int turn = View.LastOrientation < 0 ? 0 : GSensorTurn(View.LastOrientation, now);
  // 0 lies in the left third, so TurnByPosition turns anticlockwise and the mirrored form
  // clockwise. A change from 0 to 3 thus turns anticlockwise, in the crop view too.
  View.PenX = 0;
  if (turn != 0 && Browser.Mode == BrowseMode::PictureView) {
    if (turn == 1) {
      TurnByPosition(View.PenX);
    } else {
      TurnByPositionMirrored(View.PenX);
    }
  } else if (turn != 0 && Browser.Mode == BrowseMode::CropView) {
    if (turn == 1) {
      TurnCropViewCCW();
    } else {
      TurnCropViewCW();
    }
  }
  // Values above 3 are not orientations of the table, so the last good one is kept.
  if (now <= 3) View.LastOrientation = now;
}

void LeavePictureView() {
  // A thumbnail pass that has not finished is started again for the grid being returned to.
  if (!Worker.PassComplete && Grid.PictureCount > 0) StartPass();
  ClearPenState();
  Browser.Mode = BrowseMode::Grid;
  std::lock_guard<std::mutex> drawing(
      Worker.GridLock);  // the pass restarted above paints meanwhile
  SlideSurfaces(Grid.GridPicture, CurrentSlot(), 0, Scroll.ScrollOffset - Layout.H / 2, 0, 0,
                SLIDE_FROM_LEFT, false, kSlideFrameMs, false);
}

void DrawCurrentPicture() {
  Surface& picture = CurrentSlot();
  picture.DrawPart(Program.Display, (Layout.W - picture.width) / 2, (Layout.H - picture.height) / 2,
                   0, 0, 0, 0, SRCCOPY, 32);
}

void AfterDeletion(int deletedIndex) {
  if (deletedIndex > 0) {
    // The move comes before the erase because ShowPrevPicture works with positions in the full
    // list. Deleting B from A, B, C slides to A, and after the erase position 1 is C, which the
    // next slot then loads. `deletedIndex` has to be the picture on show.
    ShowPrevPicture(true, false);
    Grid.PictureList.erase(Grid.PictureList.begin() + deletedIndex);
    Grid.PictureCount = int(Grid.PictureList.size());
    // The slot after the current one held the deleted picture: it takes the one that followed.
    LoadNeighbour(View.Next, View.PictureIndex + 1);
    return;
  }
  ShowNextPicture(true, false);
  Grid.PictureList.erase(Grid.PictureList.begin());
  Grid.PictureCount = int(Grid.PictureList.size());
  // The slide raised the index to 1, but without the first entry that picture is now at 0. The
  // previous slot still holds the deleted picture; it is not shown, since ShowPrevPicture only
  // bounces at index 0.
  View.PictureIndex = 0;
}
