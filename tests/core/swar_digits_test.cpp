// Digits read eight at a time (core/swar_digits.hpp), checked against a
// byte-by-byte reading: named words, then every position of a non-digit
// with the bytes that sit next to the digits and the high bytes whose
// carries the test must not let through, then random digit strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "core/swar_digits.hpp"
#include "core/text_word.hpp"

namespace gridpack {
namespace {

int naive_leading_digits(std::string_view text) {
  int n = 0;
  while (n < 8 && text[n] >= '0' && text[n] <= '9') ++n;
  return n;
}

std::uint64_t naive_value(std::string_view text, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  return value;
}

// Checks every function on the eight bytes of `text` against the naive
// reading.
void expect_like_naive(const std::string& text) {
  ASSERT_EQ(text.size(), 8u);
  const std::uint64_t word = load_text_word(text.data());
  const int digits = naive_leading_digits(text);
  EXPECT_EQ(leading_digits(word), digits);
  EXPECT_EQ(eight_digits(word), digits == 8);
  EXPECT_EQ(non_digit_marks(word) == 0, digits == 8);
  for (int count = 1; count <= digits; ++count) {
    EXPECT_EQ(digits_value(word, count), naive_value(text, count));
  }
  if (digits == 8) {
    EXPECT_EQ(eight_digits_value(word), naive_value(text, 8));
  }
}

struct DigitsCase {
  const char* name;
  std::string text;  // Eight bytes.
  int leading;
  std::uint64_t value;  // Of the leading digits; 0 when there are none.
};

class SwarDigitsCases : public testing::TestWithParam<DigitsCase> {};

TEST_P(SwarDigitsCases, CountsAndReadsTheLeadingDigits) {
  const DigitsCase& c = GetParam();
  const std::uint64_t word = load_text_word(c.text.data());
  EXPECT_EQ(leading_digits(word), c.leading);
  EXPECT_EQ(eight_digits(word), c.leading == 8);
  if (c.leading > 0) {
    EXPECT_EQ(digits_value(word, c.leading), c.value);
  }
  expect_like_naive(c.text);
}

const DigitsCase kDigitsCases[] = {
    {"AllNines", "99999999", 8, 99'999'999},
    {"AllZeros", "00000000", 8, 0},
    {"Ascending", "12345678", 8, 12'345'678},
    {"LeadingZeros", "00000042", 8, 42},
    {"IndexThenTagClose", "4711</v>", 4, 4711},
    {"RowThenQuote", "1048576\"", 7, 1'048'576},
    {"OneDigit", "7<      ", 1, 7},
    {"NoDigit", "<v>12345", 0, 0},
    {"SlashBeforeZero", "123/4567", 3, 123},  // '0' - 1.
    {"ColonAfterNine", "12:45678", 2, 12},    // '9' + 1.
    {"QuestionMarkAboveNine", "1234567?", 7, 1'234'567},
    {"HighByteLast", "1234567\xff", 7, 1'234'567},
    {"CarryingByteFirst", "\3729999999", 0, 0},     // 0xFA, then digits.
    {"DigitWithHighBitSet", "12\26345678", 2, 12},  // '3' | 0x80 (octal 263).
    {"SpaceBetween", "12 45678", 2, 12},
};

INSTANTIATE_TEST_SUITE_P(Words, SwarDigitsCases, testing::ValuesIn(kDigitsCases),
                         [](const testing::TestParamInfo<DigitsCase>& info) {
                           return std::string(info.param.name);
                         });

// Every byte that is no digit, at every position, after digits and before
// digits: the bytes around '0' and '9', and every byte from 0x80 up, whose
// additions carry into later bytes.
TEST(SwarDigits, ANonDigitAtEveryPositionEndsTheDigits) {
  std::string others;
  for (int b = 0; b < 256; ++b) {
    if (b < '0' || b > '9') others += static_cast<char>(b);
  }
  for (int position = 0; position < 8; ++position) {
    for (const char other : others) {
      for (const char fill : {'0', '9', '5'}) {
        std::string text(8, fill);
        text[static_cast<std::size_t>(position)] = other;
        SCOPED_TRACE(testing::Message()
                     << "position " << position << " byte " << (static_cast<int>(other) & 0xff));
        expect_like_naive(text);
        ASSERT_EQ(leading_digits(load_text_word(text.data())), position);
      }
    }
  }
}

TEST(SwarDigits, ReadsRandomDigitsOfEveryCount) {
  std::mt19937 random(3);
  for (int round = 0; round < 20000; ++round) {
    std::string text(8, '0');
    for (char& c : text) c = static_cast<char>('0' + random() % 10);
    const int count = static_cast<int>(random() % 9);
    // A quote or a high byte after `count` digits.
    if (count < 8) {
      const unsigned stop = random() % 2 == 0 ? 0x22 : 0x80 + random() % 128;
      text[static_cast<std::size_t>(count)] = static_cast<char>(stop);
    }
    expect_like_naive(text);
  }
}

// The functions are constant expressions: tables and tag checks may use them.
static_assert(eight_digits_value(0x3837363534333231u) == 12'345'678);
static_assert(leading_digits(0x3837363534333231u) == 8);

}  // namespace
}  // namespace gridpack
