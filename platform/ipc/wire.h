// Byte encoding of the requests between the platform and phoned: little-endian numbers,
// UTF-16 strings and byte blobs with a 32-bit length. Shared by both sides.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace ipc {

class Writer {
 public:
  Writer& U8(uint8_t v) { return Raw(&v, 1); }
  Writer& U16(uint16_t v) { return Raw(&v, 2); }
  Writer& U32(uint32_t v) { return Raw(&v, 4); }
  Writer& U64(uint64_t v) { return Raw(&v, 8); }
  Writer& I32(int32_t v) { return Raw(&v, 4); }
  Writer& I64(int64_t v) { return Raw(&v, 8); }
  Writer& Bytes(const void* data, size_t size) {
    U32(static_cast<uint32_t>(size));
    return Raw(data, size);
  }
  Writer& Str(const std::string& s) { return Bytes(s.data(), s.size()); }
  Writer& WStr(const std::u16string& s) { return Bytes(s.data(), s.size() * 2); }
  Writer& WStr(const WCHAR* s) {  // null pointer and "" both travel as empty
    size_t n = 0;
    if (s) while (s[n]) ++n;
    return Bytes(s, n * 2);
  }
  Writer& Raw(const void* data, size_t size) {
    // resize and copy: GCC 12 reports a false overflow for insert() of a constant into an empty
    // vector
    size_t at = bytes_.size();
    bytes_.resize(at + size);
    if (size) std::memcpy(bytes_.data() + at, data, size);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads what a Writer wrote. A short or malformed message sets failed() and yields zeros, so a
// handler reads all its fields and checks once.
class Reader {
 public:
  Reader() = default;
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit Reader(const std::vector<uint8_t>& v) : data_(v.data()), size_(v.size()) {}

  uint8_t U8() { return Get<uint8_t>(); }
  uint16_t U16() { return Get<uint16_t>(); }
  uint32_t U32() { return Get<uint32_t>(); }
  uint64_t U64() { return Get<uint64_t>(); }
  int32_t I32() { return Get<int32_t>(); }
  int64_t I64() { return Get<int64_t>(); }
  std::vector<uint8_t> Bytes() {
    uint32_t n = U32();
    if (!Have(n)) return {};
    std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return out;
  }
  std::string Str() {
    std::vector<uint8_t> b = Bytes();
    return std::string(b.begin(), b.end());
  }
  std::u16string WStr() {
    uint32_t n = U32();
    if ((n & 1) || !Have(n)) {
      failed_ = true;
      return {};
    }
    std::u16string out(n / 2, u'\0');
    std::memcpy(out.data(), data_ + pos_, n);
    pos_ += n;
    return out;
  }
  bool failed() const { return failed_; }
  bool done() const { return pos_ == size_; }

 private:
  template <typename T>
  T Get() {
    T v{};
    if (!Have(sizeof(T))) return v;
    std::memcpy(&v, data_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  bool Have(size_t n) {
    if (failed_ || size_ - pos_ < n) {
      failed_ = true;
      return false;
    }
    return true;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace ipc
