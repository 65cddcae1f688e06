// The clock block and the date line.
#pragma once

#include "platform/platform.h"

// Renders the time and date pictures for the current minute; sets the clock's and date's sizes.
void PrepareClock();
void DrawClockBlock(int y, BYTE opacity);
void DrawDateLine(int x, int y, BYTE opacity);

// ---- Used by the window procedure, the timers and the other screens.
void UpdateTime(bool noServicePost);
void UpdateTime2();
void UpdateDateOnly();
void UpdateNextAlarm();
// Reloads the clock digits into the label slots that other screens borrow.
void ReloadClock();
