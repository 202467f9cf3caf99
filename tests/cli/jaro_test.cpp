#include "cli/jaro.hpp"

#include <gtest/gtest.h>

namespace gridpack::cli {
namespace {

struct Case {
  std::u32string_view a;
  std::u32string_view b;
  double expected;
};

TEST(JaroSimilarity, KnownValues) {
  const Case cases[] = {
      {U"MARTHA", U"MARHTA", 0.944444444444},
      {U"DIXON", U"DICKSONX", 0.766666666667},
      {U"JELLYFISH", U"SMELLYFISH", 0.896296296296},
      {U"CRATE", U"TRACE", 0.733333333333},
      {U"sheet", U"sheet-name", 0.833333333333},
      {U"abc", U"abc", 1.0},
      {U"abc", U"xyz", 0.0},
      {U"", U"", 1.0},
      {U"", U"a", 0.0},
      {U"a", U"a", 1.0},
      // Characters are code points, not bytes.
      {U"\u00e9t\u00e9", U"\u00e9t\u00e9", 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(jaro_similarity(c.a, c.b), c.expected, 1e-9);
    EXPECT_NEAR(jaro_similarity(c.b, c.a), c.expected, 1e-9);
  }
}

TEST(JaroRatio, ExactComparisons) {
  // 17/24 both ways, and exactly 7/10: rounding must not break the tie or
  // lift the value over the suggestion threshold.
  EXPECT_EQ(jaro_ratio(U"hbeevp-n", U"sheet-name"), jaro_ratio(U"hbeevp-n", U"help"));
  EXPECT_EQ(jaro_ratio(U"ths-", U"sheet-name"), jaro_ratio(U"ths-", U"batch-size"));
  EXPECT_EQ(jaro_ratio(U"utdnt", U"output"), (JaroRatio{7, 10}));
  EXPECT_LT(jaro_ratio(U"ab", U"ba"), jaro_ratio(U"ab", U"ab"));
}

}  // namespace
}  // namespace gridpack::cli
