// The power-off slider.
#pragma once

#include "platform/platform.h"

void ConfirmShutDown();
// The cancel button near the screen's bottom.
bool ShutDownPenDown(int x, int y);
void ShutDownPenUp();
void DrawShutDown(BYTE opacity);

// ---- Opening and closing (until it is built the slider is a screen state that saves the state
// it covers and restores it on close).
void LoadShutDown();
void ShutDown2Normal(BYTE noAnimation);
