// A value that the UI thread and the service's workers share without a lock (an atomic). Unlike
// std::atomic it can be copied, so that a module's state resets with `= {}`.
#pragma once

#include <atomic>

template <typename T>
struct Shared : std::atomic<T> {
  constexpr Shared(T value = T()) noexcept : std::atomic<T>(value) {}
  Shared(const Shared& other) noexcept : std::atomic<T>(other.load()) {}
  Shared& operator=(const Shared& other) noexcept {
    this->store(other.load());
    return *this;
  }
  using std::atomic<T>::operator=;
};
