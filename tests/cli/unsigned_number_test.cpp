/*
 * Runs a table of words through the reader of unsigned 64-bit numbers and compares either the
 * value or the exact failure message. One leading plus sign and leading zeros are accepted; other
 * signs, spaces, separators and hex prefixes are not.
 */
#include "cli/unsigned_number.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace gridpack::cli {
namespace {

struct Case {
  const char* word;
  std::optional<std::uint64_t> value;  // nullopt: fails with `reason`.
  const char* reason;
};

// Messages are compared whole, so a change of wording in the reader has to be made here too.
constexpr const char* kEmpty = "cannot parse integer from empty string";
constexpr const char* kDigit = "invalid digit found in string";
constexpr const char* kLarge = "number too large to fit in target type";

// The long word padded with zeros shows that the value, not the number of digits, decides what is
// too large.
TEST(ReadUnsigned, ValuesAndReasons) {
  const Case cases[] = {
      {"0", 0, ""},
      {"5000", 5000, ""},
      {"+7", 7, ""},
      {"007", 7, ""},
      {"18446744073709551615", UINT64_MAX, ""},
      {"000000000000000000000018446744073709551615", UINT64_MAX, ""},
      {"", std::nullopt, kEmpty},
      {"+", std::nullopt, kDigit},
      {"-", std::nullopt, kDigit},
      {"-1", std::nullopt, kDigit},
      {"++1", std::nullopt, kDigit},
      {" 1", std::nullopt, kDigit},
      {"1_000", std::nullopt, kDigit},
      {"0x10", std::nullopt, kDigit},
      {"18446744073709551616", std::nullopt, kLarge},
      {"99999999999999999999", std::nullopt, kLarge},
      // Read left to right: the overflow comes before the bad digit, and the
      // bad digit before any overflow it would have led to.
      {"99999999999999999999x", std::nullopt, kLarge},
      {"1x99999999999999999999", std::nullopt, kDigit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto result = read_unsigned(c.word);
    if (c.value) {
      // The assertion guards the dereference below, and its failure ends the whole table, not just
      // this row.
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_EQ(*result, *c.value);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), c.reason);
    }
  }
}

}  // namespace
}  // namespace gridpack::cli
