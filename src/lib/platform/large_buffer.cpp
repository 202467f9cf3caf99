/*
 * Keeps bytes in one block owned by a single object. grow() chooses a size and reserve() moves the
 * bytes to a larger block, which invalidates pointers into the old one.
 */
#include "platform/large_buffer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/system_memory.hpp"

namespace gridpack {
namespace {

std::size_t round_up(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

LargeBuffer::~LargeBuffer() { release(); }

void LargeBuffer::release() {
  if (mapped_ != 0) system_memory::release(data_, mapped_);
  data_ = nullptr;
  size_ = capacity_ = mapped_ = 0;
}

void LargeBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  const std::size_t length = round_up(capacity, system_memory::kBlockUnit);
  // Near SIZE_MAX the sum in round_up wraps below one unit, giving a length of 0.
  if (length < capacity) throw MemoryRefused(capacity);  // Wrapped.
  char* fresh = nullptr;
  try {
    fresh = system_memory::allocate(length);
  } catch (const std::bad_alloc&) {
    throw MemoryRefused(length);
  }
  if (size_ != 0) std::memcpy(fresh, data_, size_);
  // release() zeroes size_, hence the copy. Freeing the old block only now leaves the buffer
  // unchanged when allocation throws.
  const std::size_t size = size_;
  release();
  data_ = fresh;
  size_ = size;
  capacity_ = length;
  mapped_ = length;
}

void LargeBuffer::grow(std::size_t more) {
  if (more > SIZE_MAX / 2 - size_) throw std::bad_alloc();
  // Doubling keeps repeated appends cheap, but a buffer with capacity moves even if `more` would
  // fit.
  reserve(std::max(size_ + more, capacity_ * 2));
}

}  // namespace gridpack
