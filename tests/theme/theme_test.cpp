// The generated default theme: every picture the programs load is there for both resolutions,
// decodes, and has the geometry that the layout divides and measures by.
#include <cairo.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "theme/pictures.h"

namespace {

namespace fs = std::filesystem;

const fs::path kThemeDir = VARNEL_THEME_DIR;

fs::path ShiftRoot(int shift) { return kThemeDir / ("shift" + std::to_string(shift)); }

struct Size {
  int width = 0, height = 0;
};

// Decodes a PNG fully; {0, 0} when it does not decode.
Size PngSize(const fs::path& file) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
  Size size;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
    size = {cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
  cairo_surface_destroy(s);
  return size;
}

// Decodes a JPEG fully; {0, 0} when it does not decode.
Size JpegSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return {};
  jpeg_decompress_struct jpeg;
  jpeg_error_mgr errors;
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&jpeg);
  jpeg_mem_src(&jpeg, bytes.data(), static_cast<unsigned long>(bytes.size()));
  Size size;
  if (jpeg_read_header(&jpeg, TRUE) == JPEG_HEADER_OK && jpeg_start_decompress(&jpeg)) {
    std::vector<unsigned char> row(static_cast<size_t>(jpeg.output_width) * jpeg.output_components);
    JSAMPROW rows[] = {row.data()};
    while (jpeg.output_scanline < jpeg.output_height) jpeg_read_scanlines(&jpeg, rows, 1);
    if (errors.num_warnings == 0)
      size = {static_cast<int>(jpeg.output_width), static_cast<int>(jpeg.output_height)};
    jpeg_finish_decompress(&jpeg);
  }
  jpeg_destroy_decompress(&jpeg);
  return size;
}

Size Gfx(int shift, const std::string& name) { return PngSize(ShiftRoot(shift) / "gfx" / name); }

class ThemeShift : public testing::TestWithParam<int> {};

// The lock screen refuses to start without these, in this order (its install check).
TEST_P(ThemeShift, EveryCheckedPictureExists) {
  const char* const kChecked[] = {
      "topbar.png",     "system.png",    "arrows.png",    "vcbutton.png",  "vcbar.png",
      "buttonB.png",    "buttonR.png",   "buttonL.png",   "buttons.png",   "s2earrows.png",
      "ecasterik.png",  "stbg.png",      "starrow.png",   "sttopbar.png",  "stonoff.png",
      "stlrL.png",      "stlrs.png",     "stbutton.png",  "stsystem.png",  "stbox.png",
      "stfirstbox.png", "stlastbox.png", "sback.png",     "exit.png",      "ppressed.png",
      "ptbox.png",      "ptbutton.png",  "pwbox.png",     "pwkey.png",     "pwasterik.png",
      "pwback.png",     "buttonG.png",   "buttonLG.png",  "tbaron.png",    "tbaroff.png",
      "srroll.png",     "srcover.png",   "subbutton.png", "stbuttonL.png", "iconfolder.png",
      "zoominout.png",  "sarrows.png",   "smenu.png",     "pbutton.png"};
  ASSERT_EQ(std::size(kChecked), 44u);
  for (const char* name : kChecked)
    EXPECT_TRUE(fs::is_regular_file(ShiftRoot(GetParam()) / "gfx" / name)) << name;
}

TEST_P(ThemeShift, EveryPictureDecodesAtItsShiftedSize) {
  int shift = GetParam();
  for (const theme::Picture& p : theme::ThemePictures()) {
    fs::path file = ShiftRoot(shift) / p.path;
    Size size = p.kind == theme::FileKind::Jpeg ? JpegSize(file) : PngSize(file);
    EXPECT_EQ(size.width, p.width << shift) << p.path;
    EXPECT_EQ(size.height, p.height << shift) << p.path;
    EXPECT_EQ(p.width % p.frames, 0) << p.path << " cells are not of one width";
  }
}

TEST_P(ThemeShift, StatusStripsPassTheResolutionCheck) {
  int shift = GetParam();
  int wanted = (17 + 206) << shift;
  for (const char* name : {"system.png", "stsystem.png"}) {
    Size s = Gfx(shift, name);
    EXPECT_TRUE(s.width == wanted || s.width == wanted - 1) << name << " is " << s.width << " wide";
    // The settings strip holds the battery gauge in two rows of 8 << shift.
    EXPECT_GE(s.height, 16 << shift) << name;
  }
}

TEST_P(ThemeShift, StripsDivideIntoTheirCells) {
  struct Strip {
    const char* name;
    int across, down;  // cells side by side, segments stacked
  };
  const Strip kStrips[] = {
      {"notice.png", 9, 1},    {"conicon.png", 7, 1},    {"stconicon.png", 7, 1},
      {"RedCircle.png", 2, 1}, {"arrows.png", 2, 1},     {"arrows2.png", 2, 1},
      {"s2earrows.png", 2, 1}, {"s2earrows2.png", 2, 1}, {"buttons.png", 4, 1},
      {"buttonB.png", 2, 1},   {"buttonR.png", 2, 1},    {"buttonL.png", 2, 1},
      {"buttonG.png", 2, 1},   {"vcbutton.png", 2, 1},   {"ptbutton.png", 2, 1},
      {"stonoff.png", 2, 1},   {"stlrL.png", 2, 1},      {"stlrs.png", 2, 1},
      {"stbutton.png", 3, 1},  {"stbuttonL.png", 2, 1},  {"stcharge.png", 2, 1},
      {"zoominout.png", 2, 1}, {"sarrows.png", 2, 1},    {"batteryg.png", 2, 1},
      {"vcbar.png", 1, 4},     {"vcibar.png", 1, 4}};
  int shift = GetParam();
  for (const Strip& strip : kStrips) {
    Size s = Gfx(shift, strip.name);
    EXPECT_EQ(s.width % strip.across, 0) << strip.name;
    EXPECT_EQ(s.height % strip.down, 0) << strip.name;
    // A cell too small to use counts as missing for the programs.
    EXPECT_GE(s.width / strip.across, 4 << shift) << strip.name;
    EXPECT_GE(s.height / strip.down, 4 << shift) << strip.name;
  }
}

// The pictures against the lock screen's layout on the two reference screens.
TEST_P(ThemeShift, PicturesFitTheLockScreenLayout) {
  int s = GetParam();
  int W = 240 << s, H = (s == 0 ? 320 : 800);

  // The knob is one byte wide at most and travels inside the track.
  int knob = Gfx(s, "arrows.png").width / 2;
  Size track = Gfx(s, "sliden.png");
  int trackLeft = (W - track.width) / 2, knobLeft = W / 2 - (100 << s),
      knobRight = knobLeft + (152 << s);
  EXPECT_LE(knob, 127);
  EXPECT_LE(Gfx(s, "arrowR.png").width, 127);
  EXPECT_LE(trackLeft, knobLeft);
  EXPECT_LE(knobRight + knob, trackLeft + track.width);
  EXPECT_LE(Gfx(s, "arrows.png").height, track.height);
  EXPECT_LE(track.height, 60 << s);

  // The rightmost notification icon ends at the screen edge or before.
  EXPECT_LE(W - (30 << s) + Gfx(s, "notice.png").width / 9, W);

  // Three keys fit across; four rows, the title and the boxes fit under the status bar with the
  // full title height, and the dial pad's raised grid stays on the screen.
  Size key = Gfx(s, "pwkey.png"), box = Gfx(s, "pwbox.png");
  EXPECT_LE(3 * key.width, W);
  int labelHeight = key.width * 2 / 7;
  int title = std::min(24 << s, H - 4 * key.height - (40 << s) - box.height);
  EXPECT_EQ(title, 24 << s);
  EXPECT_GT(title, labelHeight);
  EXPECT_GE(H - 4 * key.height - (60 << s), (16 << s) + 3 * (8 << s) + 2 * title);
  EXPECT_LE(4 * box.width, W);

  // The prompt box fits above the slider band.
  Size prompt = Gfx(s, "ptbox.png");
  EXPECT_LE(prompt.width, W);
  EXPECT_LE(prompt.height, H - (60 << s) - (16 << s));

  // The battery fill strip holds two fills as wide as the middle piece.
  EXPECT_EQ(Gfx(s, "batteryg.png").width, 2 * Gfx(s, "battery2.png").width);
}

TEST_P(ThemeShift, ClockFoldersHoldDigitsOfOneHeight) {
  for (const char* folder : {"clock", "clockH"}) {
    fs::path dir = ShiftRoot(GetParam()) / "gfx" / folder;
    int height = PngSize(dir / "0.png").height;
    EXPECT_GT(height, 0) << folder;
    for (const char* name : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "B", "S"})
      EXPECT_EQ(PngSize(dir / (std::string(name) + ".png")).height, height)
          << folder << "/" << name;
  }
}

INSTANTIATE_TEST_SUITE_P(BothResolutions, ThemeShift, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Shift" + std::to_string(info.param);
                         });

// The in-process generation leaves cairo's and fontconfig's caches behind; free them at the end.
class ReleaseCaches : public testing::Environment {
 public:
  void TearDown() override { theme::ReleaseDrawingCaches(); }
};
testing::Environment* const kReleaseCaches = testing::AddGlobalTestEnvironment(new ReleaseCaches);

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ThemeGenerator, DrawsTheSameBytesEveryTime) {
  fs::path dir = fs::path(testing::TempDir()) / "theme_test_same_bytes";
  std::string error;
  ASSERT_TRUE(theme::GenerateTheme(dir.string(), 0, error)) << error;
  for (const theme::Picture& p : theme::ThemePictures())
    EXPECT_EQ(ReadAll(dir / p.path), ReadAll(ShiftRoot(0) / p.path)) << p.path;
  fs::remove_all(dir);
}

TEST(ThemeGenerator, ReportsAFolderItCannotWrite) {
  fs::path blocker = fs::path(testing::TempDir()) / "theme_test_blocker";
  std::ofstream(blocker) << "not a folder";
  std::string error;
  EXPECT_FALSE(theme::GenerateTheme(blocker.string(), 0, error));
  EXPECT_NE(error.find("gfx"), std::string::npos) << error;
  fs::remove(blocker);
}

}  // namespace
