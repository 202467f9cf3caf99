// The RLE/bit-packed hybrid encoding of small unsigned integers, used for
// definition levels and for dictionary indices.
//
// Runs of 8 or more equal values become RLE runs; everything else is
// bit-packed in groups of 8 values, least significant bit first. Only the
// final bit-packed run is padded with zeros to a whole group, so a reader
// that knows the value count decodes exactly `values`.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gridpack::parquet {

// Appends the encoding of `values` at `bit_width` bits each (0 to 32) to
// `out`, without a length prefix. REQUIRES: every value < 2^bit_width.
void append_rle_bit_packed(std::span<const std::uint8_t> values, int bit_width, std::string& out);
void append_rle_bit_packed(std::span<const std::uint32_t> values, int bit_width, std::string& out);

// Appends one RLE run of `count` copies of `value`. REQUIRES: count > 0.
void append_rle_run(std::uint32_t value, std::size_t count, int bit_width, std::string& out);

// The bits needed for values 0 to max_value: 0 for 0.
int bit_width_for(std::uint32_t max_value);

}  // namespace gridpack::parquet
