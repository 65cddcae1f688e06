// Small PNG and GIF files made for the decoding tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace common_test {

// A PNG of w x h pixels; `argb` gives pixel (x, y) as 0xAARRGGBB. With `alpha` false the file has
// no alpha channel.
std::vector<uint8_t> MakePng(int w, int h, bool alpha,
                             const std::function<uint32_t(int x, int y)>& argb);

// An animated GIF of `colours.size()` frames of w x h pixels, frame i filled with colours[i]
// (0xRRGGBB) and shown for delays[i] hundredths of a second.
std::vector<uint8_t> MakeGif(int w, int h, const std::vector<uint32_t>& colours,
                             const std::vector<int>& delays);

}  // namespace common_test
