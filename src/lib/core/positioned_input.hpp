// Bytes read at any offset on request, such as an input file: the archive
// reads its directory and each part's compressed data through this, into
// buffers of its own, so no byte is reached through a memory mapping that a
// shortened file would turn into a fault.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "core/error.hpp"

namespace gridpack {

class PositionedInput {
 public:
  virtual ~PositionedInput() = default;

  // The number of bytes, as it was when the input was opened.
  virtual std::uint64_t size() const = 0;

  // Fills all of `out` with the bytes from `offset` on. Fails when they
  // cannot all be read: a file that has become shorter than size() fails
  // with kInputChangedMessage, other read errors with the system's reason.
  // Safe to call from several threads at once.
  // REQUIRES: offset + out.size() <= size().
  virtual Status read_at(std::uint64_t offset, std::span<char> out) const = 0;
};

// The error of a read past the end of a file that was shortened after it
// was opened.
inline constexpr std::string_view kInputChangedMessage = "the input file changed while it was read";

// A PositionedInput over bytes in memory that the caller keeps alive.
class MemoryInput final : public PositionedInput {
 public:
  explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}

  std::uint64_t size() const override { return bytes_.size(); }

  Status read_at(std::uint64_t offset, std::span<char> out) const override {
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return {};
  }

 private:
  std::string_view bytes_;
};

}  // namespace gridpack
