// RawInflate on zlib, for the static build (Debian ships no static ISA-L).
#include <zlib.h>

#include <limits>

#include "zip/raw_inflate.hpp"

namespace gridpack {

struct RawInflate::State {
  z_stream z{};
  bool finished = false;
};

RawInflate::RawInflate() : state_(std::make_unique<State>()) {
  // Negative window bits: raw deflate with the largest (32 KiB) window.
  // Only a failed allocation makes this fail, and inflate reports that too.
  inflateInit2(&state_->z, -MAX_WBITS);
}

RawInflate::~RawInflate() { inflateEnd(&state_->z); }

void RawInflate::feed(std::span<const char> input) {
  // zlib only reads through next_in; the cast drops const for its C
  // interface.
  state_->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  state_->z.avail_in = static_cast<uInt>(input.size());
}

std::size_t RawInflate::input_left() const { return state_->z.avail_in; }

bool RawInflate::finished() const { return state_->finished; }

std::ptrdiff_t RawInflate::inflate(std::span<char> out) {
  z_stream& z = state_->z;
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = ::inflate(&z, Z_NO_FLUSH);
  if (rc == Z_STREAM_END) {
    state_->finished = true;
  } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
    // Z_BUF_ERROR only says no progress was possible; the caller sees
    // that from the counts. Anything else is invalid data or no memory.
    return rc < 0 ? rc : std::numeric_limits<int>::min();
  }
  return static_cast<std::ptrdiff_t>(out.size() - z.avail_out);
}

std::uint32_t crc32_update(std::uint32_t crc, std::span<const char> data) {
  // zlib counts in 32 bits; a larger span is taken in slices.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  while (!data.empty()) {
    const std::size_t n = data.size() < kSlice ? data.size() : kSlice;
    crc = static_cast<std::uint32_t>(
        ::crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(n)));
    data = data.subspan(n);
  }
  return crc;
}

}  // namespace gridpack
