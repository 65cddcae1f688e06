// theme_generator OUTPUT: draws the default theme for both resolutions into OUTPUT/shift0 and
// OUTPUT/shift1, each holding the gfx folder as it is installed beside the programs.
#include <cstdio>
#include <string>

#include "theme/pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: theme_generator OUTPUT\n");
    return 2;
  }
  for (int shift = 0; shift <= 1; ++shift) {
    std::string error;
    if (!theme::GenerateTheme(std::string(argv[1]) + "/shift" + std::to_string(shift), shift,
                              error)) {
      std::fprintf(stderr, "theme_generator: %s\n", error.c_str());
      return 1;
    }
  }
  theme::ReleaseDrawingCaches();
  return 0;
}
