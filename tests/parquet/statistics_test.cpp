/*
 * Checks how long column bounds are shortened to 64 bytes. A minimum is cut to a prefix, while a
 * maximum has to sort at or above the value, so a character near its end is raised. The table
 * gives both cuts for each value, and two separate tests cover a value with no character to raise
 * and bytes that are not UTF-8.
 */
#include "parquet/statistics.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/row_name.hpp"

namespace gridpack::parquet {
namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

constexpr std::string_view kMaxCodePoint = "\xF4\x8F\xBF\xBF";  // U+10FFFF

struct Case {
  const char* name;
  std::string value;
  std::string min;  // Expected cut minimum.
  std::string max;  // Expected cut maximum.
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// In the two-byte case byte 64 is the first half of a character, so the minimum goes back to 63
// bytes. U+007F raised to U+0080 would take two bytes and make 65, so it is dropped and the a
// before it becomes b.
const Case kTruncationCases[] = {
      {"64 bytes: kept", std::string(64, 'a'), std::string(64, 'a'), std::string(64, 'a')},
      {"ASCII: prefix, last byte raised", std::string(70, 'a'), std::string(64, 'a'),
       std::string(63, 'a') + "b"},
      {"two-byte character across the cut", std::string(63, 'a') + "\xC3\xA9" + "x",
       std::string(63, 'a'), std::string(62, 'a') + "b"},
      {"three-byte characters: 21 fit, the last is raised", repeat("\xE2\x82\xAC", 30),
       repeat("\xE2\x82\xAC", 21), repeat("\xE2\x82\xAC", 20) + "\xE2\x82\xAD"},
      {"raising U+00FF carries into the lead byte", std::string(62, 'a') + "\xC3\xBF" + "zz",
       std::string(62, 'a') + "\xC3\xBF", std::string(62, 'a') + "\xC4\x80"},
      {"U+007F grows when raised: an earlier character is raised instead",
       std::string(63, 'a') + "\x7F" + "zz", std::string(63, 'a') + "\x7F",
       std::string(62, 'a') + "b"},
      {"U+D7FF skips the surrogates", std::string(61, 'a') + "\xED\x9F\xBF" + "zz",
       std::string(61, 'a') + "\xED\x9F\xBF", std::string(61, 'a') + "\xEE\x80\x80"},
      {"U+10FFFF cannot be raised: the one before it is",
       std::string(60, 'a') + std::string(kMaxCodePoint) + "zz",
       std::string(60, 'a') + std::string(kMaxCodePoint), std::string(59, 'a') + "b"},
};

class StatisticsTruncation : public testing::TestWithParam<Case> {};

TEST_P(StatisticsTruncation, CutsToAtMost64Bytes) {
  const Case& c = GetParam();
  const Bound min = truncate_min(c.value, 64);
  const Bound max = truncate_max(c.value, 64);
  EXPECT_EQ(min.value, c.min);
  EXPECT_EQ(max.value, c.max);
  EXPECT_LE(min.value.size(), 64u);
  EXPECT_LE(max.value.size(), 64u);
  // std::string compares bytes as unsigned, so these two checks hold the bounds to byte order
  // around the value.
  EXPECT_LE(min.value, c.value);
  EXPECT_GE(max.value, c.value);
  const bool cut = c.value.size() > 64;
  EXPECT_EQ(min.exact, !cut);
  EXPECT_EQ(max.exact, !cut);
}

INSTANTIATE_TEST_SUITE_P(Rows, StatisticsTruncation, testing::ValuesIn(kTruncationCases),
                         test_support::RowName<Case>());

TEST(Statistics, MaximumOfOnlyU10FFFFIsKeptWhole) {
  const std::string value = repeat(kMaxCodePoint, 20);  // 80 bytes.
  // Nothing here can be raised, so the maximum stays at 80 bytes and exact, past the limit. The
  // minimum still cuts to 16 characters of four bytes.
  const Bound max = truncate_max(value, 64);
  EXPECT_EQ(max.value, value);
  EXPECT_TRUE(max.exact);
  EXPECT_EQ(truncate_min(value, 64).value, repeat(kMaxCodePoint, 16));
}

TEST(Statistics, BytesThatAreNotUtf8AreCutAsBytes) {
  // 0xFF has no higher byte, so the maximum drops it and raises the a before it, ending at 63
  // bytes.
  const std::string value = std::string(63, 'a') + "\xFF\xFF\xFF";
  EXPECT_EQ(truncate_min(value, 64).value, std::string(63, 'a') + "\xFF");
  EXPECT_EQ(truncate_max(value, 64).value, std::string(62, 'a') + "b");
}

}  // namespace
}  // namespace gridpack::parquet
