// UTF-8 <-> UTF-16 for the platform's own use (host file names, the daemon's protocol, logs).
// Invalid input (a lone surrogate, a bad UTF-8 sequence) becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace utf {

std::string ToUtf8(std::u16string_view text);
std::string ToUtf8(const WCHAR* text);  // null gives ""
std::u16string ToUtf16(std::string_view text);

}  // namespace utf
