/*
 * Converts text between UTF-8 and UTF-16 one code point at a time: each direction decodes a code
 * point from its input and hands it to the append helper of the other encoding. The decoding side
 * decides how far the input advances, so a rejected unit costs one position and the conversion
 * carries on after it. No state is kept between calls.
 */
#include "platform/base/utf.h"

#include <cstdint>

namespace utf {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += char(c);
  } else if (c < 0x800) {
    *out += char(0xC0 | (c >> 6));
    *out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += char(0xE0 | (c >> 12));
    *out += char(0x80 | ((c >> 6) & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  } else {
    *out += char(0xF0 | (c >> 18));
    *out += char(0x80 | ((c >> 12) & 0x3F));
    *out += char(0x80 | ((c >> 6) & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string* out, char32_t c) {
  if (c < 0x10000) {
    *out += char16_t(c);
    return;
  }
  // Leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, which gives 0xD83D and 0xDE00.
  c -= 0x10000;
  *out += char16_t(0xD800 | (c >> 10));
  *out += char16_t(0xDC00 | (c & 0x3FF));
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Decodes one UTF-8 sequence at `text[*i]`, advancing `*i` past it (one byte for a bad one).
char32_t DecodeUtf8(std::string_view text, size_t* i) {
  auto byte = [&](size_t k) { return uint8_t(text[k]); };
  uint8_t lead = byte(*i);
  size_t length = lead < 0x80                    ? 1
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                  : lead >= 0xE0                 ? 3
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                                                 : 0;
  if (length == 0 || *i + length > text.size()) {
    ++*i;
    return length == 1 ? lead : kReplacement;
  }
  char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
  for (size_t k = 1; k < length; ++k) {
    if ((byte(*i + k) & 0xC0) != 0x80) {
      ++*i;
      return kReplacement;
    }
    c = (c << 6) | (byte(*i + k) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values past the Unicode range. E0 80 80 decodes to 0,
  // below the 0x800 a three-byte form must reach; as only one byte is skipped, it yields three
  // replacements.
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++*i;
    return kReplacement;
  }
  *i += length;
  return c;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
      AppendUtf8(&out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(&out, IsHigh(c) || IsLow(c) ? kReplacement : c);
    }
  }
  return out;
}

std::string ToUtf8(const WCHAR* text) { return text ? ToUtf8(std::u16string_view(text)) : ""; }

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for the whole result, since no sequence yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) AppendUtf16(&out, DecodeUtf8(text, &i));
  return out;
}

}  // namespace utf
