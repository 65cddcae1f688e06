// Byte encoding of the requests between the platform and phoned: little-endian numbers,
// UTF-16 strings and byte blobs with a 32-bit length, lists as a 32-bit count and their items.
// Shared by both sides; protocol.h builds each request's encoding from these.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/types.h"

namespace ipc {

// The field types of protocol.def.
using u8 = uint8_t;
using u32 = uint32_t;
using u64 = uint64_t;
using i32 = int32_t;
using i64 = int64_t;
using str = std::string;      // UTF-8 (trace members, JSON, file names)
using wstr = std::u16string;  // the device's UTF-16
using bytes = std::vector<uint8_t>;
template <class T>
using list = std::vector<T>;

class Writer {
 public:
  Writer& U8(uint8_t v) { return Raw(&v, 1); }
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
  Writer& Raw(const void* data, size_t size) {
    // resize and copy: GCC 12 misreads an inlined range insert as an overflow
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
// reader reads all its fields and checks once.
class Reader {
 public:
  Reader() = default;
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit Reader(const std::vector<uint8_t>& v) : data_(v.data()), size_(v.size()) {}

  uint8_t U8() { return Get<uint8_t>(); }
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
  // A list of n items: each takes at least one byte, so more items than bytes left is malformed
  // (and is refused before anything is allocated for them).
  bool CanHold(uint32_t n) { return Have(n); }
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

// ---- one field: Put writes it, Get reads it back

// For each struct of protocol.def (protocol.h specialises them); a struct names its entry there
// with `Declared`.
template <class T>
struct Encoder;
template <class T>
struct Decoder;
template <class T>
concept InProtocol = requires {
  typename T::Declared;
};

template <InProtocol T>
void Put(Writer& w, const T& v) {
  Encoder<typename T::Declared>::Put(w, v);
}
template <InProtocol T>
void Get(Reader& r, T& v) {
  Decoder<typename T::Declared>::Get(r, v);
}

inline void Put(Writer& w, bool v) { w.U8(v ? 1 : 0); }
inline void Put(Writer& w, uint8_t v) { w.U8(v); }
inline void Put(Writer& w, uint32_t v) { w.U32(v); }
inline void Put(Writer& w, uint64_t v) { w.U64(v); }
inline void Put(Writer& w, int32_t v) { w.I32(v); }
inline void Put(Writer& w, int64_t v) { w.I64(v); }
inline void Put(Writer& w, const std::string& v) { w.Str(v); }
inline void Put(Writer& w, const std::u16string& v) { w.WStr(v); }
inline void Put(Writer& w, const bytes& v) { w.Bytes(v.data(), v.size()); }
template <class E>
requires std::is_enum_v<E>
void Put(Writer& w, E v) { Put(w, std::underlying_type_t<E>(v)); }
template <class T>
void Put(Writer& w, const std::vector<T>& items) {
  w.U32(uint32_t(items.size()));
  for (const T& item : items) Put(w, item);
}

inline void Get(Reader& r, bool& v) { v = r.U8() != 0; }
inline void Get(Reader& r, uint8_t& v) { v = r.U8(); }
inline void Get(Reader& r, uint32_t& v) { v = r.U32(); }
inline void Get(Reader& r, uint64_t& v) { v = r.U64(); }
inline void Get(Reader& r, int32_t& v) { v = r.I32(); }
inline void Get(Reader& r, int64_t& v) { v = r.I64(); }
inline void Get(Reader& r, std::string& v) { v = r.Str(); }
inline void Get(Reader& r, std::u16string& v) { v = r.WStr(); }
inline void Get(Reader& r, bytes& v) { v = r.Bytes(); }
template <class E>
requires std::is_enum_v<E>
void Get(Reader& r, E& v) {
  std::underlying_type_t<E> raw{};
  Get(r, raw);
  v = E(raw);
}
template <class T>
void Get(Reader& r, std::vector<T>& items) {
  uint32_t n = r.U32();
  if (!r.CanHold(n)) return;
  items.clear();
  for (uint32_t i = 0; i < n; ++i) {  // grows only with what arrived
    T item{};
    Get(r, item);
    if (r.failed()) return;
    items.push_back(std::move(item));
  }
}

// A whole message: every field, and nothing left over.
template <class T>
Writer Encode(const T& v) {
  Writer w;
  Put(w, v);
  return w;
}
template <class T>
bool Decode(Reader& r, T& out) {
  Get(r, out);
  return !r.failed() && r.done();
}
template <class T>
bool Decode(const std::vector<uint8_t>& data, T& out) {
  Reader r(data);
  return Decode(r, out);
}

}  // namespace ipc
