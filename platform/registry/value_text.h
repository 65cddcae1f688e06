// How the device's tools show registry values (the phone command, phoned's trace): a REG_DWORD as
// a number, a REG_SZ as a string, REG_BINARY (and REG_NONE) as lower-case hex, a REG_MULTI_SZ as an
// array of strings. Internal to the platform and the phone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace regtext {

const char* TypeName(DWORD type);  // "REG_DWORD"; "" for a type the registry does not keep
bool TypeFromName(const std::string& name, DWORD* type);

std::string Quote(const std::string& utf8);  // a JSON string
std::string DataJson(DWORD type, const std::vector<uint8_t>& data);
// The command line's form of a value's data: a number (decimal or 0x hex), a text, hex digits, or a
// JSON array of strings. A text is stored with its terminating zero.
bool ParseData(DWORD type, const std::string& text, std::vector<uint8_t>* data, std::string* error);

}  // namespace regtext
