// The analogue clock folder of the default theme, beside the digit folders of the picture table.
#pragma once

#include <span>

#include "theme/pictures.h"

namespace theme {

std::span<const Picture> AnalogueClockPictures();

}  // namespace theme
