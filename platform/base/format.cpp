/*
 * Expands printf-style UTF-16 formats into a bounded buffer. The entry points wrap the output in a
 * Sink that holds back room for the terminator, then run Format. Format copies plain text and, at
 * each percent sign, has ParseSpec fill a Spec, reads the matching argument and passes it to
 * PutInteger, PutString or PutFloat. All reads advance one shared argument list, so each
 * conversion must consume exactly the type the caller passed, or the later ones go astray.
 */
#include "platform/base/format.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/base/utf.h"

namespace {

constexpr size_t kWsprintfLimit = 1024;

// One parsed conversion; the defaults stand for whatever the format leaves out.
struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;  // -1: none given
  int size = 0;        // 0 default, 1 short, 2 64-bit
  WCHAR conversion = 0;
};

// Output collected up to a limit; the caller learns whether anything was cut.
struct Sink {
  // Room for capacity + 1 characters is needed: `length` never passes `capacity`, so out[length]
  // is always free for the terminator.
  WCHAR* out;
  size_t capacity;  // characters available before the terminator
  size_t length = 0;
  bool cut = false;

  // Once full, further characters are dropped and only `cut` records it; formatting runs on to the
  // end.
  void Put(WCHAR c) {
    if (length < capacity)
      out[length++] = c;
    else
      cut = true;
  }
  void Repeat(WCHAR c, int n) {
    for (int i = 0; i < n; ++i) Put(c);
  }
};

// Starts just after the percent sign and returns the position after the conversion character. The
// list comes by pointer so that a width or precision given as * advances the caller's copy.
const WCHAR* ParseSpec(const WCHAR* p, va_list* args, Spec* spec) {
  for (;; ++p) {
    if (*p == u'-')
      spec->left = true;
    else if (*p == u'+')
      spec->plus = true;
    else if (*p == u' ')
      spec->space = true;
    else if (*p == u'0')
      spec->zero = true;
    else if (*p == u'#')
      spec->alternate = true;
    else
      break;
  }
  if (*p == u'*') {
    spec->width = va_arg(*args, int);
    // A negative * width means left alignment: -8 acts like the flag - with width 8.
    if (spec->width < 0) {
      spec->left = true;
      spec->width = -spec->width;
    }
    ++p;
  }
  for (; *p >= u'0' && *p <= u'9'; ++p) spec->width = spec->width * 10 + (*p - u'0');
  if (*p == u'.') {
    ++p;
    // A dot without digits is precision 0, not the default.
    spec->precision = 0;
    if (*p == u'*') {
      spec->precision = va_arg(*args, int);
      // A negative * precision counts as none given.
      if (spec->precision < 0) spec->precision = -1;
      ++p;
    }
    for (; *p >= u'0' && *p <= u'9'; ++p) spec->precision = spec->precision * 10 + (*p - u'0');
  }
  if (*p == u'h') {
    spec->size = 1;
    ++p;
  } else if (p[0] == u'l' && p[1] == u'l') {
    spec->size = 2;
    p += 2;
  } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
    spec->size = 2;
    p += 3;
  } else if (*p == u'l' || *p == u'w') {
    ++p;  // the device's long is 32 bits; %ls is a wide string as %s is
  }
  spec->conversion = *p;
  // At the end of the format the pointer stays on the terminator, so Format's loop ends instead of
  // running past it.
  return *p ? p + 1 : p;
}

// Pads `body` (already with its sign or prefix at the front, `prefix_length` characters of it)
// to the width.
void PutPadded(Sink* sink, const Spec& spec, const std::u16string& body, size_t prefix_length,
               bool zero_pad) {
  // A body wider than the field is never shortened; the padding is just 0.
  int pad = spec.width > int(body.size()) ? spec.width - int(body.size()) : 0;
  // Left alignment wins over the zero flag, as zeros on the right would change the number.
  if (spec.left) {
    for (WCHAR c : body) sink->Put(c);
    sink->Repeat(u' ', pad);
    return;
  }
  // Zeros go between prefix and digits: "-42" with a one-character prefix and width 6 becomes
  // "-00042", against "   -42" with spaces.
  if (zero_pad) {
    for (size_t i = 0; i < prefix_length; ++i) sink->Put(body[i]);
    sink->Repeat(u'0', pad);
    for (size_t i = prefix_length; i < body.size(); ++i) sink->Put(body[i]);
    return;
  }
  sink->Repeat(u' ', pad);
  for (WCHAR c : body) sink->Put(c);
}

// Reads the argument of an integer conversion; the value's sign goes to `*negative`.
uint64_t ReadInteger(const Spec& spec, va_list* args, bool* negative) {
  bool is_signed = spec.conversion == u'd' || spec.conversion == u'i';
  *negative = false;
  if (spec.size == 2) {
    int64_t v = va_arg(*args, int64_t);
    if (!is_signed) return uint64_t(v);
    *negative = v < 0;
    // Negated as unsigned, so the lowest 64-bit value yields 2^63 without signed overflow.
    return *negative ? 0 - uint64_t(v) : uint64_t(v);
  }
  int v = va_arg(*args, int);
  // A short arrives promoted to int and is cut back here: 0x18000 reads as 32768 with %hu and
  // -32768 with %hd.
  if (spec.size == 1)
    v = is_signed ? int(static_cast<short>(v)) : int(static_cast<unsigned short>(v));
  if (!is_signed) return static_cast<unsigned>(v);
  *negative = v < 0;
  // Widened before negating, so -1 gives 1 and the lowest int gives 2^31.
  return *negative ? 0 - uint64_t(int64_t(v)) : uint64_t(v);
}

void PutInteger(Sink* sink, const Spec& spec, bool negative, uint64_t magnitude) {
  bool is_signed = spec.conversion == u'd' || spec.conversion == u'i';
  unsigned base = 10;
  const char* digits = "0123456789abcdef";
  if (spec.conversion == u'x') base = 16;
  if (spec.conversion == u'X') {
    base = 16;
    digits = "0123456789ABCDEF";
  }
  if (spec.conversion == u'o') base = 8;

  std::u16string number;
  // Digits are built from the lowest up, each put in front. Zero yields none, which the next line
  // relies on.
  for (uint64_t m = magnitude; m; m /= base) number.insert(number.begin(), WCHAR(digits[m % base]));
  // Without a precision zero prints as "0"; with precision 0 it prints no digits, and with 3 it
  // prints "000".
  if (spec.precision < 0 && number.empty()) number = u"0";
  while (int(number.size()) < spec.precision) number.insert(number.begin(), u'0');

  std::u16string prefix;
  if (negative)
    prefix = u"-";
  else if (is_signed && spec.plus)
    prefix = u"+";
  else if (is_signed && spec.space)
    prefix = u" ";
  if (spec.alternate && magnitude && base == 16) prefix += spec.conversion == u'X' ? u"0X" : u"0x";
  // Octal gets its leading 0 only if the precision has not already supplied one. An empty number
  // reads as a zero character here, so %#.0o of zero still prints "0".
  if (spec.alternate && base == 8 && number[0] != u'0') prefix += u"0";
  // An explicit precision switches zero padding off: %05.3d of 7 gives "  007".
  PutPadded(sink, spec, prefix + number, prefix.size(), spec.zero && spec.precision < 0);
}

void PutString(Sink* sink, const Spec& spec, std::u16string text) {
  // Precision counts UTF-16 units, also for narrow strings, which are converted before they get
  // here.
  if (spec.precision >= 0 && text.size() > size_t(spec.precision))
    text.resize(size_t(spec.precision));
  PutPadded(sink, spec, text, 0, false);
}

std::u16string WideString(const WCHAR* text) { return text ? std::u16string(text) : u"(null)"; }

// Narrow strings are the platform's own, in UTF-8.
std::u16string NarrowString(const char* text) { return text ? utf::ToUtf16(text) : u"(null)"; }

// Rebuilds a narrow format with the same flags and lets snprintf do the digits, width included.
// Format passes only e, E, f, g and G here.
void PutFloat(Sink* sink, const Spec& spec, double value) {
  std::string format = "%";
  if (spec.left) format += '-';
  if (spec.plus) format += '+';
  if (spec.space) format += ' ';
  if (spec.zero) format += '0';
  if (spec.alternate) format += '#';
  format += "*.*";
  format += char(spec.conversion);
  char buffer[512];
  int precision = spec.precision < 0 ? 6 : spec.precision;
  int n = std::snprintf(buffer, sizeof buffer, format.c_str(), spec.width, precision, value);
  // snprintf returns the full length even when the buffer is too small, so the copy stops at 511
  // characters; a negative result copies nothing.
  for (int i = 0; i < n && i < int(sizeof buffer) - 1; ++i) sink->Put(WCHAR(buffer[i]));
}

// In a wide format %S, %C, %hs and %hc take narrow arguments.
bool Narrow(const Spec& spec) {
  return spec.conversion == u'S' || spec.conversion == u'C' || spec.size == 1;
}

void Format(Sink* sink, const WCHAR* format, va_list args) {
  va_list ap;
  // ParseSpec needs a pointer to the list, and on some platforms a va_list parameter has decayed
  // to a pointer, so the address is taken of a local copy.
  va_copy(ap, args);
  for (const WCHAR* p = format; *p;) {
    if (*p != u'%') {
      sink->Put(*p++);
      continue;
    }
    Spec spec;
    p = ParseSpec(p + 1, &ap, &spec);
    switch (spec.conversion) {
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        bool negative;
        uint64_t magnitude = ReadInteger(spec, &ap, &negative);
        PutInteger(sink, spec, negative, magnitude);
        break;
      }
      case u's':
      case u'S':
        if (Narrow(spec))
          PutString(sink, spec, NarrowString(va_arg(ap, const char*)));
        else
          PutString(sink, spec, WideString(va_arg(ap, const WCHAR*)));
        break;
      case u'c':
      case u'C': {
        // A char or WCHAR is promoted to int when passed through an ellipsis.
        int c = va_arg(ap, int);
        PutString(
            sink, spec,
            std::u16string(1, Narrow(spec) ? WCHAR(static_cast<unsigned char>(c)) : WCHAR(c)));
        break;
      }
      case u'p': {
        Spec hex = spec;
        hex.conversion = u'X';
        // The precision supplies leading zeros to the pointer's full width: 16 digits where
        // pointers are 8 bytes.
        hex.precision = int(sizeof(void*) * 2);
        PutInteger(sink, hex, false, reinterpret_cast<uintptr_t>(va_arg(ap, void*)));
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'g':
      case u'G':
        PutFloat(sink, spec, va_arg(ap, double));
        break;
      case u'%':
        sink->Put(u'%');
        break;
      // The format ended within a conversion; nothing is printed.
      case 0:
        break;
      default:  // unknown conversion: shown as it stands
        sink->Put(spec.conversion);
        break;
    }
  }
  va_end(ap);
}

}  // namespace

int _vsnwprintf(WCHAR* out, size_t count, const WCHAR* format, va_list args) {
  if (!out || count == 0 || !format) return -1;
  // With a count of 1 the capacity is 0: any text at all is cut and only the terminator is
  // written.
  Sink sink{out, count - 1};
  Format(&sink, format, args);
  out[sink.length] = 0;
  // "12345" into a count of 4 leaves "123" and returns -1.
  return sink.cut ? -1 : int(sink.length);
}

int _snwprintf(WCHAR* out, size_t count, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(out, count, format, args);
  va_end(args);
  return n;
}

int wvsprintf(WCHAR* out, const WCHAR* format, va_list args) {
  if (!out || !format) return 0;
  // No size is passed in, so the caller's buffer must hold up to 1024 characters. A cut is not
  // reported; the result is then 1023.
  Sink sink{out, kWsprintfLimit - 1};
  Format(&sink, format, args);
  out[sink.length] = 0;
  return int(sink.length);
}

int wsprintf(WCHAR* out, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintf(out, format, args);
  va_end(args);
  return n;
}
