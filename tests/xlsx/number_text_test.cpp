// Cell number texts: the accepted forms, and correct rounding checked
// against the C library's strtod over many random decimal texts.
#include "xlsx/number_text.hpp"
#include "workbook/cell_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace gridpack {
namespace {

TEST(NumberText, AcceptsDecimalAndSpecialForms) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0", 0.0},         {"-0", -0.0},       {"+1", 1.0},        {"1.", 1.0},           {".5", 0.5},
      {"-.5", -0.5},      {"1e3", 1000.0},    {"1E+3", 1000.0},   {"25e-1", 2.5},        {"007", 7.0},
      {"0.1", 0.1},       {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0.0},   {"-1e-400", -0.0},
      {"0.000e999999999999", 0.0},            {"inf", HUGE_VAL},  {"-INF", -HUGE_VAL},   {"Infinity", HUGE_VAL},
      {"9007199254740993", 9007199254740992.0},
  };
  for (const auto& c : cases) {
    const std::optional<double> parsed = parse_decimal_number(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(*parsed, c.value) << c.text;
    EXPECT_EQ(std::signbit(*parsed), std::signbit(c.value)) << c.text;
  }
  for (const char* text : {"nan", "NaN", "-nan"}) {
    const std::optional<double> parsed = parse_decimal_number(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_TRUE(std::isnan(*parsed)) << text;
  }
}

TEST(NumberText, RefusesEverythingElse) {
  for (const char* text : {"", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", " 1", "1 ", "0x10", "1,5", "--1", "+-1",
                           "nan(1)", "infinit", "in", "1f", "١", "1_000"}) {
    EXPECT_FALSE(parse_decimal_number(text)) << text;
  }
}

TEST(NumberText, RoundsLikeStrtod) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    if (rng() % 4 == 0) text += '-';
    const int digits = 1 + static_cast<int>(rng() % 20);
    const int point = static_cast<int>(rng() % (digits + 2)) - 1;  // -1: no point.
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 3 == 0) text += "e" + std::to_string(static_cast<int>(rng() % 700) - 350);
    const std::optional<double> parsed = parse_decimal_number(text);
    ASSERT_TRUE(parsed) << text;
    const double expected = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(*parsed, expected) << text;
    ASSERT_EQ(std::signbit(*parsed), std::signbit(expected)) << text;
  }
}

TEST(NumberText, RecognisesTextsThatAreTheirOwnShortestForm) {
  const struct {
    const char* text;
    bool shortest;
  } cases[] = {
      {"0", true},       {"-0", true},        {"7", true},         {"-12.5", true},     {"0.001", true},
      {"123456789012345", true},              {"1.23456789012345", true},               {"0.000000000000001", true},
      {"1234567890123456", false},            {"0.1234567890123456", false},            {"1.50", false},
      {"1.0", false},    {"007", false},      {"00", false},       {"+1", false},       {".5", false},
      {"1.", false},     {"1e3", false},      {"1E+3", false},     {"-", false},        {"", false},
      {"inf", false},    {"1.2.3", false},    {"--1", false},      {"1 ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_shortest_decimal_text(c.text), c.shortest) << c.text;
}

// The shortcut is sound only if rendering the parsed number gives the text
// back: checked over random decimals of every length and point position.
TEST(NumberText, ShortestFormTextsRenderToThemselves) {
  std::mt19937_64 random(7);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 15);
    std::string mantissa;
    for (int d = 0; d < digits; ++d) mantissa += static_cast<char>('0' + random() % 10);
    const int point = static_cast<int>(random() % (digits + 1));
    std::string text = random() % 2 ? "-" : "";
    if (random() % 4 == 0) {
      text += "0." + std::string(random() % 20, '0') + mantissa;  // Small magnitudes.
    } else {
      text += mantissa.substr(0, point);
      if (point == 0) text += '0';
      if (point < digits) text += "." + mantissa.substr(point);
    }
    if (!is_shortest_decimal_text(text)) continue;
    ++checked;
    std::string rendered;
    append_float_text(*parse_decimal_number(text), rendered);
    ASSERT_EQ(rendered, text);
  }
  EXPECT_GT(checked, 50000);
}

TEST(NumberText, ReadsUnsignedIndexes) {
  EXPECT_EQ(parse_unsigned_index("0"), 0u);
  EXPECT_EQ(parse_unsigned_index("+12"), 12u);
  EXPECT_EQ(parse_unsigned_index("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parse_unsigned_index("99999999999999999999999"), std::numeric_limits<std::uint64_t>::max());
  for (const char* text : {"", "-1", "1.0", " 1", "x", "+"}) EXPECT_FALSE(parse_unsigned_index(text)) << text;
}

}  // namespace
}  // namespace gridpack
