// The colour that the Screen's fills use. Owned by the caller; the Screen only points to it.
#pragma once

#include "platform/base/types.h"

constexpr DWORD OBJ_PEN = 10000;
constexpr DWORD OBJ_BRUSH = 10001;

class Brush {
 public:
  Brush() = default;
  ~Brush() = default;

  BOOL Create(WORD newColour) {
    kind = OBJ_BRUSH;
    colour = newColour;
    return 1;
  }

  DWORD kind = OBJ_BRUSH;
  WORD colour = 0;  // a native pixel (Screen::MakeColor)
};
