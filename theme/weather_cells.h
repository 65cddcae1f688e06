// The weather icons of the default theme (gfx\weather), added to the picture table.
#pragma once

#include <vector>

#include "theme/pictures.h"

namespace theme {

void AddWeatherPictures(std::vector<Picture>& pictures);

}  // namespace theme
