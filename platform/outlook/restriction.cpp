/*
 * Turns a restriction such as "[Start] >= 5 AND [Complete] = FALSE" into a list of conditions, and
 * applies a condition's comparison to two numbers. A Scanner holds the position in the text, and
 * the parse functions take from it in a fixed order: bracketed property, comparison, value. Values
 * of every kind become doubles, so a single comparison function serves dates, flags and levels
 * alike. Nothing here looks at items; the caller supplies the left-hand number.
 */
#include "platform/outlook/restriction.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace outlook {
namespace {

constexpr size_t kMaxNumberChars = 32;

struct Name {
  std::u16string_view text;
  Property property;
};
constexpr Name kNames[] = {
    {u"Start", Property::Start},
    {u"End", Property::End},
    {u"AllDayEvent", Property::AllDayEvent},
    {u"IsRecurring", Property::IsRecurring},
    {u"ReminderSet", Property::ReminderSet},
    {u"DueDate", Property::DueDate},
    {u"Complete", Property::Complete},
    {u"Importance", Property::Importance},
};

// Folds ASCII letters only, which is enough for the names and words compared here.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool SameWord(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

class Scanner {
 public:
  explicit Scanner(std::u16string_view text) : text_(text) {}

  bool AtEnd() {
    SkipSpaces();
    return pos_ == text_.size();
  }

  // Spaces are skipped even when the character does not match, so "< =" reads the same as "<=".
  bool Take(char16_t c) {
    SkipSpaces();
    if (pos_ == text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // A run of letters (a property name or a word).
  std::u16string_view Word() {
    SkipSpaces();
    size_t start = pos_;
    while (pos_ < text_.size() && (Lower(text_[pos_]) >= u'a' && Lower(text_[pos_]) <= u'z'))
      ++pos_;
    return text_.substr(start, pos_ - start);
  }

  bool Number(double* value) {
    SkipSpaces();
    std::string digits;
    // One character beyond the limit is collected on purpose, so that the size check can tell a
    // number that is too long from one that just fits.
    while (pos_ < text_.size() && digits.size() <= kMaxNumberChars && IsNumberChar(text_[pos_]))
      digits += char(text_[pos_++]);
    if (digits.empty() || digits.size() > kMaxNumberChars) return false;
    char* end = nullptr;
    *value = std::strtod(digits.c_str(), &end);
    // strtod must use up the whole run: "1-2" stops at the minus and fails, and "1e999" fails as
    // infinite.
    return *end == '\0' && std::isfinite(*value);
  }

 private:
  static bool IsNumberChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' ||
           c == u'E';
  }
  void SkipSpaces() {
    while (pos_ < text_.size() && (text_[pos_] == u' ' || text_[pos_] == u'\t')) ++pos_;
  }

  std::u16string_view text_;
  size_t pos_ = 0;
};

bool ParseProperty(Scanner& s, Property* property) {
  if (!s.Take(u'[')) return false;
  std::u16string_view name = s.Word();
  if (!s.Take(u']')) return false;
  for (const Name& n : kNames) {
    if (!SameWord(name, n.text)) continue;
    *property = n.property;
    return true;
  }
  return false;
}

// The one-character operators are prefixes of the longer ones, so the second character is tried
// before settling on Less or Greater.
bool ParseCompare(Scanner& s, Compare* compare) {
  if (s.Take(u'=')) {
    *compare = Compare::Equal;
  } else if (s.Take(u'<')) {
    *compare = s.Take(u'>')   ? Compare::NotEqual
               : s.Take(u'=') ? Compare::LessOrEqual
                              : Compare::Less;
  } else if (s.Take(u'>')) {
    *compare = s.Take(u'=') ? Compare::GreaterOrEqual : Compare::Greater;
  } else {
    return false;
  }
  return true;
}

bool ParseValue(Scanner& s, double* value) {
  s.Take(u'<');  // the device's date texts begin so
  // The word is read on a copy, so that s still stands before the value if it turns out to be a
  // number.
  Scanner look = s;
  std::u16string_view word = look.Word();
  if (SameWord(word, u"TRUE") || SameWord(word, u"FALSE")) {
    *value = SameWord(word, u"TRUE") ? 1 : 0;
    s = look;
    return true;
  }
  return s.Number(value);
}

}  // namespace

// The text must be one bracketed property and nothing more: "[Start] x" fails, though *property is
// already set by then.
bool ParseProperty(std::u16string_view text, Property* property) {
  Scanner s(text);
  return ParseProperty(s, property) && s.AtEnd();
}

bool ParseRestriction(std::u16string_view text, std::vector<Condition>* conditions) {
  Scanner s(text);
  std::vector<Condition> parsed;
  do {
    Condition c{};
    if (!ParseProperty(s, &c.property) || !ParseCompare(s, &c.compare) || !ParseValue(s, &c.value))
      return false;
    parsed.push_back(c);
    if (s.AtEnd()) {
      // Conditions are handed over only once the whole text has parsed, and are added to those
      // already in the list. On failure the caller's list is untouched. An empty text or a
      // trailing AND fails, because a property must follow.
      conditions->insert(conditions->end(), parsed.begin(), parsed.end());
      return true;
    }
  } while (SameWord(s.Word(), u"AND"));
  return false;
}

// Equality is exact, with no tolerance for rounding.
bool Holds(Compare compare, double left, double right) {
  switch (compare) {
    case Compare::Equal:
      return left == right;
    case Compare::NotEqual:
      return left != right;
    case Compare::Less:
      return left < right;
    case Compare::LessOrEqual:
      return left <= right;
    case Compare::Greater:
      return left > right;
    case Compare::GreaterOrEqual:
      return left >= right;
  }
  return false;
}

}  // namespace outlook
