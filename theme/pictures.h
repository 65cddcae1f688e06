// The default theme: every picture of the gfx folder and of the clock-digit folders, in one table.
#pragma once

#include <cairo.h>

#include <span>
#include <string>

namespace theme {

// One cell of a picture: the context is scaled to base units and clipped to the cell, whose
// top-left corner is (0, 0).
struct Cell {
  int frame;          // 0 .. frames - 1, left to right
  double w, h;        // cell size in base units
  const char* label;  // the character or word a picture shows, or nullptr
};

using DrawCell = void (*)(cairo_t* cr, const Cell& c);

enum class FileKind { Png, Jpeg };

struct Picture {
  const char* path;  // under the theme root, '/'-separated: "gfx/topbar.png", "gfx/clock/0.png"
  int width;         // whole picture at resolution shift 0; shift s makes it width << s
  int height;
  int frames;  // cells side by side, each width / frames wide
  DrawCell draw;
  FileKind kind = FileKind::Png;
  const char* label = nullptr;
};

std::span<const Picture> ThemePictures();

// Draws every picture for one resolution shift (0 or 1) under `root`, creating its folders.
// On failure returns false and names the picture in `error`.
bool GenerateTheme(const std::string& root, int shift, std::string& error);

// Frees the font and drawing caches that cairo and fontconfig keep for the whole process.
// Call it once after the last GenerateTheme, so that leak checkers see a clean exit.
void ReleaseDrawingCaches();

}  // namespace theme
