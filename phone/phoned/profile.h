// The device profile (phone/profiles/NAME.json): a flat JSON object of numbers, strings, booleans
// and lists of strings, read by the families that the device's make decides.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace profile {

class Profile {
 public:
  explicit Profile(std::string text) : text_(std::move(text)) {}

  bool Number(const char* key, uint32_t* out) const {
    size_t at = ValueOf(key);
    if (at >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[at]))) return false;
    *out = uint32_t(std::strtoul(text_.c_str() + at, nullptr, 10));
    return true;
  }
  bool Text(const char* key, std::string* out) const {
    size_t at = ValueOf(key);
    return at < text_.size() && ReadString(&at, out);
  }
  bool Flag(const char* key) const { return text_.compare(ValueOf(key), 4, "true") == 0; }
  bool Has(const char* key) const { return ValueOf(key) != std::string::npos; }
  std::vector<std::string> List(const char* key) const {
    std::vector<std::string> out;
    size_t at = ValueOf(key);
    if (at >= text_.size() || text_[at] != '[') return out;
    for (++at; at < text_.size() && text_[at] != ']'; ++at) {
      std::string item;
      if (text_[at] == '"' && ReadString(&at, &item)) out.push_back(item);
    }
    return out;
  }

 private:
  // Where the value of "key" begins (past the colon and blanks); npos without one.
  size_t ValueOf(const char* key) const {
    std::string quoted = std::string("\"") + key + "\"";
    size_t at = text_.find(quoted);
    if (at == std::string::npos) return at;
    at = text_.find_first_not_of(" \t\r\n", at + quoted.size());
    if (at == std::string::npos || text_[at] != ':') return std::string::npos;
    at = text_.find_first_not_of(" \t\r\n", at + 1);
    return at == std::string::npos ? text_.size() : at;
  }
  // A string literal at *at (its opening quote); *at ends on its closing quote.
  bool ReadString(size_t* at, std::string* out) const {
    if (text_[*at] != '"') return false;
    out->clear();
    for (size_t i = *at + 1; i < text_.size(); ++i) {
      if (text_[i] == '"') {
        *at = i;
        return true;
      }
      if (text_[i] == '\\' && i + 1 < text_.size()) ++i;
      *out += text_[i];
    }
    return false;
  }
  std::string text_;
};

// The text of the profile `name` from the profiles beside phoned; false when there is none.
bool Read(const std::string& name, std::string* text);

}  // namespace profile
