// Words of text (core/text_word.hpp) and the 128-bit integer
// (core/uint128.hpp): the first byte of a word is its lowest whatever the
// machine's byte order, loads need no alignment, and 128-bit products and
// comparisons are exact where 64 bits wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/text_word.hpp"
#include "core/uint128.hpp"

namespace gridpack {
namespace {

struct WordCase {
  const char* name;
  std::string text;  // At least eight bytes.
  std::uint64_t word;
  std::uint32_t half_word;
};

class TextWordCases : public testing::TestWithParam<WordCase> {};

TEST_P(TextWordCases, PutsTheFirstByteLowest) {
  const WordCase& c = GetParam();
  // At every alignment: the text copied after 0 to 7 bytes of padding.
  for (std::size_t offset = 0; offset < 8; ++offset) {
    const std::string buffer = std::string(offset, '\x5a') + c.text;
    EXPECT_EQ(load_text_word(buffer.data() + offset), c.word) << "offset " << offset;
    EXPECT_EQ(load_text_half_word(buffer.data() + offset), c.half_word) << "offset " << offset;
  }
  // The low n bytes are the first n characters.
  const std::uint64_t word = load_text_word(c.text.data());
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(static_cast<unsigned char>(word >> (8 * n)), static_cast<unsigned char>(c.text[n]))
        << "byte " << n;
  }
}

const WordCase kWordCases[] = {
    {"Ascending", "\x01\x02\x03\x04\x05\x06\x07\x08", 0x0807060504030201u, 0x04030201u},
    {"Tag", "<c r=\"A1", 0x3141223D7220633Cu, 0x7220633Cu},
    {"HighBytes", std::string("\x80\xff\x00\x7f\xfe\x81\x01\xc0", 8), 0xC001'81FE'7F00'FF80u, 0x7F00FF80u},
    {"Zeros", std::string(8, '\0'), 0, 0},
    {"AllOnes", std::string(8, '\xff'), ~std::uint64_t{0}, ~std::uint32_t{0}},
};

INSTANTIATE_TEST_SUITE_P(Texts, TextWordCases, testing::ValuesIn(kWordCases),
                         [](const testing::TestParamInfo<WordCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Uint128, HoldsFullProductsExactly) {
  const std::uint64_t max = ~std::uint64_t{0};
  const Uint128 square = static_cast<Uint128>(max) * max;  // 2^128 - 2^65 + 1.
  EXPECT_EQ(static_cast<std::uint64_t>(square), 1u);
  EXPECT_EQ(static_cast<std::uint64_t>(square >> 64), max - 1);
  // Cross products that compare wrongly in 64 bits: 2^40 * 2^30 = 2^70 > 3 * 2^62.
  const std::uint64_t a = std::uint64_t{1} << 40;
  const std::uint64_t b = std::uint64_t{1} << 30;
  const std::uint64_t c = 3;
  const std::uint64_t d = std::uint64_t{1} << 62;
  EXPECT_GT(static_cast<Uint128>(a) * b, static_cast<Uint128>(c) * d);
  EXPECT_LT(a * b, c * d);  // What 64 bits say, wrapped.
}

}  // namespace
}  // namespace gridpack
