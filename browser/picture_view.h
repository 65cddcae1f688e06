// The picture view: a ring of three decoded pictures (previous, current, next), the slides between
// neighbours and the bounce at the ends, quarter turns with their animation, turns by a swipe or
// by the G-sensor, and the way back to the grid.
#pragma once

#include "graphics/surface.h"
#include "platform/base/types.h"

struct PictureViewState {
  Surface Ring[3];
  int Previous = 0, Current = 1, Next = 2;  // slots, turning together modulo 3
  int PictureIndex = 0;                     // the current picture in the picture list
  int BoxWidth = 0, BoxHeight = 0;          // pictures are loaded to fit this box
  BYTE Rotation = 0;                        // rotation code 0, 1, 2 or 4
  Surface TurnBuffer;
  Surface Title;  // the current picture's path
  bool TurnedSinceLoad = false;
  bool PictureReady = false;  // the current picture is settled (not mid-move)
  int LastOrientation = -1;   // the G-sensor's last orientation, -1 none
  int PenX = 0;               // where the pen went down (turn gestures)
};

extern PictureViewState View;

BYTE TurnClockwise(BYTE rotation);
BYTE TurnAnticlockwise(BYTE rotation);

// The grid's tap: the picture view opened on picture `index`.
void OpenPictureAt(int index);
bool LoadRingSlot(int slot, BYTE rotation, LPCWSTR path);
void ReloadCurrentPicture(int slot, BYTE rotation, LPCWSTR path);
void ReStretchScreen(int slot);
void ShowPrevPicture(bool fast, bool keepFlags);
void ShowNextPicture(bool fast, bool keepFlags);
void BouncePicture(int slot, int direction);
void RotatePictureCW(int slot);
void RotatePictureCCW(int slot);
void TurnByPosition(int x);
void TurnByPositionMirrored(int x);
void OnGSensor(DWORD value);
void LeavePictureView();
// The current picture, centred, for the redraw.
void DrawCurrentPicture();
// The current picture's path.
LPCWSTR CurrentPicturePath();
// The ring after the current picture was deleted and removed from the list (deletion).
void AfterDeletion(int deletedIndex);
