// dusk_theme THEME: a second theme, "Dusk", made from the default one in THEME/shift0 and
// THEME/shift1: every picture of its gfx folder and clock folders with the default's blues turned
// to warm ambers, the wallpapers drawn anew as an evening sky, and a theme.reg of its own, packed
// as THEME/shiftN/Dusk.varnel (installed beside the programs, where Load Theme looks).
#include <cstddef>
#include <cstdio>

#include <cairo.h>
#include <jpeglib.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

// In sixths of the circle, the unit `Recolour` works in, this is 2.75. A blue at 210 degrees lands
// on 375, which wraps to 15.
constexpr double kHueTurn = 165 * M_PI / 180;  // the default's blue accent becomes amber
// The hues that turn, in sixths of the colour circle: cyan-blue to violet (150 to 290 degrees).
constexpr double kTurnedFrom = 150 / 60.0;
// Both limits are included. After the turn the band runs from 315 degrees through red to 95.
constexpr double kTurnedTo = 290 / 60.0;

// The twenty settings of the theme, as the settings program writes theme.reg.
constexpr const char* kThemeReg[] = {
    "\"TimeFormat\"=\"h':'mm\"",  "\"ClockPath\"=\"clockH\\\"", "\"Time2Format\"=\"H':'mm\"",
    "\"Clock2Path\"=\"clock\\\"", "\"AlignClock\"=hex:01",      "\"Wallpaper\"=\"\"",
    "\"WallpaperL\"=\"\"",        "\"SliderPosition\"=hex:00",  "\"SlideTextMirror\"=hex:00",
    "\"SlideTextSize\"=hex:02",   "\"TopmostCurtain\"=hex:01",  "\"TopCurtain\"=hex:01",
    "\"BottomCurtain\"=hex:01",   "\"CurtainAlpha\"=hex:16",    "\"TextShadow\"=hex:01",
    "\"TextSize\"=hex:02",        "\"AppointmentLine\"=hex:00", "\"AlignAppointment\"=hex:01",
    "\"LockSound\"=\"\"",         "\"UnlockSound\"=\"\"",
};

// Adding 0.5 before the cast rounds to the nearest whole number: 114.75 becomes 115. With the
// pixel's alpha as ceiling, no channel can exceed alpha, which premultiplied pixels require.
unsigned char Clamp(double value, unsigned char ceiling) {
  return static_cast<unsigned char>(std::clamp(value, 0.0, double(ceiling)) + 0.5);
}

// A blue colour's hue turned by kHueTurn, its saturation kept; on premultiplied channels, so the
// colour is taken apart from its alpha first.
void Recolour(unsigned char& r, unsigned char& g, unsigned char& b, unsigned char alpha) {
  // A fully transparent pixel has no colour to recover, and the next line would divide by zero.
  if (alpha == 0) return;
  double R = r / double(alpha), G = g / double(alpha), B = b / double(alpha);
  double high = std::max({R, G, B}), low = std::min({R, G, B}), range = high - low;
  if (range < 1e-6) return;  // greys stay grey
  // The hue runs from 0 to 6. When red is highest and blue exceeds green the quotient is negative,
  // so 6 is added before the remainder is taken.
  double hue = high == R   ? std::fmod((G - B) / range + 6, 6)
               : high == G ? (B - R) / range + 2
                           : (R - G) / range + 4;
  // Only the blues and violets turn; reds, greens and yellows (a delete mark, a battery) stay.
  if (hue < kTurnedFrom || hue > kTurnedTo) return;
  // Wrapping keeps the hue below 6, so `int(hue)` stays a valid row of `channels`.
  hue = std::fmod(hue + kHueTurn * 3 / M_PI, 6);
  // `x` is the middle channel above the lowest one. Opaque 51, 102, 204 has range 0.6 and hue
  // 3.67, which turns to 0.42, so `x` is 0.25 and row 0 applies. Adding the lowest, 0.2, gives
  // 0.8, 0.45, 0.2, or 204, 115, 51: the same highest and lowest values as before.
  double x = range * (1 - std::fabs(std::fmod(hue, 2) - 1));
  double channels[6][3] = {{range, x, 0}, {x, range, 0}, {0, range, x},
                           {0, x, range}, {x, 0, range}, {range, 0, x}};
  const double* c = channels[int(hue)];
  r = Clamp((c[0] + low) * alpha, alpha);
  g = Clamp((c[1] + low) * alpha, alpha);
  b = Clamp((c[2] + low) * alpha, alpha);
}

// Appends the encoded picture to `out`, so the caller must pass an empty buffer.
bool RecolourPng(const fs::path& file, Bytes* out) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  // Cairo needs the flush before its pixels are touched directly, and the dirty mark below before
  // it reads them again.
  cairo_surface_flush(surface);
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // Without an alpha channel the top byte has no meaning, so such pixels are recoloured as opaque,
  // with 255.
  bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < h; ++y) {
    auto* px = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = px[x];
      unsigned char a = alpha ? p >> 24 : 255, r = p >> 16, g = p >> 8, b = p;
      Recolour(r, g, b, a);
      px[x] = uint32_t(alpha ? a : 0) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  // Cairo hands over the PNG in pieces, so each one is added at the end. The lambda captures
  // nothing, which lets it pass as a C callback; the buffer comes through `closure`.
  auto append = [](void* closure, const unsigned char* bytes, unsigned int length) {
    Bytes& out = *static_cast<Bytes*>(closure);
    out.insert(out.end(), bytes, bytes + length);
    return CAIRO_STATUS_SUCCESS;
  };
  bool written = cairo_surface_write_to_png_stream(surface, append, out) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

bool JpegSize(const Bytes& jpeg, int* w, int* h) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  // libjpeg does not expect this handler to return. A header it cannot read therefore ends the
  // whole program with status 1 instead of making this function return false.
  errors.error_exit = [](j_common_ptr) { std::exit(1); };
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), jpeg.size());
  bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  *w = int(info.image_width);
  *h = int(info.image_height);
  jpeg_destroy_decompress(&info);
  return ok;
}

// An evening sky over two rows of hills, w x h.
cairo_surface_t* DrawDuskSky(int w, int h) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.10, 0.06, 0.22);
  cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.62, 0.24, 0.30);
  cairo_pattern_add_color_stop_rgb(sky, 0.80, 0.96, 0.58, 0.26);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  // Sizes scale with the shorter side: 1 at 240 pixels, 2 at 480.
  double unit = std::min(w, h) / 240.0;
  cairo_set_source_rgba(cr, 1.0, 0.86, 0.55, 0.9);
  cairo_arc(cr, w * 0.68, h * 0.74, 26 * unit, 0, 2 * M_PI);
  cairo_fill(cr);
  // Each row holds the height of the hill line as a fraction of the picture, then red and blue;
  // green is 0.8 of blue. The farther row comes first so that the nearer one covers it.
  const double hills[2][3] = {{0.78, 0.30, 0.16}, {0.86, 0.14, 0.09}};
  for (const auto& hill : hills) {
    cairo_set_source_rgb(cr, hill[1], hill[2] * 0.8, hill[2]);
    cairo_move_to(cr, 0, h);
    for (int x = 0; x <= w; x += 4)
      cairo_line_to(cr, x, h * hill[0] + 14 * unit * std::sin(x / (37.0 * unit) + hill[0] * 9));
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // The caller owns the surface and must destroy it.
  return surface;
}

// Takes only the width and height from the existing file; its picture content is not used.
bool DuskWallpaper(const fs::path& file, Bytes* out) {
  std::ifstream in(file, std::ios::binary);
  Bytes original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  if (!JpegSize(original, &w, &h)) return false;
  cairo_surface_t* surface = DrawDuskSky(w, h);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  jpeg_compress_struct jpeg;
  jpeg_error_mgr errors;
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_compress(&jpeg);
  // Starting from null makes libjpeg allocate the buffer itself. Destroying the compressor does
  // not release it, hence the `free` below.
  unsigned char* encoded = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&jpeg, &encoded, &size);
  jpeg.image_width = JDIMENSION(w);
  jpeg.image_height = JDIMENSION(h);
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; the quality comes after,
  // since the defaults would overwrite it.
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, 90, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  Bytes row(size_t(w) * 3);
  // `jpeg_write_scanlines` advances `next_scanline`, which ends the loop.
  while (jpeg.next_scanline < jpeg.image_height) {
    auto* px = reinterpret_cast<const uint32_t*>(data + size_t(jpeg.next_scanline) * stride);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = px[x] >> 16;
      row[3 * x + 1] = px[x] >> 8;
      row[3 * x + 2] = px[x];
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&jpeg, rows, 1);
  }
  // Only after this call do `encoded` and `size` describe the complete picture.
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  out->assign(encoded, encoded + size);
  std::free(encoded);
  cairo_surface_destroy(surface);
  return true;
}

Bytes ThemeReg() {
  std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Tolvane\\Varnel]\r\n";
  for (const char* line : kThemeReg) text += std::string(line) + "\r\n";
  // The byte order mark of little-endian UTF-16. Below, each character gets a zero high byte,
  // which is right only while the text stays plain ASCII.
  Bytes bytes = {0xFF, 0xFE};
  for (char c : text) {
    bytes.push_back(static_cast<unsigned char>(c));
    bytes.push_back(0);
  }
  return bytes;
}

bool AddMember(zipFile zip, const std::string& name, const Bytes& data) {
  zip_fileinfo info{};
  // A fixed time stamp keeps the archive the same from one build to the next; the month counts
  // from zero.
  info.tmz_date = {0, 0, 18, 1, 0, 2024};
  if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          8) != ZIP_OK)
    return false;
  bool written = zipWriteInFileInZip(zip, data.data(), unsigned(data.size())) == ZIP_OK;
  // The close stands first so that the member is closed even when the write failed.
  return zipCloseFileInZip(zip) == ZIP_OK && written;
}

// The files of a folder in name order, so that every build packs the same archive.
std::vector<fs::path> Files(const fs::path& folder) {
  std::vector<fs::path> files;
  // Subfolders are not entered. A missing folder makes the iterator throw, and nothing here
  // catches it.
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

bool PackDusk(const fs::path& root) {
  fs::path gfx = root / "gfx";
  zipFile zip = zipOpen((root / "Dusk.varnel").c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const char* sub : {"", "clockH/", "clock/"}) {
    for (const fs::path& file : Files(gfx / sub)) {
      Bytes data;
      // Anything not ending in exactly ".jpg" is read as a PNG, so a stray file of another kind
      // makes the pack fail.
      bool jpeg = file.extension() == ".jpg";
      // Once `ok` is false, the remaining files are neither converted nor added.
      ok = ok && (jpeg ? DuskWallpaper(file, &data) : RecolourPng(file, &data)) &&
           AddMember(zip, "gfx/" + std::string(sub) + file.filename().string(), data);
    }
  }
  ok = ok && AddMember(zip, "theme.reg", ThemeReg());
  // `zipClose` comes before `ok` so that the archive is closed after a failure too; the incomplete
  // file stays on disk.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dusk_theme THEME\n");
    return 2;
  }
  for (const char* shift : {"shift0", "shift1"}) {
    // The first failure stops the run, so shift1 is not tried when shift0 fails.
    if (!PackDusk(fs::path(argv[1]) / shift)) {
      std::fprintf(stderr, "dusk_theme: cannot pack %s\n", shift);
      return 1;
    }
  }
  // Frees cairo's own caches, which is allowed only when no cairo object is left; the functions
  // above destroy theirs before returning.
  cairo_debug_reset_static_data();
  return 0;
}
