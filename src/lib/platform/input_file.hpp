// The input workbook, opened read-only and read at offsets on request
// (pread, or ReadFile at an offset on Windows) into the reader's own
// buffers. Nothing is mapped: a file shortened by another program while it
// is read gives an error value, never a fault.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/error.hpp"
#include "core/positioned_input.hpp"

namespace gridpack {

class InputFile final : public PositionedInput {
 public:
  // Opens the regular file at `path` for reading. Fails with "Not a regular
  // file" for a folder, a device or a pipe, or with the system's reason.
  static Result<std::unique_ptr<InputFile>> open(const std::string& path);

  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override;

  // The size found when the file was opened.
  std::uint64_t size() const override { return size_; }

  // A read that meets the end of the file before `out` is full means the
  // file is shorter than it was: it fails with kInputChangedMessage.
  Status read_at(std::uint64_t offset, std::span<char> out) const override;

 private:
  InputFile(std::intptr_t handle, std::uint64_t size) : handle_(handle), size_(size) {}

  std::intptr_t handle_;  // A descriptor or a handle, as the system has it.
  std::uint64_t size_;
};

}  // namespace gridpack
