// Scaling of decoded pixels. Separable: each result row is a weighted sum of source rows, each
// result pixel a weighted sum of that row's pixels, in premultiplied alpha.
#include <algorithm>
#include <cmath>

#include "platform/imaging/codecs.h"

namespace imaging {
namespace {

struct Tap {
  uint32_t source;
  float weight;
};

// For each result index, the source indices it is made of: [begin[i], begin[i + 1]) of `taps`.
struct Taps {
  std::vector<uint32_t> begin;
  std::vector<Tap> taps;
};

// Shrinking: each result pixel averages the source span it covers, partial pixels by coverage.
void AddAreaTaps(uint32_t from, uint32_t to, Taps* out) {
  const double span = static_cast<double>(from) / to;
  for (uint32_t i = 0; i < to; ++i) {
    out->begin.push_back(static_cast<uint32_t>(out->taps.size()));
    const double start = i * span, end = start + span;
    for (uint32_t j = static_cast<uint32_t>(start); j < from && j < end; ++j) {
      const double covered = std::min(end, j + 1.0) - std::max(start, static_cast<double>(j));
      if (covered > 0) out->taps.push_back({j, static_cast<float>(covered / span)});
    }
  }
}

// Growing (or the same size): linear between the two nearest source pixel centres.
void AddLinearTaps(uint32_t from, uint32_t to, Taps* out) {
  for (uint32_t i = 0; i < to; ++i) {
    out->begin.push_back(static_cast<uint32_t>(out->taps.size()));
    const double centre = std::clamp((i + 0.5) * from / to - 0.5, 0.0, from - 1.0);
    const uint32_t left = static_cast<uint32_t>(centre);
    const float right_weight = static_cast<float>(centre - left);
    out->taps.push_back({left, 1.0f - right_weight});
    if (right_weight > 0) out->taps.push_back({left + 1, right_weight});
  }
}

Taps MakeTaps(uint32_t from, uint32_t to) {
  Taps taps;
  if (to < from) {
    AddAreaTaps(from, to, &taps);
  } else {
    AddLinearTaps(from, to, &taps);
  }
  taps.begin.push_back(static_cast<uint32_t>(taps.taps.size()));
  return taps;
}

// Adds weight x the premultiplied source pixel into the four sums a, r, g, b.
void Accumulate(uint32_t pixel, float weight, float* sum) {
  const float a = static_cast<float>(pixel >> 24);
  const float aw = a * weight;
  sum[0] += aw;
  sum[1] += static_cast<float>(pixel >> 16 & 0xFF) * aw;
  sum[2] += static_cast<float>(pixel >> 8 & 0xFF) * aw;
  sum[3] += static_cast<float>(pixel & 0xFF) * aw;
}

uint32_t Unpremultiply(const float* sum) {
  if (sum[0] <= 0) return 0;
  auto channel = [](float v) {
    return static_cast<uint32_t>(std::clamp(std::lround(v), 0l, 255l));
  };
  return channel(sum[0]) << 24 | channel(sum[1] / sum[0]) << 16 | channel(sum[2] / sum[0]) << 8 |
         channel(sum[3] / sum[0]);
}

// One pixel's three channels in one vector, so that a tap costs one multiply and one add.
typedef float Channels __attribute__((vector_size(16)));

Channels ChannelsOf(uint32_t p) {
  return Channels{float(p >> 16 & 0xFF), float(p >> 8 & 0xFF), float(p & 0xFF), 0.0f};
}

uint32_t Clamped(float v) { return v <= 0 ? 0u : v >= 255 ? 255u : uint32_t(v + 0.5f); }

bool Opaque(const Pixels& p) {
  return std::all_of(p.argb.begin(), p.argb.end(), [](uint32_t v) { return v >> 24 == 0xFF; });
}

// An opaque picture needs no premultiplied alpha: the three channels are summed as they are.
void ResampleOpaque(const Pixels& src, const Taps& across, const Taps& down, Pixels* result) {
  std::vector<Channels> row(src.width);
  for (uint32_t j = 0; j < result->height; ++j) {
    std::fill(row.begin(), row.end(), Channels{0, 0, 0, 0});
    for (uint32_t t = down.begin[j]; t < down.begin[j + 1]; ++t) {
      const uint32_t* line = src.argb.data() + size_t{down.taps[t].source} * src.width;
      const float w = down.taps[t].weight;
      const Channels weight = {w, w, w, w};
      for (uint32_t i = 0; i < src.width; ++i) row[i] += ChannelsOf(line[i]) * weight;
    }
    uint32_t* target = result->argb.data() + size_t{j} * result->width;
    for (uint32_t i = 0; i < result->width; ++i) {
      Channels sum = {0, 0, 0, 0};
      for (uint32_t t = across.begin[i]; t < across.begin[i + 1]; ++t) {
        const float w = across.taps[t].weight;
        sum += row[across.taps[t].source] * Channels{w, w, w, w};
      }
      target[i] = 0xFF000000u | Clamped(sum[0]) << 16 | Clamped(sum[1]) << 8 | Clamped(sum[2]);
    }
  }
}

}  // namespace

bool Resample(const Pixels& src, uint32_t width, uint32_t height, Pixels* out) {
  if (!SizeAllowed(width, height) || src.width == 0 || src.height == 0) return false;
  if (width == src.width && height == src.height) {
    *out = src;
    return true;
  }
  const Taps across = MakeTaps(src.width, width);
  const Taps down = MakeTaps(src.height, height);
  if (Opaque(src)) {
    Pixels result{width, height, std::vector<uint32_t>(size_t{width} * height)};
    ResampleOpaque(src, across, down, &result);
    *out = std::move(result);
    return true;
  }
  Pixels result;
  result.width = width;
  result.height = height;
  result.argb.resize(size_t{width} * height);
  std::vector<float> row(size_t{src.width} * 4);
  for (uint32_t y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0.0f);
    for (uint32_t t = down.begin[y]; t < down.begin[y + 1]; ++t) {
      const uint32_t* line = src.argb.data() + size_t{down.taps[t].source} * src.width;
      for (uint32_t x = 0; x < src.width; ++x)
        Accumulate(line[x], down.taps[t].weight, &row[4 * x]);
    }
    uint32_t* target = result.argb.data() + size_t{y} * width;
    for (uint32_t x = 0; x < width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (uint32_t t = across.begin[x]; t < across.begin[x + 1]; ++t) {
        const float* p = &row[4 * across.taps[t].source];
        const float w = across.taps[t].weight;
        sum[0] += p[0] * w;
        sum[1] += p[1] * w;
        sum[2] += p[2] * w;
        sum[3] += p[3] * w;
      }
      target[x] = Unpremultiply(sum);
    }
  }
  *out = std::move(result);
  return true;
}

}  // namespace imaging
