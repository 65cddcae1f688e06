// A file of the device folder mapped read-write and shared, for the mapping's life. Moves, does not
// copy. Internal to the platform and the phone.
#pragma once

#include <cstddef>

// Grows the open file `fd` to `size` bytes with its blocks reserved on the disk, so that writing
// through a mapping can never find the disk full (that would be SIGBUS). False with errno set.
bool Reserve(int fd, size_t size);

class SharedFile {
 public:
  SharedFile() = default;
  ~SharedFile() { Reset(); }
  SharedFile(SharedFile&& other) noexcept;
  SharedFile& operator=(SharedFile&& other) noexcept;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  // Maps `size` bytes of the open file `fd` (the caller closes it), in place of any earlier
  // mapping.
  bool Map(int fd, size_t size);
  void Reset();
  void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};
