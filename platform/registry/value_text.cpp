/*
 * Turns registry data into JSON text and command-line text back into registry data. DataJson picks
 * its form from the type and size of the bytes; ParseData picks a parser from the type alone and
 * reports what that parser refuses. Strings are UTF-16 in the data and UTF-8 in the text, so both
 * directions convert through utf. The two are not exact inverses: DataJson puts quotes around a
 * REG_SZ or hex data, while ParseData takes both bare.
 */
#include "platform/registry/value_text.h"

#include "platform/base/json.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/utf.h"
#include "platform/registry/registry.h"

namespace regtext {
namespace {

struct TypeEntry {
  DWORD type;
  const char* name;
};
// Serves both lookups, TypeName and TypeFromName, so a type added here gains both directions at
// once.
constexpr TypeEntry kTypes[] = {{REG_NONE, "REG_NONE"},           {REG_SZ, "REG_SZ"},
                                {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
                                {REG_DWORD, "REG_DWORD"},         {REG_MULTI_SZ, "REG_MULTI_SZ"}};

// Copies instead of casting the pointer, since a byte vector promises no alignment for char16_t.
// Five bytes give two characters.
std::u16string Chars(const std::vector<uint8_t>& data) {
  std::u16string s(data.size() / 2, u'\0');  // an odd last byte is no character
  if (!s.empty()) std::memcpy(s.data(), data.data(), s.size() * 2);
  return s;
}

// Adds to what is there, so ParseStrings can call it once an item. The terminating zero is always
// written: "ab" adds 6 bytes.
void Append(std::vector<uint8_t>* data, const std::u16string& s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  data->insert(data->end(), p, p + s.size() * 2);
  data->push_back(0);
  data->push_back(0);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseDword(const std::string& text, std::vector<uint8_t>* data) {
  // strtoull accepts a minus sign and wraps the value round, so it is refused first.
  if (text.empty() || text[0] == '-') return false;
  // strtoull leaves errno alone on success; a stale error would otherwise look like an overflow.
  errno = 0;
  char* end = nullptr;
  // Base 0 reads the prefix: "0x10" is 16, "16" is 16 and "010" is octal 8.
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno || *end || v > 0xFFFFFFFFull) return false;
  uint32_t d = uint32_t(v);
  const auto* p = reinterpret_cast<const uint8_t*>(&d);
  data->assign(p, p + 4);
  return true;
}

// Takes digits of either case, high half first: "0aFF" gives the bytes 0x0A and 0xFF. Empty text
// is valid and gives no bytes. A bad digit leaves the bytes before it in *data.
bool ParseHex(const std::string& text, std::vector<uint8_t>* data) {
  if (text.size() % 2) return false;
  data->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    data->push_back(uint8_t(hi * 16 + lo));
  }
  return true;
}

// One JSON string at text[*at] (the opening quote); its UTF-8 contents in *out.
bool ParseString(const std::string& text, size_t* at, std::string* out) {
  size_t i = *at + 1;
  out->clear();
  while (i < text.size() && text[i] != '"') {
    char c = text[i++];
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (i >= text.size()) return false;
    char e = text[i++];
    switch (e) {
      case 'n':
        *out += '\n';
        break;
      case 't':
        *out += '\t';
        break;
      case 'r':
        *out += '\r';
        break;
      case '"':
      case '\\':
      case '/':
        *out += e;
        break;
      case 'u': {
        if (i + 4 > text.size()) return false;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
          int d = HexDigit(text[i + k]);
          if (d < 0) return false;
          v = v * 16 + unsigned(d);
        }
        i += 4;
        *out += utf::ToUtf8(std::u16string(1, char16_t(v)));
        break;
      }
      default:
        return false;
    }
  }
  // The text ended before the closing quote. *at has not moved on any failure.
  if (i >= text.size()) return false;
  *at = i + 1;
  return true;
}

void SkipBlanks(const std::string& text, size_t* at) {
  while (*at < text.size() && (text[*at] == ' ' || text[*at] == '\t' || text[*at] == '\n')) ++*at;
}

// Builds the stored form of a REG_MULTI_SZ: ["a", "b"] becomes a 0 b 0 0 in characters, 10 bytes,
// and [] becomes a lone zero character.
bool ParseStrings(const std::string& text, std::vector<uint8_t>* data) {
  size_t at = 0;
  SkipBlanks(text, &at);
  if (at >= text.size() || text[at++] != '[') return false;
  data->clear();
  SkipBlanks(text, &at);
  bool first = true;
  while (at < text.size() && text[at] != ']') {
    if (!first) {
      if (text[at++] != ',') return false;
      SkipBlanks(text, &at);
    }
    std::string item;
    // A comma must be followed by another string: in ["a",] the item found is ']' and the list is
    // refused. The bounds test comes first because the blanks after the comma may run to the end.
    if (at >= text.size() || text[at] != '"' || !ParseString(text, &at, &item)) return false;
    Append(data, utf::ToUtf16(item));
    SkipBlanks(text, &at);
    first = false;
  }
  if (at >= text.size()) return false;
  SkipBlanks(text, &++at);
  data->push_back(0);  // the list's closing empty string
  data->push_back(0);
  // Only blanks may follow the ']'.
  return at == text.size();
}

}  // namespace

// The result is a literal and never null, so it can go straight into a std::string.
const char* TypeName(DWORD type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.name;
  return "";
}

// Compares with case; *type is left alone when the name is unknown.
bool TypeFromName(const std::string& name, DWORD* type) {
  for (const auto& t : kTypes) {
    if (name == t.name) {
      *type = t.type;
      return true;
    }
  }
  return false;
}

std::string Quote(const std::string& utf8) { return json::Quote(utf8); }

std::string DataJson(DWORD type, const std::vector<uint8_t>& data) {
  // A REG_DWORD of another size falls through to the hex form at the end, so odd data is still
  // shown.
  if (type == REG_DWORD && data.size() == 4) {
    uint32_t d;
    std::memcpy(&d, data.data(), 4);
    return std::to_string(d);
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::u16string s = Chars(data);
    // Without a zero, find gives npos and substr keeps the whole text.
    return Quote(utf::ToUtf8(s.substr(0, s.find(u'\0'))));
  }
  if (type == REG_MULTI_SZ) {
    std::u16string s = Chars(data);
    std::string out = "[";
    // Stops at the first empty string, which closes the list, or at the end of data that lacks
    // one.
    for (size_t start = 0; start < s.size() && s[start] != u'\0';) {
      size_t end = s.find(u'\0', start);
      if (end == std::u16string::npos) end = s.size();
      if (out.size() > 1) out += ", ";
      out += Quote(utf::ToUtf8(s.substr(start, end - start)));
      start = end + 1;
    }
    return out + "]";
  }
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : data) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return Quote(hex);
}

// *error is written only on failure, and *data may then hold a partial result. The string types
// accept every text; types without a case of their own are read as hex.
bool ParseData(DWORD type, const std::string& text, std::vector<uint8_t>* data,
               std::string* error) {
  bool ok = false;
  data->clear();
  switch (type) {
    case REG_DWORD:
      ok = ParseDword(text, data);
      if (!ok) *error = "a REG_DWORD is a number from 0 to 4294967295: " + text;
      return ok;
    case REG_SZ:
    case REG_EXPAND_SZ:
      Append(data, utf::ToUtf16(text));
      return true;
    case REG_MULTI_SZ:
      ok = ParseStrings(text, data);
      if (!ok) *error = "a REG_MULTI_SZ is a JSON array of strings: " + text;
      return ok;
    default:
      ok = ParseHex(text, data);
      if (!ok) *error = std::string(TypeName(type)) + " data is pairs of hex digits: " + text;
      return ok;
  }
}

}  // namespace regtext
