// The weather parsers on any bytes: the first byte picks the parser, the rest is its input (the
// forecast file as bytes, the other texts as UTF-16). Every text a parser writes ends inside its
// buffer.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lockscreen/panels/weather.h"
#include "lockscreen/panels/weather_sources.h"

namespace {

std::u16string Utf16(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  for (char16_t& c : text)
    if (c == 0) c = u'|';
  return text;
}

void Check(const WeatherStaging& out) {
  if (std::u16string_view(out.Forecast, kWeatherTextChars).find(u'\0') ==
          std::u16string_view::npos ||
      std::u16string_view(out.IconName, MAX_PATH).find(u'\0') == std::u16string_view::npos)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t which = data[0] % 3;
  ++data;
  --size;
  WeatherStaging out;
  if (which == 0) {
    ParseWeatherPanelForecast(std::string(reinterpret_cast<const char*>(data), size), 46001,
                              size & 1, out);
    Check(out);
  } else if (which == 1) {
    const std::u16string text = Utf16(data, size);
    ParseUserWeather(text.c_str(), out);
    Check(out);
  } else {
    const std::u16string text = Utf16(data, size);
    WCHAR value[kKeyTextChars + 1], field[17];
    value[kKeyTextChars] = u'#';
    field[16] = u'#';
    GetKeyNumber(text.c_str(), u"thi=");
    GetKeyText(text.c_str(), u"fd=", value);
    GetListField(text.c_str(), int(size % 7), field, 16);
    if (value[kKeyTextChars] != u'#' || field[16] != u'#') std::abort();
  }
  return 0;
}
