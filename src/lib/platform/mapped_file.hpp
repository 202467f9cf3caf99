// A whole input file mapped read-only into memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace gridpack {

class MappedFile {
 public:
  // Maps the file at `path` read-only. The error carries the system's reason.
  static Result<MappedFile> open(const std::string& path);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // The file's bytes, valid while this object lives.
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
  void release();
  static void unmap(void* data, std::size_t size);  // The system's part of release().

  void* data_ = nullptr;
  std::size_t size_ = 0;
};

// Lets the pages wholly inside `bytes` leave the process's memory when
// `bytes` lies inside a live MappedFile: a stream that has read past them
// keeps the resident size from growing with the input file. They stay
// readable (a later read brings them back from the file). Bytes anywhere
// else (a buffer in memory) are left alone.
void release_mapped_pages(std::string_view bytes);

}  // namespace gridpack
