// The hour and minute wheels of the time picker (State_Timer), opened by the reminder times and
// the sleep timer: their pictures, drawing and settling.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

struct WheelGfx {
  Surface background;  // stbg with the title
  Surface window;      // srroll stretched to the space
  Surface cover;
  Surface button;  // "buttonG" or "buttonLG"
  Surface buttonText;
  Surface digits[10];
  Surface units[4];  // hour, hours, min, mins
  int windowX, windowY, windowHeight;
  int buttonX, buttonY;
  int columnWidth;
  bool withUnits;
  bool loaded;
};

extern WheelGfx Wheels;

bool LoadRollerGfx(LPCWSTR title, COLORREF colour, LPCWSTR buttonImage, bool withUnits);
void UnloadRollerGfx();
void DrawWheels(int x);
// Every 60 ms: a wheel not held moves towards its nearest value (the one under `heldX` stays).
void SettleWheels(int heldX, bool holding);
bool HitWheelButton(int x, int y);
bool InWheelWindow(int y);
// The picker's button released inside itself (sleep timer or reminder time).
void ApplyWheels();
void CloseWheels();
// Opens the picker for the reminder start or end, or arms or cancels the sleep timer.
void OpenTimeRow(int kind);
