// Cell number texts: the accepted forms, and correct rounding checked
// against the C library's strtod over many random decimal texts.
#include "xlsx/number_text.hpp"
#include "workbook/cell_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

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

// A random decimal text laid out as cell texts lay numbers out, but with
// any digits: `first_digits` up to first_digits + digit_choices - 1 random
// digits, a '-' half of the time, and the point anywhere, or (a quarter of
// the time) after "0." and up to zero_choices - 1 zeros, for small
// magnitudes.
std::string random_decimal_text(std::mt19937_64& random, int first_digits, int digit_choices, int zero_choices) {
  const int digits = first_digits + static_cast<int>(random() % digit_choices);
  std::string mantissa;
  for (int d = 0; d < digits; ++d) mantissa += static_cast<char>('0' + random() % 10);
  const int point = static_cast<int>(random() % (digits + 1));
  std::string text = random() % 2 ? "-" : "";
  if (random() % 4 == 0) {
    text += "0." + std::string(random() % zero_choices, '0') + mantissa;
  } else {
    text += mantissa.substr(0, point);
    if (point == 0) text += '0';
    if (point < digits) text += "." + mantissa.substr(point);
  }
  return text;
}

// The shortcut is sound only if rendering the parsed number gives the text
// back: checked over random decimals of every length and point position.
TEST(NumberText, ShortestFormTextsRenderToThemselves) {
  std::mt19937_64 random(7);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::string text = random_decimal_text(random, 1, 15, 20);
    if (!is_shortest_decimal_text(text)) continue;
    ++checked;
    std::string rendered;
    append_float_text(*parse_decimal_number(text), rendered);
    ASSERT_EQ(rendered, text);
  }
  EXPECT_GT(checked, 50000);
}

// The one-pass reading of texts that are their own cell text against the
// general way (parse, then render): whenever it takes a text, the number
// must be the parsed one, bit for bit, and rendering it must give the text
// back. Rows marked `taken` must also be taken, so that the shortcut keeps
// its reach.
struct ShortcutCase {
  const char* name;
  const char* text;
  bool taken;
};

// A case's name as a test name: letters and digits kept, the rest '_'.
std::string case_name(const testing::TestParamInfo<ShortcutCase>& info) {
  std::string name;
  for (const char c : std::string_view(info.param.name)) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

const ShortcutCase kOwnTextCases[] = {
    {"zero", "0", true},
    {"negative zero", "-0", true},
    {"fifteen-digit integer", "123456789012345", true},
    {"sixteen-digit integer below 2^53", "9007199254740991", true},
    {"2^53 itself", "9007199254740992", false},
    {"seventeen-digit integer", "12345678901234567", false},
    {"fifteen-digit fraction", "1.23456789012345", true},
    {"small fraction of fifteen places", "0.000000000000001", true},
    {"sixteen places, one significant digit", "0.0000000000000001", false},
    {"sixteen digits, shortest", "617558.3474314243", true},
    {"sixteen digits, shortest, negative", "-169832.5736085073", true},
    {"sixteen digits below one", "0.2994460961436525", true},
    {"sixteen digits past leading zeros", "0.0008140294295653861", false},
    {"sixteen digits, a nearer sixteen-digit text", "753789981519589.3", false},
    {"sixteen digits, a nearer one below one", "0.07576629587018057", false},
    {"sixteen digits, a fifteen-digit text reads the same", "686.9027593621601", false},
    {"sixteen digits, rounds to a fourteen-digit text", "86608639254957.91", false},
    {"sixteen digits just above a power of ten", "1.000000000000001", true},
    {"sixteen digits just below a power of ten", "0.9999999999999999", false},  // Past 2^53.
    {"sixteen digits just above a power of two", "0.5000000000000001", true},
    {"sixteen digits just below a power of two", "1.999999999999999", true},
    {"sixteen digits, mantissa past 2^53", "9.999999999999999", false},
    {"sixteen digits, rounds up to the next text", "9.000000000000001", false},
    {"twenty-two places", "0.0000001234567890123456", true},
    {"twenty-three places", "0.00000001234567890123456", false},
    {"seventeen digits", "0.30000000000000004", false},
    {"trailing zero", "1.50", false},
    {"point without fraction", "1.", false},
    {"fraction without integer", ".5", false},
    {"leading zero", "007", false},
    {"plus sign", "+1", false},
    {"exponent", "1e3", false},
    {"capital exponent", "1E+3", false},
    {"leading space", " 1", false},
    {"trailing space", "1 ", false},
    {"infinity", "inf", false},
    {"not a number", "nan", false},
    {"minus alone", "-", false},
    {"empty", "", false},
    {"two points", "1.2.3", false},
    {"letter among eight digits", "1234567a.5", false},
    {"colon among eight digits", "0.1234567:12", false},
    {"question mark among eight digits", "12?45678", false},
    {"slash among eight digits", "0.1234/5678", false},
    {"eight-digit runs on both sides", "12345678.12345678", true},
};

class OwnTextNumber : public testing::TestWithParam<ShortcutCase> {};

// Compares the shortcut with the general way on one text; returns whether
// the shortcut took it.
bool agrees_with_general_way(const std::string& text) {
  const std::optional<double> fast = parse_own_text_number(text);
  if (!fast) return false;
  const std::optional<double> parsed = parse_decimal_number(text);
  EXPECT_TRUE(parsed) << text;
  if (!parsed) return true;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*fast), std::bit_cast<std::uint64_t>(*parsed)) << text;
  std::string rendered;
  append_float_text(*parsed, rendered);
  EXPECT_EQ(rendered, text);
  return true;
}

TEST_P(OwnTextNumber, AgreesWithParsingAndRendering) {
  const ShortcutCase& c = GetParam();
  EXPECT_EQ(agrees_with_general_way(c.text), c.taken);
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnTextNumber, testing::ValuesIn(kOwnTextCases),
                         case_name);

// Random texts of every shape near the shortcut's limits: the rendered
// text of random doubles (own texts, mostly of 16 and 17 digits), and
// random digit strings of 14 to 18 digits with the point anywhere (many of
// them not their own text).
TEST(OwnTextNumberRandom, AgreesWithParsingAndRendering) {
  std::mt19937_64 random(11);
  int rendered_taken = 0;
  int rendered_sixteen = 0;
  for (int i = 0; i < 200000; ++i) {
    // A double of random bits, within the magnitudes that render without
    // long runs of zeros.
    const double magnitude = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 90);
    std::string text;
    append_float_text(random() % 2 ? -magnitude : magnitude, text);
    std::string digits;
    for (const char c : text) {
      if (c >= '0' && c <= '9' && (c != '0' || !digits.empty())) digits += c;
    }
    const std::size_t significant = digits.size();
    const bool taken = agrees_with_general_way(text);
    if (significant == 16 && text.find('.') != std::string::npos) {
      ++rendered_sixteen;
      rendered_taken += taken ? 1 : 0;
    }
  }
  // Most rendered 16-digit texts below 2^53 are taken (the rest lie past
  // 2^53 as integers of digits, or within the rounding margin).
  EXPECT_GT(rendered_sixteen, 10000);
  EXPECT_GT(rendered_taken, rendered_sixteen / 2);

  for (int i = 0; i < 300000; ++i) {
    agrees_with_general_way(random_decimal_text(random, 14, 5, 8));
  }
}

// The shorter cell text of numbers stored with more digits, against the
// general way (parse, then render): whenever it takes a text, the number
// must be the parsed one, bit for bit, and the text the rendered one. Rows
// marked `taken` must also be taken, so that the shortcut keeps its reach.
const ShortcutCase kRoundedCases[] = {
    {"sixteen digits of a two-place decimal", "847.4299999999999", true},
    {"seventeen digits of a two-place decimal", "527.17999999999995", true},
    {"seventeen digits, rounds up", "939.14916000000005", true},
    {"negative", "-847.4299999999999", true},
    {"below one", "0.30000000000000000", true},
    {"past leading zeros", "0.000012345678900000001", true},
    {"rounds up to a power of ten", "99.999999999999999", true},
    {"rounds up to one", "0.99999999999999999", true},
    {"nineteen digits", "1.234567890000000001", true},
    {"fifteen-digit integer part", "123456789012345.001", true},
    {"trailing zeros past sixteen digits", "2.5000000000000000", true},
    {"seventeen digits that are shortest", "0.30000000000000004", false},
    {"sixteen digits that are shortest", "617558.3474314243", false},
    {"sixteen-digit integer part", "1234567890123456.5", false},
    {"twenty digits", "1.2345678900000000001", false},
    {"fifteen digits", "1.23456789012345", false},
    {"too many places past the kept digits", "0.0000000000012345678900000001", false},
    {"integer of seventeen digits", "12345678901234567", false},
    {"exponent", "5.2717999999999995E-5", false},
    {"large exponent", "1E+300", false},
    {"leading zero", "00.30000000000000000", false},
    {"point without fraction", "1234567890123456.", false},
    {"fraction without integer", ".30000000000000000", false},
    {"plus sign", "+0.30000000000000000", false},
    {"letter", "0.3000000000000000x", false},
    {"negative zero", "-0.00000000000000000", false},
    {"empty", "", false},
    {"minus alone", "-", false},
};

// Compares the shortcut with the general way on one text; returns whether
// the shortcut took it.
bool rounded_agrees_with_general_way(const std::string& text) {
  ShortNumberText shortest;
  const std::optional<double> fast = parse_rounded_number(text, shortest);
  if (!fast) return false;
  const std::optional<double> parsed = parse_decimal_number(text);
  EXPECT_TRUE(parsed) << text;
  if (!parsed) return true;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*fast), std::bit_cast<std::uint64_t>(*parsed)) << text;
  std::string rendered;
  append_float_text(*parsed, rendered);
  EXPECT_EQ(shortest.view(), rendered) << text;
  return true;
}

class RoundedNumber : public testing::TestWithParam<ShortcutCase> {};

TEST_P(RoundedNumber, AgreesWithParsingAndRendering) {
  const ShortcutCase& c = GetParam();
  EXPECT_EQ(rounded_agrees_with_general_way(c.text), c.taken);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundedNumber, testing::ValuesIn(kRoundedCases),
                         case_name);

// How writers store a double: printf's %.{digits}G (XlsxWriter 16, Excel 17),
// exponent forms included.
std::string stored_text(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
  return buffer;
}

std::size_t significant_digits(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if (c == 'E') break;
    if (c >= '0' && c <= '9' && (c != '0' || count > 0)) ++count;
  }
  return count;
}

// Doubles of every kind stored with 15, 16 and 17 digits: the shortcut
// agrees with the general way on all, and takes every positional text of 16
// or more digits of a decimal of a few places (prices, rates), which is the
// reach it exists for.
TEST(RoundedNumberRandom, AgreesWithParsingAndRendering) {
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> uniform(0.0, 1000.0);
  int short_long = 0;
  int short_long_taken = 0;
  int taken = 0;
  auto check = [&](double value, bool short_decimal) {
    for (const int digits : {15, 16, 17}) {
      const std::string text = stored_text(value, digits);
      const bool was_taken = rounded_agrees_with_general_way(text);
      taken += was_taken ? 1 : 0;
      if (short_decimal && text.find('E') == std::string::npos && significant_digits(text) >= 16) {
        ++short_long;
        short_long_taken += was_taken ? 1 : 0;
      }
    }
  };
  for (int i = 0; i < 60000; ++i) {
    // Decimals of 2 to 6 places, their sums and products by tenths.
    const int places = 2 + static_cast<int>(random() % 5);
    const double scale = std::pow(10.0, places);
    const double decimal = std::round(uniform(random) * scale) / scale;
    check(decimal, true);
    check(-decimal, true);
    // Sums and products, some of which need all 17 digits (0.1 * 3).
    check(decimal + std::round(uniform(random) * 100) / 100, false);
    check(0.1 * static_cast<double>(1 + random() % 9), false);
    // Doubles of random bits over a wide range of magnitudes, subnormals and
    // huge ones among them.
    const double bits = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 2200) - 1126);
    check(bits, false);
    check(std::nextafter(decimal, 2000.0), false);
  }
  for (const double edge : {0.0, -0.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 1e300, 1e-300,
                            0x1p53, 0x1p53 + 2, 1e15 + 0.5, 1e-5, 9.999999999999999e-6, 0.1, 1.0 / 3}) {
    check(edge, false);
    check(-edge, false);
  }
  EXPECT_GT(short_long, 100000);
  EXPECT_EQ(short_long_taken, short_long);
  EXPECT_GT(taken, short_long);
}

TEST(NumberText, ReadsUnsignedIndexes) {
  EXPECT_EQ(parse_unsigned_index("0"), 0u);
  EXPECT_EQ(parse_unsigned_index("+12"), 12u);
  EXPECT_EQ(parse_unsigned_index("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parse_unsigned_index("99999999999999999999999"), std::numeric_limits<std::uint64_t>::max());
  // Around the length where overflow becomes possible.
  EXPECT_EQ(parse_unsigned_index("9999999999999999999"), 9999999999999999999u);
  EXPECT_EQ(parse_unsigned_index("+9999999999999999999"), 9999999999999999999u);
  EXPECT_EQ(parse_unsigned_index("18446744073709551616"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parse_unsigned_index("0000000000000000000042"), 42u);
  for (const char* text : {"", "-1", "1.0", " 1", "x", "+", "12x", "1:", "999999999999999999/", "++1"}) {
    EXPECT_FALSE(parse_unsigned_index(text)) << text;
  }
}

}  // namespace
}  // namespace gridpack
