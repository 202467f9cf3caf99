// A growing buffer of texts stored end to end. Appending a short text
// copies it inline, without a call into the C library, which matters when
// millions of cell texts of a few bytes each pass through one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "core/compiler.hpp"

namespace gridpack {

class TextArena {
 public:
  TextArena() = default;
  // A moved-from arena is empty and without storage.
  TextArena(TextArena&& other) noexcept
      : data_(std::move(other.data_)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  TextArena& operator=(TextArena&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }
  TextArena(const TextArena& other) { append(other.view()); }
  TextArena& operator=(const TextArena& other) {
    if (this != &other) {
      clear();
      append(other.view());
    }
    return *this;
  }
  ~TextArena() = default;

  GRIDPACK_ALWAYS_INLINE void append(std::string_view text) {
    const std::size_t n = text.size();
    if (n == 0) return;
    if (n > capacity_ - size_) grow(n);
    copy_bytes(data_.get() + size_, text.data(), n);
    size_ += n;
  }

  // Appends the byte `first` and then `text`, as one append.
  GRIDPACK_ALWAYS_INLINE void append(char first, std::string_view text) {
    const std::size_t n = text.size() + 1;
    if (n > capacity_ - size_) grow(n);
    data_[size_] = first;
    copy_bytes(data_.get() + size_ + 1, text.data(), text.size());
    size_ += n;
  }

  // Makes room for `capacity` bytes in all, keeping the contents.
  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
  }

  // Empties the arena, keeping its storage.
  void clear() { size_ = 0; }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  // Copies n bytes with a few fixed-size moves when n is small: two
  // overlapping words cover any length between one word and two.
  static void copy_bytes(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
      std::uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
      std::uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + n - 4, &tail, 4);
    } else if (n > 0 && n < 4) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    } else if (n > 16) {
      std::memcpy(to, from, n);
    }
  }

  GRIDPACK_NOINLINE void grow(std::size_t more) { reserve(std::max(size_ + more, capacity_ * 2 + 64)); }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace gridpack
