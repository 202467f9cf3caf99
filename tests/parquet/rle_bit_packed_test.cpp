/*
 * Pins the hybrid of RLE and bit-packed runs to bytes worked out by hand. Each row of the table
 * goes through append_rle_bit_packed at its bit width, and bytes_of turns the output into integers
 * for comparison. Two further tests hold byte-wide input to the output of 32-bit input and check
 * the bit width derived from a largest value.
 */
#include "parquet/rle_bit_packed.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/row_name.hpp"

namespace gridpack::parquet {
namespace {

std::vector<int> bytes_of(const std::string& s) {
  std::vector<int> out;
  // Going through unsigned char keeps a byte such as 0xd8 at 216; a signed char would turn it
  // negative and match no expected value.
  for (char c : s) out.push_back(static_cast<unsigned char>(c));
  return out;
}

struct Case {
  const char* name;
  std::vector<std::uint32_t> values;
  int bit_width;
  std::vector<int> bytes;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<std::uint32_t> three_then_run_of_20() {
  std::vector<std::uint32_t> values = {1, 0, 1};
  values.insert(values.end(), 20, 1);
  return values;
}

// 300 repeats give the header 600, which as a varint is 0xd8 0x04: the low seven bits 0x58 with
// the continuation bit, then 4. Seven twos at width 2 fill 14 bits, so 0xaa holds four values and
// 0x2a three more plus two zero bits.
const Case kHandComputedCases[] = {
      // Header (count << 1), then the value in whole bytes.
      {"one RLE run", std::vector<std::uint32_t>(10, 1), 1, {0x14, 0x01}},
      {"RLE run, 2-byte varint header, 3-bit value", std::vector<std::uint32_t>(300, 5), 3, {0xd8, 0x04, 0x05}},
      {"RLE run of a 9-bit value uses two value bytes",
       std::vector<std::uint32_t>(8, 0x1ff),
       9,
       {0x10, 0xff, 0x01}},
      // Header ((groups << 1) | 1), then the values LSB first, zero padded.
      {"short bit-packed tail padded to a group", {1, 0, 1}, 1, {0x03, 0x05}},
      {"bit-packed, width 3", {0, 1, 2, 3, 4, 5, 6, 7}, 3, {0x03, 0x88, 0xc6, 0xfa}},
      // Two literals take 6 values of the run of 21 to fill a group; the other 15 are RLE.
      {"literals completed from the following run", three_then_run_of_20(), 1, {0x03, 0xfd, 0x1e, 0x01}},
      {"run shorter than 8 stays bit-packed", {2, 2, 2, 2, 2, 2, 2}, 2, {0x03, 0xaa, 0x2a}},
      {"nothing", {}, 1, {}},
};

class RleBitPackedEncoding : public testing::TestWithParam<Case> {};

TEST_P(RleBitPackedEncoding, EncodesHandComputedBytes) {
  const Case& c = GetParam();
  std::string out;
  append_rle_bit_packed(std::span<const std::uint32_t>(c.values), c.bit_width, out);
  EXPECT_EQ(bytes_of(out), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, RleBitPackedEncoding, testing::ValuesIn(kHandComputedCases),
                         test_support::RowName<Case>());

TEST(RleBitPacked, ByteValuesEncodeLikeWideOnes) {
  const std::vector<std::uint8_t> levels = {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  std::vector<std::uint32_t> wide(levels.begin(), levels.end());
  std::string narrow_out;
  std::string wide_out;
  append_rle_bit_packed(std::span<const std::uint8_t>(levels), 1, narrow_out);
  append_rle_bit_packed(std::span<const std::uint32_t>(wide), 1, wide_out);
  EXPECT_EQ(narrow_out, wide_out);
  // 8 literals (0b11111011), RLE of 9 ones, then one padded literal group.
  EXPECT_EQ(bytes_of(narrow_out), (std::vector<int>{0x03, 0xfb, 0x12, 0x01, 0x03, 0x00}));
}

TEST(RleBitPacked, BitWidths) {
  // A largest value of 0 needs no bits at all, and the width steps up at a power of two: 255 fits
  // in 8 bits, 256 takes 9.
  EXPECT_EQ(bit_width_for(0), 0);
  EXPECT_EQ(bit_width_for(1), 1);
  EXPECT_EQ(bit_width_for(2), 2);
  EXPECT_EQ(bit_width_for(255), 8);
  EXPECT_EQ(bit_width_for(256), 9);
}

}  // namespace
}  // namespace gridpack::parquet
