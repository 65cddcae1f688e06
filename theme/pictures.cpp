/*
 * Turns a table of picture descriptions into PNG and JPEG files under a root folder. The built-in
 * table is joined on first use with the analogue-clock and weather entries into one list that
 * lasts for the process. GenerateTheme walks that list in order: for each entry it makes the
 * folder, has Render draw the cells side by side on a fresh image surface, and passes the surface
 * to Write, which picks the encoder by file kind. The first failure stops the run.
 * ReleaseDrawingCaches belongs after the last such run, when no cairo object is alive.
 */
#include "theme/pictures.h"

#include <fontconfig/fontconfig.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "theme/analogue_clock.h"
#include "theme/cells.h"
#include "theme/weather_cells.h"

namespace theme {

namespace {

using enum FileKind;

// Base sizes are for the 240-wide layout; the layout lengths they must agree with:
// - system.png and stsystem.png: the status strips, (17 + 206) wide, 16 high (the status bar);
// - arrows.png: two knobs of 48 x 40 (the knob travels 152 from W/2 - 100 on a 202-wide track);
// - notice.png: nine icons of 28 (the first icon's left edge is W - 30; the badge sits at +10,
// +17);
// - pwkey.png: 80 x 42, three keys fill the width and the dial pad's raised grid clears its panel;
// - stbox.png: 33 high, one more than the settings row height;
// - vcbar.png: four segments of 12, the bar 15 segments high.
constexpr Picture kPictures[] = {
    // The 44 pictures that the lock screen checks at start, in its order.
    {"gfx/topbar.png", 240, 160, 1, DrawCurtain},
    {"gfx/system.png", 223, 16, 1, DrawStatusStrip},
    {"gfx/arrows.png", 96, 40, 2, DrawKnob},
    {"gfx/vcbutton.png", 128, 40, 2, DrawToggleButton},
    {"gfx/vcbar.png", 36, 48, 1, DrawVolumeBar},
    {"gfx/buttonB.png", 192, 40, 2, DrawGreyButton},
    {"gfx/buttonR.png", 192, 40, 2, DrawRedButton},
    {"gfx/buttonL.png", 416, 40, 2, DrawGreenButton},
    {"gfx/buttons.png", 384, 40, 4, DrawCallButtons},
    {"gfx/s2earrows.png", 96, 40, 2, DrawCallKnob},
    {"gfx/ecasterik.png", 20, 20, 1, DrawStarLabel},
    {"gfx/stbg.png", 240, 320, 1, DrawSettingsBackground},
    {"gfx/starrow.png", 10, 16, 1, DrawRowArrow},
    {"gfx/sttopbar.png", 240, 40, 1, DrawButtonBar},
    {"gfx/stonoff.png", 112, 26, 2, DrawSwitch},
    {"gfx/stlrL.png", 192, 28, 2, DrawArrowControl},
    {"gfx/stlrs.png", 48, 28, 2, DrawPressedArrows},
    {"gfx/stbutton.png", 180, 30, 3, DrawBarButton},
    {"gfx/stsystem.png", 223, 16, 1, DrawSettingsStatusStrip},
    {"gfx/stbox.png", 40, 33, 1, DrawBoxMiddle},
    {"gfx/stfirstbox.png", 40, 33, 1, DrawBoxFirst},
    {"gfx/stlastbox.png", 40, 33, 1, DrawBoxLast},
    {"gfx/sback.png", 40, 32, 1, DrawBackButton},
    {"gfx/exit.png", 40, 32, 1, DrawExitButton},
    {"gfx/ppressed.png", 56, 56, 1, DrawPressedGlow},
    {"gfx/ptbox.png", 224, 120, 1, DrawPromptBox},
    {"gfx/ptbutton.png", 192, 30, 2, DrawPromptButton},
    {"gfx/pwbox.png", 40, 40, 1, DrawEntryBox},
    {"gfx/pwkey.png", 80, 42, 1, DrawKey},
    {"gfx/pwasterik.png", 14, 14, 1, DrawEntryDot},
    {"gfx/pwback.png", 28, 20, 1, DrawEraseLabel},
    {"gfx/buttonG.png", 256, 36, 2, DrawLightButton},
    {"gfx/buttonLG.png", 400, 36, 2, DrawLightButton},
    {"gfx/tbaron.png", 180, 12, 1, DrawProgressOn},
    {"gfx/tbaroff.png", 180, 12, 1, DrawProgressOff},
    {"gfx/srroll.png", 200, 180, 1, DrawWheelWindow},
    {"gfx/srcover.png", 200, 44, 1, DrawWheelCover},
    {"gfx/subbutton.png", 24, 24, 1, DrawSubFolderArrow},
    {"gfx/stbuttonL.png", 440, 28, 2, DrawMenuItem},
    {"gfx/iconfolder.png", 24, 20, 1, DrawFolder},
    {"gfx/zoominout.png", 80, 32, 2, DrawZoomButtons},
    {"gfx/sarrows.png", 80, 32, 2, DrawPictureArrows},
    {"gfx/smenu.png", 40, 32, 1, DrawMenuButton},
    {"gfx/pbutton.png", 60, 26, 1, DrawDoneButton},

    // Lock screen: frame, slider and notifications.
    {"gfx/ftopbar.png", 232, 120, 1, DrawFullCurtain},
    {"gfx/notice.png", 252, 28, 9, DrawNoticeIcon},
    {"gfx/RedCircle.png", 40, 16, 2, DrawBadge},
    {"gfx/triangle.png", 12, 8, 1, DrawMoreMarker},
    {"gfx/sliden.png", 202, 44, 1, DrawTrack},
    {"gfx/arrows2.png", 96, 40, 2, DrawTwoWayKnob},
    {"gfx/conicon.png", 126, 14, 7, DrawConnectionIcon},
    {"gfx/diverted.png", 14, 16, 1, DrawForwarding},
    {"gfx/smusic.png", 12, 16, 1, DrawMusicRunning},
    {"gfx/flight.png", 16, 16, 1, DrawFlight},
    {"gfx/recursive.png", 11, 11, 1, DrawRepeatMark},
    {"gfx/wallpaper.jpg", 240, 400, 1, DrawWallpaper, Jpeg},
    {"gfx/wallpaperL.jpg", 400, 240, 1, DrawWallpaper, Jpeg},

    // Lock screen: PIN keypad, call screens, volume control, power-off slider.
    {"gfx/highlight.png", 16, 40, 1, DrawHighlight},
    {"gfx/s2earrows2.png", 96, 40, 2, DrawCallKnobCentred},
    {"gfx/unknown.png", 96, 96, 1, DrawUnknownCaller},
    {"gfx/nopic.png", 96, 96, 1, DrawCallerPicture},
    {"gfx/funknown.png", 120, 120, 1, DrawUnknownCaller},
    {"gfx/fnopic.png", 120, 120, 1, DrawCallerPicture},
    {"gfx/vcibar.png", 36, 48, 1, DrawInCallVolumeBar},
    {"gfx/vcbg.png", 240, 320, 1, DrawDarkBackground},
    {"gfx/arrowR.png", 48, 40, 1, DrawPowerKnob},

    // Lock screen: music panel and the large battery (five-piece form).
    {"gfx/pplay.png", 36, 36, 1, DrawPlay},
    {"gfx/ppause.png", 36, 36, 1, DrawPause},
    {"gfx/pforward.png", 36, 36, 1, DrawForward},
    {"gfx/pbackward.png", 36, 36, 1, DrawBackward},
    {"gfx/pbarbutton.png", 16, 16, 1, DrawBarKnob},
    {"gfx/pbaron.png", 160, 6, 1, DrawBarOn},
    {"gfx/pbaroff.png", 160, 6, 1, DrawBarOff},
    {"gfx/battery1.png", 16, 72, 1, DrawBatteryLeft},
    {"gfx/battery2.png", 128, 72, 1, DrawBatteryMiddle},
    {"gfx/battery3.png", 24, 72, 1, DrawBatteryRight},
    {"gfx/batteryg.png", 256, 72, 2, DrawBatteryFill},
    {"gfx/batteryc.png", 40, 72, 1, DrawBatteryCharging},

    // Settings program.
    {"gfx/stconicon.png", 126, 14, 7, DrawSettingsConnectionIcon},
    {"gfx/stcharge.png", 24, 8, 2, DrawChargeMark},
    {"gfx/stflight.png", 14, 14, 1, DrawSettingsFlight},
    {"gfx/highlightR.png", 16, 28, 1, DrawHighlight},
    {"gfx/addbutton.png", 40, 40, 1, DrawAddButton},
    {"gfx/delete.png", 20, 20, 1, DrawDeleteMark},

    // Browser.
    {"gfx/add.png", 20, 20, 1, DrawAddMark},
    {"gfx/pbg.png", 240, 320, 1, DrawGridBackground},
    {"gfx/null.png", 240, 320, 1, DrawNoPicture},

    // First clock ("clock\"): plain digit pictures. On the device names ignore case, so one
    // picture serves each letter pair: B.png is also the blank test's b.png, A.png and P.png
    // the AM/PM pictures a.png and p.png, M.png the m.
    {"gfx/clock/0.png", 40, 60, 1, DrawClockLight, Png, "0"},
    {"gfx/clock/1.png", 40, 60, 1, DrawClockLight, Png, "1"},
    {"gfx/clock/2.png", 40, 60, 1, DrawClockLight, Png, "2"},
    {"gfx/clock/3.png", 40, 60, 1, DrawClockLight, Png, "3"},
    {"gfx/clock/4.png", 40, 60, 1, DrawClockLight, Png, "4"},
    {"gfx/clock/5.png", 40, 60, 1, DrawClockLight, Png, "5"},
    {"gfx/clock/6.png", 40, 60, 1, DrawClockLight, Png, "6"},
    {"gfx/clock/7.png", 40, 60, 1, DrawClockLight, Png, "7"},
    {"gfx/clock/8.png", 40, 60, 1, DrawClockLight, Png, "8"},
    {"gfx/clock/9.png", 40, 60, 1, DrawClockLight, Png, "9"},
    {"gfx/clock/C.png", 16, 60, 1, DrawClockLight, Png, ":"},
    {"gfx/clock/B.png", 40, 60, 1, DrawBlank},
    {"gfx/clock/S.png", 14, 60, 1, DrawBlank},
    {"gfx/clock/A.png", 28, 60, 1, DrawClockLight, Png, "A"},
    {"gfx/clock/M.png", 28, 60, 1, DrawClockLight, Png, "M"},
    {"gfx/clock/P.png", 28, 60, 1, DrawClockLight, Png, "P"},

    // Second clock ("clockH\", the settings program's default second folder): bold digits.
    {"gfx/clockH/0.png", 44, 60, 1, DrawClockBold, Png, "0"},
    {"gfx/clockH/1.png", 44, 60, 1, DrawClockBold, Png, "1"},
    {"gfx/clockH/2.png", 44, 60, 1, DrawClockBold, Png, "2"},
    {"gfx/clockH/3.png", 44, 60, 1, DrawClockBold, Png, "3"},
    {"gfx/clockH/4.png", 44, 60, 1, DrawClockBold, Png, "4"},
    {"gfx/clockH/5.png", 44, 60, 1, DrawClockBold, Png, "5"},
    {"gfx/clockH/6.png", 44, 60, 1, DrawClockBold, Png, "6"},
    {"gfx/clockH/7.png", 44, 60, 1, DrawClockBold, Png, "7"},
    {"gfx/clockH/8.png", 44, 60, 1, DrawClockBold, Png, "8"},
    {"gfx/clockH/9.png", 44, 60, 1, DrawClockBold, Png, "9"},
    {"gfx/clockH/C.png", 18, 60, 1, DrawClockBold, Png, ":"},
    {"gfx/clockH/B.png", 44, 60, 1, DrawBlank},
    {"gfx/clockH/S.png", 14, 60, 1, DrawBlank},
    {"gfx/clockH/A.png", 30, 60, 1, DrawClockBold, Png, "A"},
    {"gfx/clockH/M.png", 30, 60, 1, DrawClockBold, Png, "M"},
    {"gfx/clockH/P.png", 30, 60, 1, DrawClockBold, Png, "P"},
};

// Lets unique_ptr drop cairo's reference on each way out. unique_ptr skips the deleter when it
// holds null, so a failed Render needs no special care.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Draws one table entry at the given shift and returns its surface, or null if cairo reported an
// error. For gfx/arrows.png (96 x 40, 2 frames) at shift 1 the surface is 192 x 80 pixels, while
// the cells stay 48 x 40 in base units and the second one starts at x 48, which is pixel 96.
SurfacePtr Render(const Picture& p, int shift) {
  // JPEG has no alpha, so those pictures get an opaque format, where pixels left undrawn come out
  // black. In ARGB32 they stay transparent.
  SurfacePtr surface(
      cairo_image_surface_create(p.kind == Jpeg ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                 p.width << shift, p.height << shift));
  cairo_t* cr = cairo_create(surface.get());
  // Scaling comes before the per-cell translation, so cell offsets and drawing lengths are both in
  // base units.
  cairo_scale(cr, 1 << shift, 1 << shift);
  // The cast keeps the division out of integers; a width that frames does not divide would
  // otherwise lose its remainder and shift the later cells.
  double cellWidth = static_cast<double>(p.width) / p.frames;
  for (int frame = 0; frame < p.frames; ++frame) {
    // Save and restore undo the clip, the offset and whatever the cell changed, such as the
    // even-odd fill rule that DrawBatteryLeft leaves set. The current path is not part of the
    // saved state, so a drawing function must use up its path, or the rest would join the next
    // cell's clip rectangle.
    cairo_save(cr);
    cairo_translate(cr, frame * cellWidth, 0);
    cairo_rectangle(cr, 0, 0, cellWidth, p.height);
    // Keeps shadows and oversized shapes out of the neighbouring cell. DrawPressedArrows relies on
    // this to show just one end of a 96-wide control in a 24-wide cell.
    cairo_clip(cr);
    p.draw(cr, Cell{frame, cellWidth, static_cast<double>(p.height), p.label});
    cairo_restore(cr);
  }
  // A cairo context keeps its first error and ignores later drawing, so one check after the loop
  // covers all cells, and also a surface that could not be created. It has to be read before the
  // context is destroyed.
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // WriteJpeg reads the pixels directly, so pending drawing must reach memory first.
  cairo_surface_flush(surface.get());
  if (status != CAIRO_STATUS_SUCCESS) surface.reset();
  return surface;
}

// Compresses an RGB24 surface in memory, then writes the result to the file in one go. Returns
// false if the file cannot be opened or written.
bool WriteJpeg(cairo_surface_t* surface, const std::filesystem::path& file) {
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);

  jpeg_compress_struct jpeg;
  jpeg_error_mgr errors;
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_compress(&jpeg);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // With a null buffer the library allocates one itself and may replace it as the data grows. The
  // final pointer and size are set by jpeg_finish_compress, and the caller must free the buffer.
  jpeg_mem_dest(&jpeg, &out, &outSize);
  jpeg.image_width = static_cast<JDIMENSION>(w);
  jpeg.image_height = static_cast<JDIMENSION>(h);
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set above; they also reset the
  // quality tables, so the quality is set below.
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, 92, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the source
  // row. Rows are found by stride, since cairo decides the row length in bytes.
  while (jpeg.next_scanline < jpeg.image_height) {
    // Cairo's RGB24 pixels are native-endian 32-bit words 0x00RRGGBB.
    const auto* px =
        reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(jpeg.next_scanline) * stride);
    for (int x = 0; x < w; ++x) {
      // Shifting the whole word gives the same result on either byte order. For example 0x005270F6
      // becomes 82, 112, 246.
      row[3 * x] = static_cast<unsigned char>(px[x] >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(px[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(px[x]);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&jpeg, rows, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(outSize));
  // The buffer came from malloc inside the library, hence free and not delete; it must outlive the
  // write above.
  std::free(out);
  // Flushing here brings out errors that buffered output would otherwise show only in the
  // destructor. A failed open or write leaves the stream failed, so this one test covers them too.
  return static_cast<bool>(f.flush());
}

// Uses the same kind test as Render, so WriteJpeg is handed the RGB24 layout it expects.
bool Write(const Picture& p, cairo_surface_t* surface, const std::filesystem::path& file) {
  if (p.kind == Jpeg) return WriteJpeg(surface, file);
  return cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Returns a view of a list built once, on the first call, and not changed afterwards, so the span
// stays valid until static objects are destroyed. The copied entries hold bare path and label
// pointers, so strings supplied by the clock and weather sources must live as long as the list.
std::span<const Picture> ThemePictures() {
  static const std::vector<Picture> all = [] {
    std::vector<Picture> list(std::begin(kPictures), std::end(kPictures));
    for (const Picture& p : AnalogueClockPictures()) list.push_back(p);
    AddWeatherPictures(list);
    return list;
  }();
  return all;
}

// Pictures written before a failure stay on disk, and existing files of the same name are
// overwritten. The error text is left alone on success.
bool GenerateTheme(const std::string& root, int shift, std::string& error) {
  for (const Picture& p : ThemePictures()) {
    std::filesystem::path file = std::filesystem::path(root) / p.path;
    std::error_code ec;
    // The return value is also false when the folder already exists, which is the usual case after
    // the first picture in it, so only the error code tells a failure.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
      error = "cannot make the folder of " + file.string();
      return false;
    }
    // The surface is freed at the end of each pass, so one picture at a time is held in memory.
    SurfacePtr surface = Render(p, shift);
    if (!surface || !Write(p, surface.get(), file)) {
      error = "cannot draw " + file.string();
      return false;
    }
  }
  return true;
}

void ReleaseDrawingCaches() {
  // Cairo goes first because its cached fonts hold fontconfig objects, which FcFini expects to be
  // released. The reset is allowed only when no cairo surface, context or font is still in use.
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace theme
