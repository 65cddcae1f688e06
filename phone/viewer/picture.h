// What a person sees on the panel, as `phone shot` saves it and the viewer shows it: the logical
// picture (in the panel's orientation) as 8-bit RGB rows, black while the panel is off.
#pragma once

#include <string>
#include <vector>

#include "platform/display/panel.h"

namespace picture {

struct Rgb {
  LONG width = 0;
  LONG height = 0;
  bool lit = false;
  std::vector<BYTE> pixels;  // width * height * 3, top row first
};

Rgb Seen(const panel::Mapping& panel);
bool WritePng(const std::string& file, LONG width, LONG height, const std::vector<BYTE>& rgb);

}  // namespace picture
