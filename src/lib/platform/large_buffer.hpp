// One large, growing byte array whose memory comes straight from the
// operating system in 2 MiB-aligned blocks marked for huge pages.
//
// Filling hundreds of megabytes of fresh memory costs a page fault per
// 4 KiB page, and on a virtual machine those faults cost more than the
// copying that causes them; with 2 MiB pages there are 512 times fewer.
// Memory reserved but never written holds no pages.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "core/compiler.hpp"
#include "core/dcheck.hpp"

namespace gridpack {

// What LargeBuffer throws when the system refuses its memory: a
// std::bad_alloc that also says how many bytes were asked for, so that the
// module that turns it into an error value can name the size.
class MemoryRefused : public std::bad_alloc {
 public:
  explicit MemoryRefused(std::size_t bytes) : bytes_(bytes) {}
  std::size_t bytes() const { return bytes_; }
  const char* what() const noexcept override { return "the system refused a large buffer"; }

 private:
  std::size_t bytes_;
};

class LargeBuffer {
 public:
  LargeBuffer() = default;
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  ~LargeBuffer();

  // The most reserve_declared() reserves: a size declared by an input file
  // is only a hint, and must not reserve much when it is false.
  static constexpr std::uint64_t kMaxDeclaredReservation = std::uint64_t{1} << 30;

  // Reserves once for contents of a size an input declares (0 when it
  // declares none), up to kMaxDeclaredReservation; past that the buffer
  // grows as it is filled. Pages of the reservation never written cost no
  // memory.
  void reserve_declared(std::uint64_t declared_size) {
    if (declared_size != 0) {
      reserve(static_cast<std::size_t>(std::min(declared_size, kMaxDeclaredReservation)));
    }
  }

  // Makes room for `capacity` bytes in all, keeping the contents. Throws
  // MemoryRefused (a std::bad_alloc) when the memory cannot be had, as a
  // standard container would.
  void reserve(std::size_t capacity);

  // Appends `bytes`, growing by doubling when needed.
  void append(std::string_view bytes) {
    if (bytes.size() > capacity_ - size_) grow(bytes.size());
    if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }

  // Cuts the contents to `size` bytes. REQUIRES: size <= this->size().
  void truncate(std::size_t size) {
    GRIDPACK_DCHECK(size <= size_);
    size_ = size;
  }

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_, size_}; }

 private:
  GRIDPACK_NOINLINE void grow(std::size_t more);
  void release();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t mapped_ = 0;  // Length of the mapping; 0 when there is none.
};

}  // namespace gridpack
