// The resolution shift: every layout length is a base value shifted left by it, so one set of base
// values serves the 96-dpi and the 192-dpi screens.
#pragma once

#include "platform/base/types.h"

// 1 for a screen of 192 or more pixels per logical inch, else 0.
BYTE ShiftForDpi(int dpi);
// The shift of the screen's device context; 0 when there is none.
BYTE InitResolutionShift();

// Computed once at static initialisation. Being an inline variable it is initialised before every
// global defined after this header in any file that includes it, so layout globals may use it.
inline const BYTE ResolutionShift = InitResolutionShift();
