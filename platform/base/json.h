// JSON text for the platform's tools and the device's trace.
#pragma once

#include <string>
#include <string_view>

namespace json {

std::string Quote(std::string_view utf8);  // a JSON string literal

}  // namespace json
