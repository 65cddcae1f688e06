// JPEG through libjpeg-turbo, which scales by n/8 while decoding, so big photos are never decoded
// at full size for a small result. libjpeg reports errors by longjmp back to RunJpeg; the functions
// it can jump out of (ReadJpeg and the callbacks) hold no C++ objects of their own.
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>
// after jpeglib.h
#include <jerror.h>

#include "platform/imaging/codecs.h"

namespace imaging {
namespace {

constexpr int kMaxScans = 500;  // progressive files with more scans are hostile, not photos

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
  bool truncated;
};

void OnJpegError(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

// A file that ends early decodes on as grey in libjpeg; the service fails it like the others.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    reinterpret_cast<JpegError*>(cinfo->err)->truncated = true;
  }
}

void OnJpegProgress(j_common_ptr cinfo) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decompress->input_scan_number > kMaxScans) OnJpegError(cinfo);
}

// The scale n/8 (n = 1..8) giving the smallest output that still covers min_width x min_height.
void ChooseScale(jpeg_decompress_struct* cinfo, uint32_t min_width, uint32_t min_height) {
  cinfo->scale_denom = 8;
  for (unsigned n = 1; n <= 8; ++n) {
    const uint64_t w = (uint64_t{cinfo->image_width} * n + 7) / 8;
    const uint64_t h = (uint64_t{cinfo->image_height} * n + 7) / 8;
    if (n == 8 || (w >= min_width && h >= min_height)) {
      cinfo->scale_num = n;
      return;
    }
  }
}

bool ReadJpeg(jpeg_decompress_struct* cinfo, JpegError* error, uint32_t min_width,
              uint32_t min_height, Header* header, Pixels* out, std::vector<uint8_t>* row) {
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (!SizeAllowed(cinfo->image_width, cinfo->image_height)) return false;
  *header = {Codec::Jpeg, cinfo->image_width, cinfo->image_height, false};
  if (!out) return true;

  cinfo->out_color_space = JCS_RGB;
  ChooseScale(cinfo, min_width, min_height);
  jpeg_start_decompress(cinfo);
  const uint32_t width = cinfo->output_width;
  const uint32_t height = cinfo->output_height;
  if (cinfo->output_components != 3 || !SizeAllowed(width, height)) return false;
  out->width = width;
  out->height = height;
  out->argb.assign(size_t{width} * height, 0);
  row->resize(size_t{width} * 3);
  while (cinfo->output_scanline < height) {
    const uint32_t y = cinfo->output_scanline;
    JSAMPROW rows[1] = {row->data()};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
    uint32_t* target = out->argb.data() + size_t{y} * width;
    const uint8_t* rgb = row->data();
    for (uint32_t x = 0; x < width; ++x, rgb += 3) {
      target[x] = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    }
  }
  jpeg_finish_decompress(cinfo);
  return !error->truncated;
}

// Header only when `out` is null.
bool RunJpeg(std::span<const uint8_t> data, uint32_t min_width, uint32_t min_height, Header* header,
             Pixels* out) {
  jpeg_decompress_struct cinfo{};
  JpegError error{};
  jpeg_progress_mgr progress{};
  std::vector<uint8_t> row;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  error.manager.emit_message = OnJpegMessage;
  progress.progress_monitor = OnJpegProgress;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  const bool ok = ReadJpeg(&cinfo, &error, min_width, min_height, header, out, &row);
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

}  // namespace

bool ReadJpegHeader(std::span<const uint8_t> data, Header* header) {
  return RunJpeg(data, 0, 0, header, nullptr);
}

bool DecodeJpeg(std::span<const uint8_t> data, uint32_t min_width, uint32_t min_height,
                Pixels* out) {
  Header header;
  Pixels decoded;
  if (!RunJpeg(data, min_width, min_height, &header, &decoded)) return false;
  *out = std::move(decoded);
  return true;
}

}  // namespace imaging
