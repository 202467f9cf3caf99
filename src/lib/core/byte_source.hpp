// A forward-only stream of bytes, such as one inflated part of an archive.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "core/error.hpp"

namespace gridpack {

// How far a stream has come through the stored bytes it is made from (the
// compressed bytes of an archive's part): how many it has consumed and how
// many there are. All zeros for a stream that does not know.
struct PartProgress {
  std::uint64_t consumed = 0;
  std::uint64_t size = 0;

  bool operator==(const PartProgress&) const = default;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Fills the front of `buffer` with up to buffer.size() bytes and returns
  // how many were written. Returns 0 only at the end of the stream, once the
  // stream has verified that it is complete, and again at every later call.
  // An error is final: every later call returns it again.
  virtual Result<std::size_t> read(std::span<char> buffer) = 0;

  // The number of bytes the stream expects to deliver in all, 0 when
  // unknown. Only a hint for reserving memory up front: a reader must not
  // rely on it.
  virtual std::uint64_t size_hint() const { return 0; }

  // How far reading has come through the stored bytes, for a display of
  // progress. May be called from any thread, also while another reads; the
  // figure moves forward a buffer at a time, not byte by byte.
  virtual PartProgress part_progress() const { return {}; }
};

// A ByteSource over bytes in memory that the caller keeps alive.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}

  Result<std::size_t> read(std::span<char> buffer) override {
    const std::size_t n = std::min(buffer.size(), bytes_.size() - position_);
    if (n > 0) std::memcpy(buffer.data(), bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

  std::uint64_t size_hint() const override { return bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace gridpack
