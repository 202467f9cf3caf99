// One raw deflate stream (no zlib or gzip wrapper) inflated step by step,
// and the zip CRC-32.
//
// Internal to the zip layer. Two implementations, one per build:
// raw_inflate_isal.cpp (ISA-L, the default, fastest) and raw_inflate_zlib.cpp
// (zlib, for the self-contained static executable). Both decode valid
// deflate data to the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace gridpack {

class RawInflate {
 public:
  // The largest input feed accepts at once (both decoders count in 32 bits).
  static constexpr std::size_t kMaxFeed = std::size_t{1} << 30;

  RawInflate();
  ~RawInflate();
  RawInflate(const RawInflate&) = delete;
  RawInflate& operator=(const RawInflate&) = delete;

  // Hands over the next compressed bytes, which must stay valid until they
  // are consumed. REQUIRES: input_left() == 0 and input.size() <= kMaxFeed.
  void feed(std::span<const char> input);

  // Compressed bytes fed but not yet consumed.
  std::size_t input_left() const;

  // True once the final deflate block has been decoded.
  bool finished() const;

  // Inflates into `out` as far as the input and `out` allow. Returns the
  // bytes written (possibly 0), or a negative decoder error code for
  // invalid data.
  std::ptrdiff_t inflate(std::span<char> out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The zip (gzip) CRC-32 of `data` continuing from `crc` (0 to start).
std::uint32_t crc32_update(std::uint32_t crc, std::span<const char> data);

}  // namespace gridpack
