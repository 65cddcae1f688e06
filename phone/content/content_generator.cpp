// content_generator THEME OUTPUT: the emulated phone's own documents, so that a person trying the
// browser finds something to browse. OUTPUT/My Documents holds folders of pictures at several
// sizes and formats (a 4000 x 3000 photo, an animated GIF, names with spaces and Chinese
// characters, an empty folder) and sounds; OUTPUT/shift0 and OUTPUT/shift1 each hold a theme
// package of the default theme in THEME for that resolution.
#include <cairo.h>
#include <gif_lib.h>
#include <cstdio>  // jpeglib.h needs FILE first
#include <jpeglib.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/settings_store_values.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979;

struct Rgb {
  double r, g, b;
};

// A landscape: sky, a sun and two ranges of hills, coloured by `seed`.
void DrawScene(cairo_t* cr, int w, int h, int seed) {
  // The remainder is taken in whole numbers and only the last division in double, so hue stays at
  // or above 0 and below 1: seed 21 gives 987 % 360 = 267, about 0.74. The colour formulas below
  // count on that range to keep each channel between 0 and 1.
  const double hue = (seed * 47) % 360 / 360.0;
  const Rgb top = {0.15 + 0.5 * hue, 0.35, 0.75 - 0.4 * hue};
  const Rgb low = {0.95, 0.75 - 0.3 * hue, 0.45 + 0.3 * hue};
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(sky, 0.7, low.r, low.g, low.b);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  // The context holds its own reference to the pattern, so this gives up only ours.
  cairo_pattern_destroy(sky);
  // The last digit of the seed places the sun from 0.2 to 0.74 of the width: seed 12 puts it at
  // 0.32.
  cairo_arc(cr, w * (0.2 + 0.06 * (seed % 10)), h * 0.3, std::min(w, h) * 0.08, 0, 2 * kPi);
  cairo_set_source_rgb(cr, 1.0, 0.93, 0.6);
  cairo_fill(cr);
  // The second range is painted over the first, so the order matters. The first has its crest
  // between 0.46 and 0.62 of the height and the second between 0.65 and 0.76, so the nearer hills
  // never hide the farther crest.
  for (int range = 0; range < 2; ++range) {
    const double base = h * (0.62 + 0.14 * range), height = h * (0.16 - 0.05 * range);
    cairo_move_to(cr, 0, h);
    // 33 points make 32 equal steps, so the crest ends exactly at the right edge. The corners at
    // the bottom close it into a shape that can be filled.
    for (int i = 0; i <= 32; ++i) {
      const double x = w * i / 32.0;
      cairo_line_to(cr, x, base - height * (0.5 + 0.5 * std::sin(i * 0.7 + seed + range * 2.1)));
    }
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.12 + 0.1 * range, 0.35 - 0.08 * range + 0.2 * hue, 0.2);
    cairo_fill(cr);
  }
}

// A see-through badge: a ring and a star on nothing.
void DrawBadge(cairo_t* cr, int w, int h) {
  // CLEAR makes every pixel transparent. The operator must return to OVER before the ring and the
  // star, which would otherwise erase instead of paint.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_arc(cr, w / 2.0, h / 2.0, w * 0.42, 0, 2 * kPi);
  cairo_set_source_rgba(cr, 0.9, 0.3, 0.2, 0.85);
  cairo_set_line_width(cr, w * 0.08);
  cairo_stroke(cr);
  // Ten corners, 36 degrees apart, alternate between radius 0.3 and 0.14 of the width and make
  // five points. The angle starts at -90 degrees, which is the top because y grows downwards. The
  // stroke above emptied the path, so the first line_to only sets the starting point.
  for (int i = 0; i < 10; ++i) {
    const double r = (i % 2 ? 0.14 : 0.3) * w, a = -kPi / 2 + i * kPi / 5;
    cairo_line_to(cr, w / 2.0 + r * std::cos(a), h / 2.0 + r * std::sin(a));
  }
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1.0, 0.8, 0.2, 1.0);
  cairo_fill(cr);
}

// The caller owns the surface and must destroy it. The flush finishes pending drawing, which
// PixelAt needs because it reads the memory directly.
cairo_surface_t* Scene(int w, int h, int seed) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  DrawScene(cr, w, h, seed);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

// Gives a pixel as 0xRRGGBB in its low 24 bits; for RGB24 the top byte has no meaning. The stride
// is in bytes and may exceed four times the width, so the row is found before the cast to 32-bit
// units. x and y are not checked against the size.
uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  return reinterpret_cast<const uint32_t*>(data + size_t(y) * cairo_image_surface_get_stride(s))[x];
}

bool WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed open or write leaves the stream in a failed state, so this one test after the flush
  // covers them all. A directory that cannot be made throws above instead.
  return bool(out.flush());
}

bool WriteJpeg(cairo_surface_t* s, const fs::path& file) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  jpeg_compress_struct jpeg;
  jpeg_error_mgr errors;
  // The error handler must be in place before the compressor is created, since creation can
  // already report an error. The standard handler ends the process on a fatal library error, so a
  // false result here comes from writing the file.
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_compress(&jpeg);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&jpeg, &out, &size);
  jpeg.image_width = JDIMENSION(w);
  jpeg.image_height = JDIMENSION(h);
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space and so follow it; the quality comes after them,
  // or they would replace it.
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, 85, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  std::vector<unsigned char> row(size_t(w) * 3);
  // The library advances next_scanline with each row written, and that ends the loop.
  while (jpeg.next_scanline < jpeg.image_height) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = PixelAt(s, x, int(jpeg.next_scanline));
      // The pixel's bytes go out from high to low: 0x112233 becomes 11 22 33.
      row[3 * x] = (unsigned char)(p >> 16);
      row[3 * x + 1] = (unsigned char)(p >> 8);
      row[3 * x + 2] = (unsigned char)p;
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&jpeg, rows, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  // The buffer and its size are final only after jpeg_finish_compress. The library allocated the
  // buffer and destroying the compressor does not release it, so it is copied here and then freed.
  const bool ok = WriteFile(file, std::vector<uint8_t>(out, out + size));
  free(out);
  return ok;
}

bool WritePng(cairo_surface_t* s, const fs::path& file) {
  fs::create_directories(file.parent_path());
  return cairo_surface_write_to_png(s, file.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Low byte first whatever the machine's own order: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped, and Put32 builds on this by sending the low half first.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A 24-bit bottom-up BMP with its file size filled in.
bool WriteBmp(cairo_surface_t* s, const fs::path& file) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // BMP rows fill whole groups of four bytes: 5 pixels need 15 bytes and take 16, while 800 pixels
  // need 2400 and get no padding.
  const uint32_t rowBytes = (uint32_t(w) * 3 + 3) & ~3u;
  std::vector<uint8_t> b = {'B', 'M'};
  // 54 is the 14-byte file header plus the 40-byte picture header. An 800 x 600 picture comes to
  // 54 + 2400 * 600 = 1440054 bytes.
  Put32(b, 54 + rowBytes * uint32_t(h));
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, uint32_t(w));
  Put32(b, uint32_t(h));
  Put16(b, 1);
  Put16(b, 24);
  // These 24 zero bytes complete the picture header. Among them are the compression, where zero
  // means plain pixels, and the pixel data size, which may then be zero.
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  // A positive height means the bottom row is stored first. Within a pixel the order is blue,
  // green, red.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = PixelAt(s, x, y);
      b.insert(b.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
    }
    b.resize(b.size() + (rowBytes - uint32_t(w) * 3), 0);
  }
  return WriteFile(file, b);
}

// Called by the GIF library for each piece of output; UserData is the vector handed to EGifOpen.
// The full length must be returned, as a smaller count is taken for a failed write.
int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// An animated GIF: a dot going round a ring, `frames` frames of 8/100 s, looping.
bool WriteSpinner(const fs::path& file, int side, int frames) {
  std::vector<uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, AppendGif, &error);
  if (!gif) return false;
  GifColorType palette[4] = {{20, 24, 40}, {70, 90, 160}, {250, 200, 60}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, palette);
  // Extensions belong to GIF89, and the version must be chosen before the screen description,
  // which writes the file's header.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, side, side, 2, 0, map);
  const GifByteType loop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // The 1 marks the loop block and the two zero bytes are a 16-bit repeat count, where zero means
  // without end.
  const GifByteType forever[] = {1, 0, 0};
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, sizeof loop, loop);
  EGifPutExtensionBlock(gif, sizeof forever, forever);
  EGifPutExtensionTrailer(gif);
  std::vector<GifByteType> line(static_cast<size_t>(side));
  const double c = side / 2.0, ring = side * 0.34, dot = side * 0.1;
  for (int f = 0; f < frames; ++f) {
    // Each frame covers the whole picture, so nothing of the one before needs clearing. At 8/100 s
    // each, twelve frames make a turn of 0.96 s.
    GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 8, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&control, extension)),
                     extension);
    EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr);
    // The angle stops one step short of a full turn, so going back to the first frame continues
    // the motion without showing a position twice.
    const double a = 2 * kPi * f / frames;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const double r = std::hypot(x - c, y - c);
        const double d = std::hypot(x - (c + ring * std::cos(a)), y - (c + ring * std::sin(a)));
        // The dot is tested first, so it covers the ring where they meet. With a side of 200 the
        // dot has radius 20 and the ring radius 68, drawn 4 to either side; the results are
        // indexes into the palette.
        line[size_t(x)] = d < dot ? 2 : std::fabs(r - ring) < side * 0.02 ? 1 : 0;
      }
      EGifPutLine(gif, line.data(), side);
    }
  }
  // Closing writes the end of the file, so the bytes are complete only now. The screen description
  // took its own copy of the colour map, so ours is still to be freed.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return WriteFile(file, bytes);
}

// A mono 16-bit wave of a tone that fades out.
bool WriteWave(const fs::path& file, double hertz, double seconds) {
  const uint32_t rate = 22050, samples = uint32_t(rate * seconds);
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  // The size leaves out the first eight bytes of the file: 36 covers the remaining headers. For
  // 0.08 s there are 1764 samples, so 3528 bytes of data and 3564 here.
  Put32(b, 36 + samples * 2);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, 1);
  Put32(b, rate);
  // Bytes per second and, next, bytes per sample both follow from one channel of 16 bits, so they
  // must change together with those.
  Put32(b, rate * 2);
  Put16(b, 2);
  Put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, samples * 2);
  for (uint32_t i = 0; i < samples; ++i) {
    const double t = double(i) / rate, fade = 1.0 - double(i) / samples;
    // The peak of 12000 fits easily in 16 signed bits, and the fade falls almost to zero by the
    // last sample. The second cast keeps the bits of negative values: -1 is stored as FF FF.
    Put16(b, uint16_t(int16_t(12000 * fade * std::sin(2 * kPi * hertz * t))));
  }
  return WriteFile(file, b);
}

bool Jpeg(const fs::path& file, int w, int h, int seed) {
  cairo_surface_t* s = Scene(w, h, seed);
  const bool ok = WriteJpeg(s, file);
  cairo_surface_destroy(s);
  return ok;
}

bool Pictures(const fs::path& docs) {
  const fs::path pictures = docs / "My Pictures";
  // Once a step fails, `ok &&` skips the later writes, but the surfaces are still made and
  // destroyed, so each create keeps its destroy.
  bool ok = true;
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "beach %02d.jpg", i);
    ok = ok && Jpeg(pictures / "Holiday" / name, 1600, 1200, i);
  }
  ok = ok && Jpeg(pictures / "Camera" / "IMG_0001.JPG", 4000, 3000, 21);
  ok = ok && Jpeg(pictures / "Camera" / "IMG_0002.jpg", 2048, 1536, 22);
  ok = ok && Jpeg(pictures / "Camera" / "IMG_0003.jpeg", 1200, 1600, 23);
  ok = ok && Jpeg(pictures / "Camera" / "Older" / "IMG_0100.jpg", 1600, 1200, 24);
  ok = ok && Jpeg(pictures / u8"旅行 2024" / u8"海边 日落.jpg", 1024, 768, 31);
  cairo_surface_t* tall = Scene(480, 800, 41);
  ok = ok && WritePng(tall, pictures / "Screens" / "home screen.png");
  ok = ok && WritePng(tall, pictures / u8"旅行 2024" / u8"山 风景.png");
  cairo_surface_destroy(tall);
  cairo_surface_t* scan = Scene(800, 600, 42);
  ok = ok && WriteBmp(scan, pictures / "Screens" / "old scan.bmp");
  cairo_surface_destroy(scan);
  // The badge needs a surface with alpha; the RGB24 that Scene uses would lose the transparency.
  cairo_surface_t* badge = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
  cairo_t* cr = cairo_create(badge);
  DrawBadge(cr, 256, 256);
  cairo_destroy(cr);
  ok = ok && WritePng(badge, pictures / "Screens" / "badge.png");
  cairo_surface_destroy(badge);
  ok = ok && WriteSpinner(pictures / "Animations" / "spinner.gif", 200, 12);
  // The writers make only the parent folders of their files, so a folder without files has to be
  // made here.
  fs::create_directories(pictures / "Empty");
  return ok;
}

bool Sounds(const fs::path& docs) {
  const fs::path sounds = docs / "Sounds";
  return WriteWave(sounds / "chime.wav", 880, 0.6) && WriteWave(sounds / "bell.wav", 660, 0.9) &&
         WriteWave(sounds / "soft click.wav", 1760, 0.08);
}

// ---- the theme package

std::u16string ToUtf16(const std::string& text) {
  std::u16string out;
  // Each byte becomes one unit, which is right for ASCII only. The cast through unsigned char
  // keeps bytes above 0x7F from being sign-extended.
  for (char c : text) out += char16_t(static_cast<unsigned char>(c));
  return out;
}

// Keeps the low byte of each character, so it suits ASCII text. A null pointer gives an empty
// string.
std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) out += char(*text);
  return out;
}

// theme.reg: UTF-16LE with its mark, CR LF lines, the twenty values at their defaults.
std::vector<uint8_t> ThemeReg() {
  // The lines come out in this order, not in that of SettingsStoreValues. A name the table lacks
  // adds no line.
  static const char* const kValues[] = {
      "TimeFormat",     "ClockPath",       "Time2Format",      "Clock2Path",      "AlignClock",
      "Wallpaper",      "WallpaperL",      "SliderPosition",   "SlideTextMirror", "SlideTextSize",
      "TopmostCurtain", "TopCurtain",      "BottomCurtain",    "CurtainAlpha",    "TextShadow",
      "TextSize",       "AppointmentLine", "AlignAppointment", "LockSound",       "UnlockSound"};
  std::string text =
      "Windows Registry Editor Version "
      "5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Tolvane\\Varnel]\r\n";
  for (const char* name : kValues) {
    for (const SettingValue& v : SettingsStoreValues) {
      if (Narrow(v.name) != name) continue;
      char line[300];
      if (v.type == REG_SZ) {
        std::snprintf(line, sizeof line, "\"%s\"=\"%s\"\r\n", name, Narrow(v.text).c_str());
      } else {
        // A value that is not a string is written as binary data in hex: 7 becomes hex:07.
        std::snprintf(line, sizeof line, "\"%s\"=hex:%02x\r\n", name, unsigned(v.number));
      }
      text += line;
    }
  }
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (char16_t c : ToUtf16(text)) Put16(bytes, c);
  return bytes;
}

bool AddMember(zipFile zip, const std::string& name, const std::vector<uint8_t>& data) {
  // The zeroed info carries no clock time, so the date in an entry does not depend on when the
  // tool ran.
  zip_fileinfo info = {};
  if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          8) != ZIP_OK)
    return false;
  const bool written = zipWriteInFileInZip(zip, data.data(), unsigned(data.size())) == ZIP_OK;
  // The close comes first in the condition so that the entry is ended even when writing its data
  // failed.
  return zipCloseFileInZip(zip) == ZIP_OK && written;
}

std::vector<uint8_t> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

// The gfx folder's files, then the second clock's digits, then theme.reg.
bool ThemePackage(const fs::path& gfx, const fs::path& package) {
  fs::create_directories(package.parent_path());
  // CREATE starts a new archive in place of any package already there.
  zipFile zip = zipOpen(package.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const char* folder : {"", "clockH"}) {
    std::vector<fs::path> files;
    // Only this level is listed, in no promised order, so the sort below is what keeps the
    // package's order steady. The first pass skips the clockH directory because it is not a
    // regular file. A missing folder throws.
    for (const auto& entry : fs::directory_iterator(gfx / folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const std::string prefix = std::string("gfx/") + (*folder ? std::string(folder) + "/" : "");
    for (const fs::path& file : files)
      ok = ok && AddMember(zip, prefix + file.filename().string(), ReadAll(file));
  }
  ok = ok && AddMember(zip, "theme.reg", ThemeReg());
  // zipClose writes the archive's directory and releases the handle, so it runs before `ok` is
  // looked at, after a failure too.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: content_generator THEME OUTPUT\n");
    return 2;
  }
  const fs::path theme = argv[1], output = argv[2];
  const fs::path docs = output / "My Documents";
  bool ok = Pictures(docs) && Sounds(docs);
  for (int shift = 0; shift <= 1 && ok; ++shift) {
    const std::string name = "shift" + std::to_string(shift);
    ok = ThemePackage(theme / name / "gfx", output / name / "Classic.varnel");
  }
  // Frees cairo's shared caches; every surface, pattern and context must be gone by now, and each
  // function above destroys its own.
  cairo_debug_reset_static_data();
  if (!ok) std::fprintf(stderr, "content_generator: cannot write the content under %s\n", argv[2]);
  return ok ? 0 : 1;
}
