// GIF through giflib's record-level reader, so that every frame's size is checked before its
// pixels are decoded, and frames composed as a viewer shows them (disposal, transparency).
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/imaging/codecs.h"

namespace imaging {
namespace {

// Feeds giflib from memory and turns each image record into a GifFrame clipped to the logical
// screen, then rebuilds the visible pictures from those frames. ParseGif walks the records in file
// order, carrying the graphic control from an extension to the image that follows it. GifComposer
// keeps one canvas and moves it forward frame by frame, undoing the last frame as its disposal
// asks before painting the next. It refers to the GifFile without copying it, so that file must
// outlive the composer and keep its frames unchanged.
struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

// Returns fewer bytes than asked for at the end of the data, which giflib takes as a read error.
// The offset never passes the size, so the subtraction cannot wrap.
int ReadFromMemory(GifFileType* file, GifByteType* out, int length) {
  auto* source = static_cast<GifSource*>(file->UserData);
  const size_t count =
      std::min(static_cast<size_t>(std::max(length, 0)), source->size - source->offset);
  std::memcpy(out, source->data + source->offset, count);
  source->offset += count;
  return static_cast<int>(count);
}

// Closes the file on every way out of ParseGif.
struct GifHandle {
  GifFileType* file = nullptr;
  ~GifHandle() {
    int error = 0;
    if (file) DGifCloseFile(file, &error);
  }
};

// Colours missing from a short or absent colour map are opaque black.
void FillPalette(const ColorMapObject* map, int transparent, GifFrame* frame) {
  frame->palette.fill(0xFF000000u);
  const int count = map && map->Colors ? std::min(map->ColorCount, 256) : 0;
  for (int i = 0; i < count; ++i) {
    const GifColorType& c = map->Colors[i];
    frame->palette[i] = 0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
  }
  // Done after the map is copied, so the transparent index loses whatever colour the map gave it.
  if (transparent >= 0 && transparent < 256) frame->palette[transparent] = 0;
}

// The rows in the order the file stores them (interlaced files in four passes).
std::vector<uint32_t> RowOrder(uint32_t height, bool interlaced) {
  std::vector<uint32_t> order;
  order.reserve(height);
  if (!interlaced) {
    for (uint32_t y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  static constexpr uint32_t kStart[4] = {0, 4, 2, 1};
  static constexpr uint32_t kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    // For a height of 10 the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9: each row once.
    for (uint32_t y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

// Decodes the image whose descriptor was just read; keeps the part inside the logical screen.
bool ReadFrame(GifFileType* file, const GraphicsControlBlock& control, GifFile* gif) {
  const GifImageDesc& desc = file->Image;
  // Tested before the line buffer and the indices are allocated from these sizes.
  if (desc.Left < 0 || desc.Top < 0 || !SizeAllowed(desc.Width, desc.Height)) return false;
  const uint32_t left = desc.Left, top = desc.Top, width = desc.Width, height = desc.Height;
  GifFrame frame;
  // On a screen 100 wide, a frame at left 90 with width 30 keeps 10 columns. One at left 150 is
  // moved to 100 and keeps none, so the subtractions below cannot wrap.
  frame.left = std::min(left, gif->width);
  frame.top = std::min(top, gif->height);
  frame.width = std::min(width, gif->width - frame.left);
  frame.height = std::min(height, gif->height - frame.top);
  frame.indices.assign(size_t{frame.width} * frame.height, 0);
  frame.transparent = control.TransparentColor;
  frame.disposal = control.DisposalMode;
  frame.delay = static_cast<uint32_t>(std::max(control.DelayTime, 0));
  // A frame's own colour map takes precedence over the file's shared one.
  FillPalette(desc.ColorMap ? desc.ColorMap : file->SColorMap, frame.transparent, &frame);

  std::vector<GifPixelType> line(width);
  for (uint32_t y : RowOrder(height, desc.Interlace)) {
    // Rows are read at full stored width even when they will be dropped, because the compressed
    // data can only be decoded in sequence and the next record starts after the last row.
    if (DGifGetLine(file, line.data(), static_cast<int>(width)) != GIF_OK) return false;
    if (y >= frame.height || frame.width == 0) continue;  // rows or the frame beyond the screen
    std::memcpy(frame.indices.data() + size_t{y} * frame.width, line.data(), frame.width);
  }
  const bool covers =
      frame.left == 0 && frame.top == 0 && frame.width == gif->width && frame.height == gif->height;
  // A first frame smaller than the screen leaves cleared canvas around it, so the picture can be
  // see-through even without a transparent index.
  if (frame.transparent >= 0 || (gif->frames.empty() && !covers)) gif->has_alpha = true;
  gif->frames.push_back(std::move(frame));
  return true;
}

// Reads an extension; a graphic control block sets the controls of the next image.
bool ReadExtension(GifFileType* file, GraphicsControlBlock* control) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(file, &code, &block) != GIF_OK) return false;
  // The first byte of a block is its length and the contents start after it; a graphic control
  // needs four bytes.
  if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
    DGifExtensionToGCB(block[0], block + 1, control);
  }
  // The remaining sub-blocks must be read to the end, of unknown extensions too, or the next
  // record would be looked for in the middle of this one.
  while (block) {
    if (DGifGetExtensionNext(file, &block) != GIF_OK) return false;
  }
  return true;
}

constexpr GraphicsControlBlock kNoControl = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};

}  // namespace

bool ParseGif(std::span<const uint8_t> data, uint32_t max_frames, GifFile* gif) {
  GifSource source{data.data(), data.size(), 0};
  GifHandle handle;
  int error = 0;
  handle.file = DGifOpen(&source, ReadFromMemory, &error);
  if (!handle.file) return false;
  GifFileType* file = handle.file;
  if (!SizeAllowed(file->SWidth, file->SHeight)) return false;
  *gif = GifFile{};
  gif->width = file->SWidth;
  gif->height = file->SHeight;

  GraphicsControlBlock control = kNoControl;
  uint64_t decoded_pixels = 0;
  // Once max_frames is reached the rest of the file is not looked at, so damage behind the last
  // wanted frame goes unnoticed.
  while (gif->frames.size() < max_frames) {
    GifRecordType type;
    if (DGifGetRecordType(file, &type) != GIF_OK) {
      // Files that stop right after a frame, without the trailer, still show what they hold.
      return !gif->frames.empty() && source.offset == source.size;
    }
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!ReadExtension(file, &control)) return false;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(file) != GIF_OK) return false;
    // Counts stored sizes, not clipped ones, because rows beyond the screen are decoded as well.
    // The sum is tested before ReadFrame does that work.
    decoded_pixels += uint64_t{static_cast<uint32_t>(file->Image.Width)} *
                      static_cast<uint32_t>(file->Image.Height);
    if (decoded_pixels > kMaxGifFramePixels || gif->frames.size() >= kMaxGifFrames) return false;
    if (!ReadFrame(file, control, gif)) return false;
    // A graphic control holds for one image only; without the reset, its transparency and delay
    // would carry over to later frames.
    control = kNoControl;
  }
  return !gif->frames.empty();
}

void GifComposer::Restart() {
  // Zero is alpha 0, so the canvas starts out see-through.
  canvas_.assign(size_t{gif_.width} * gif_.height, 0);
  saved_.clear();
  shown_ = -1;
}

void GifComposer::DisposeShown() {
  const GifFrame& frame = gif_.frames[shown_];
  // Only the frame's own rectangle is cleared; modes 0 and 1 match neither branch and leave the
  // canvas alone.
  if (frame.disposal == DISPOSE_BACKGROUND) {
    for (uint32_t y = 0; y < frame.height; ++y) {
      uint32_t* row = canvas_.data() + size_t{frame.top + y} * gif_.width + frame.left;
      std::fill(row, row + frame.width, 0u);
    }
  } else if (frame.disposal == DISPOSE_PREVIOUS && !saved_.empty()) {
    canvas_ = saved_;
  }
}

void GifComposer::Paint(const GifFrame& frame) {
  for (uint32_t y = 0; y < frame.height; ++y) {
    const uint8_t* index = frame.indices.data() + size_t{y} * frame.width;
    uint32_t* row = canvas_.data() + size_t{frame.top + y} * gif_.width + frame.left;
    for (uint32_t x = 0; x < frame.width; ++x) {
      // Transparent pixels keep what earlier frames painted. With no transparent index the value
      // is -1, which no byte equals, so every pixel is painted.
      if (index[x] != frame.transparent) row[x] = frame.palette[index[x]];
    }
  }
}

bool GifComposer::Compose(uint32_t index, Pixels* out) {
  if (index >= gif_.frames.size()) return false;
  // Asking again for the frame already shown neither restarts nor paints; the canvas is simply
  // copied out once more.
  if (shown_ < 0 || static_cast<int>(index) < shown_) Restart();
  while (shown_ < static_cast<int>(index)) {
    // Disposal waits until the next frame is wanted, because the shown frame must stay visible
    // until then. Going from frame 0 to 2 disposes 0, paints 1, disposes 1 and paints 2.
    if (shown_ >= 0) DisposeShown();
    const GifFrame& next = gif_.frames[shown_ + 1];
    // Saved after the last frame's disposal and before painting, so restoring brings back exactly
    // what this frame covered.
    if (next.disposal == DISPOSE_PREVIOUS) saved_ = canvas_;
    Paint(next);
    ++shown_;
  }
  out->width = gif_.width;
  out->height = gif_.height;
  // A copy, since the canvas is the starting point for the next frame.
  out->argb = canvas_;
  return true;
}

}  // namespace imaging
