/*
 * Reserves disk space for a file and owns one shared mapping of it, which is unmapped on reset,
 * reassignment or destruction.
 */
#include "platform/display/shared_file.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <utility>

bool Reserve(int fd, size_t size) {
  int error = ::posix_fallocate(fd, 0, off_t(size));
  // posix_fallocate returns its error and does not set errno.
  errno = error;
  return error == 0;
}

SharedFile::SharedFile(SharedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
  if (this != &other) {
    Reset();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

bool SharedFile::Map(int fd, size_t size) {
  void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) return false;
  // Dropped only after mmap succeeded, so a failed call keeps the old mapping.
  Reset();
  data_ = base;
  size_ = size;
  return true;
}

void SharedFile::Reset() {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}
