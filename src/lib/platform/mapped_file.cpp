/*
 * Hands a mapping from object to object and ends it: a moved-from object is left with null and 0,
 * which release() takes as nothing to unmap.
 */
#include "platform/mapped_file.hpp"

#include <utility>

namespace gridpack {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
  if (data_ != nullptr) unmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace gridpack
