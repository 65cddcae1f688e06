// Picture files the lock screen's tests lay down on a device: BMPs and GIFs of one colour a frame.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace lockscreen_test {

// A 24-bit BMP of one colour (0x00BBGGRR).
void WriteBmp(const std::filesystem::path& file, int w, int h, COLORREF colour);
// A GIF of one colour a frame, each `delay` hundredths of a second; false when giflib refused.
bool WriteGif(const std::filesystem::path& file, int w, int h, const std::vector<COLORREF>& frames,
              int delay);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace lockscreen_test
