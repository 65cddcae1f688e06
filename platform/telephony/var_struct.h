// The variable-sized structures of telephony: a fixed part, then strings and arrays at offsets
// from the structure's start, within the size the caller gave. What does not fit is left out
// (its size and offset 0) but still counts in the needed size. Internal to platform/telephony/.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/base/types.h"

namespace var_struct {

class Filler {
 public:
  Filler(void* base, DWORD total, DWORD fixed)
      : base_(static_cast<BYTE*>(base)), total_(total), used_(fixed), needed_(fixed) {}

  void Bytes(const void* data, size_t size, DWORD* size_field, DWORD* offset_field) {
    *size_field = *offset_field = 0;
    needed_ += DWORD(size);
    if (size == 0 || size > total_ - used_) return;
    std::memcpy(base_ + used_, data, size);
    *size_field = DWORD(size);
    *offset_field = used_;
    used_ += DWORD(size);
  }
  // With its terminating zero; an empty text is left out.
  void Text(const std::u16string& text, DWORD* size_field, DWORD* offset_field) {
    if (text.empty()) {
      *size_field = *offset_field = 0;
      return;
    }
    Bytes(text.c_str(), (text.size() + 1) * sizeof(WCHAR), size_field, offset_field);
  }
  void Finish(DWORD* needed_field, DWORD* used_field) const {
    *needed_field = needed_;
    *used_field = used_;
  }

 private:
  BYTE* base_;
  DWORD total_;
  DWORD used_;
  DWORD needed_;
};

// A text the caller placed in its structure; false when it lies outside `total` bytes.
inline bool ReadText(const void* base, DWORD total, DWORD size, DWORD offset, std::u16string* out) {
  out->clear();
  if (size == 0) return true;
  if (offset > total || size > total - offset || size % sizeof(WCHAR)) return false;
  const BYTE* at = static_cast<const BYTE*>(base) + offset;
  std::u16string text(size / sizeof(WCHAR), u'\0');
  std::memcpy(text.data(), at, size);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  *out = text.substr(0, text.find(u'\0'));
  return true;
}

}  // namespace var_struct
