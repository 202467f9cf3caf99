#include "parquet/rle_bit_packed.hpp"

#include <algorithm>
#include <bit>

#include "core/dcheck.hpp"

namespace gridpack::parquet {
namespace {

void append_varint(std::uint64_t value, std::string& out) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Bit-packs values[0, count) as whole groups of 8, zero-padding the last.
template <typename T>
void append_bit_packed(const T* values, std::size_t count, int bit_width, std::string& out) {
  const std::size_t groups = (count + 7) / 8;
  append_varint((static_cast<std::uint64_t>(groups) << 1) | 1, out);
  const std::size_t start = out.size();
  out.resize(start + groups * static_cast<std::size_t>(bit_width));
  char* dst = out.data() + start;
  // Values collect in a 64-bit accumulator that is emptied 32 bits at a
  // time; a whole number of groups always ends on a byte boundary.
  std::uint64_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < groups * 8; ++i) {
    const std::uint64_t v = i < count ? static_cast<std::uint64_t>(values[i]) : 0;
    acc |= v << bits;
    bits += bit_width;
    if (bits >= 32) {
      const auto word = static_cast<std::uint32_t>(acc);
      for (int b = 0; b < 4; ++b) dst[b] = static_cast<char>((word >> (8 * b)) & 0xff);
      dst += 4;
      acc >>= 32;
      bits -= 32;
    }
  }
  for (; bits > 0; bits -= 8) {
    *dst++ = static_cast<char>(acc & 0xff);
    acc >>= 8;
  }
}

template <typename T>
void append_hybrid(std::span<const T> values, int bit_width, std::string& out) {
  GRIDPACK_DCHECK(bit_width >= 32 || std::all_of(values.begin(), values.end(), [&](T value) {
                    return (static_cast<std::uint64_t>(value) >> bit_width) == 0;
                  }));
  const std::size_t n = values.size();
  std::size_t literal_start = 0;  // values[literal_start, i) wait to be bit-packed.
  std::size_t i = 0;
  while (i < n) {
    std::size_t end = i + 1;
    while (end < n && values[end] == values[i]) ++end;
    std::size_t run_start = i;
    std::size_t run = end - i;
    if (run >= 8) {
      // Bit-packed runs hold whole groups of 8, so the pending literals first
      // take as many values of this run as complete their last group.
      const std::size_t pending = run_start - literal_start;
      if (pending % 8 != 0) {
        const std::size_t fill = 8 - pending % 8;
        run_start += fill;
        run -= fill;
      }
      if (run >= 8) {
        if (run_start > literal_start) {
          append_bit_packed(values.data() + literal_start, run_start - literal_start, bit_width,
                            out);
        }
        append_rle_run(static_cast<std::uint32_t>(values[i]), run, bit_width, out);
        literal_start = end;
      }
    }
    i = end;
  }
  if (literal_start < n) {
    append_bit_packed(values.data() + literal_start, n - literal_start, bit_width, out);
  }
}

}  // namespace

void append_rle_run(std::uint32_t value, std::size_t count, int bit_width, std::string& out) {
  GRIDPACK_DCHECK(count > 0);
  append_varint(static_cast<std::uint64_t>(count) << 1, out);
  for (int b = 0; b < bit_width; b += 8) out.push_back(static_cast<char>((value >> b) & 0xff));
}

void append_rle_bit_packed(std::span<const std::uint8_t> values, int bit_width, std::string& out) {
  append_hybrid(values, bit_width, out);
}

void append_rle_bit_packed(std::span<const std::uint32_t> values, int bit_width, std::string& out) {
  append_hybrid(values, bit_width, out);
}

int bit_width_for(std::uint32_t max_value) { return static_cast<int>(std::bit_width(max_value)); }

}  // namespace gridpack::parquet
