// Pictures of the browser alone. The grid's header and "no picture here." are dark grey with a
// light shadow, so the grid lies on a light background: one flat colour, since a gentle gradient
// breaks into visible bands in 16-bit pixels.
#include "theme/cells.h"
#include "theme/icons.h"
#include "theme/paint.h"

namespace theme {

void DrawGridBackground(cairo_t* cr, const Cell& c) {
  cairo_rectangle(cr, 0, 0, c.w, c.h);
  SetColour(cr, {0.89, 0.90, 0.93});
  cairo_fill(cr);
}

// The folder list's sub-folder arrow, on the list's white rows.
void DrawSubFolderArrow(cairo_t* cr, const Cell& c) {
  cairo_arc(cr, c.w / 2, c.h / 2, c.w / 2 - 1.5, 0, 2 * kPi);
  SetColour(cr, kAccent, 0.14);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.2);
  SetColour(cr, kAccent, 0.7);
  cairo_stroke(cr);
  SetColour(cr, kAccent);
  ChevronIcon(cr, c.w / 2 + 1, c.h / 2, c.h * 0.45, 1);
}

}  // namespace theme
