// Cell number texts: the accepted forms, and correct rounding checked
// against the C library's strtod over many random decimal texts.
#include "workbook/number_text.hpp"
#include "workbook/cell_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace gridpack {

void PrintTo(NumberTextForm form, std::ostream* out) {
  constexpr const char* kNames[] = {"invalid", "own", "shortened", "general"};
  *out << kNames[static_cast<int>(form)];
}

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

// A reader checks a stored number's form and leaves reading it to the
// batch worker: the check must accept exactly what parsing accepts.
TEST(NumberText, FormCheckAcceptsExactlyWhatParsingAccepts) {
  for (const char* text :
       {"0", "-0", "+1", "1.", ".5", "-.5", "1e3", "1E+3", "25e-1", "007", "0.1", "1e400", "-1e-400",
        "0.000e999999999999", "inf", "-INF", "Infinity", "+infinity", "nan", "NaN", "-nan", "1.e5", "123456789012.5",
        "12345678901234567890123", "0.30000000000000004", "", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", " 1", "1 ",
        "0x10", "1,5", "--1", "+-1", "nan(1)", "infinit", "in", "1f", "1_000", ".e5", "1e5.", "1e+-5", "12345678x",
        "1234567.9a", "infinityy", "-", "1.5e3e", "9999999999999999e-9999"}) {
    EXPECT_EQ(is_decimal_number_text(text), parse_decimal_number(text).has_value()) << text;
  }
  // Random texts of the characters that matter, long enough to take the
  // eight-digit steps.
  std::mt19937_64 rng(20261218);
  constexpr std::string_view kAlphabet = "0123456789.+-eEinfatyNIx ";
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    const std::size_t length = rng() % 14;
    for (std::size_t j = 0; j < length; ++j) {
      // Mostly digits, so that many texts are numbers.
      text += rng() % 3 != 0 ? static_cast<char>('0' + rng() % 10) : kAlphabet[rng() % kAlphabet.size()];
    }
    ASSERT_EQ(is_decimal_number_text(text), parse_decimal_number(text).has_value()) << text;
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

// Whether `text` is laid out as cell texts lay numbers out (an optional
// '-', an integer part without leading zeros, an optional fraction that
// does not end in 0) with at most 15 digits in all: the rule by which
// read_number_text takes a text of at most 15 digits as its own. A double
// tells apart every decimal of at most 15 significant digits, so the
// shortest round-trip digits of such a text's number, laid out
// positionally, are its very characters; the tests below check this rule
// and that premise.
bool is_shortest_decimal_text(std::string_view text) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t integer_start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::size_t integer_digits = i - integer_start;
  if (integer_digits == 0) return false;
  if (integer_digits > 1 && text[integer_start] == '0') return false;
  std::size_t digits = integer_digits == 1 && text[integer_start] == '0' ? 0 : integer_digits;
  if (i < text.size()) {
    if (text[i] != '.') return false;
    const std::size_t fraction_start = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i != text.size() || i == fraction_start || text[i - 1] == '0') return false;
    digits += i - fraction_start;
  }
  return digits <= 15;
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

// The one reading of stored number texts against the general way (parse,
// then render): the number must be the parsed one, bit for bit, for every
// text that is a number; an `own` text must be what rendering gives, and a
// `shortened` one's shorter text too. Each row also pins the form the text
// is read as, so that the reading keeps its reach.
struct FormCase {
  const char* name;
  const char* text;
  NumberTextForm form;
};

void PrintTo(const FormCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

// A case's name as a test name: letters and digits kept, the rest '_'.
std::string case_name(const testing::TestParamInfo<FormCase>& info) {
  std::string name;
  for (const char c : std::string_view(info.param.name)) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

constexpr NumberTextForm kOwn = NumberTextForm::own;
constexpr NumberTextForm kShortened = NumberTextForm::shortened;
constexpr NumberTextForm kGeneral = NumberTextForm::general;
constexpr NumberTextForm kInvalid = NumberTextForm::invalid;

// Texts that are their own cell text, and near misses.
const FormCase kOwnTextCases[] = {
    {"zero", "0", kOwn},
    {"negative zero", "-0", kOwn},
    {"fifteen-digit integer", "123456789012345", kOwn},
    {"sixteen-digit integer below 2^53", "9007199254740991", kOwn},
    {"negative integer below 2^53", "-9007199254740991", kOwn},
    {"2^53 itself", "9007199254740992", kGeneral},
    {"just past 2^53", "9007199254740993", kGeneral},
    {"seventeen-digit integer", "12345678901234567", kGeneral},
    {"twenty-digit integer", "12345678901234567890", kGeneral},
    {"fifteen-digit fraction", "1.23456789012345", kOwn},
    {"small fraction of fifteen places", "0.000000000000001", kOwn},
    {"sixteen places, one significant digit", "0.0000000000000001", kOwn},
    {"twenty-two places, one significant digit", "0.0000000000000000000001", kOwn},
    {"twenty-three places, one significant digit", "0.00000000000000000000001", kGeneral},
    {"fifteen digits past leading zeros", "0.00766267655220975", kOwn},
    {"sixteen digits, shortest", "617558.3474314243", kOwn},
    {"sixteen digits, shortest, negative", "-169832.5736085073", kOwn},
    {"sixteen digits below one", "0.2994460961436525", kOwn},
    {"sixteen digits past 2^53, shortest", "964806.8191748096", kOwn},
    {"sixteen digits past 2^53 below one", "0.09424871318776895", kOwn},
    {"sixteen digits past leading zeros, a fifteen-digit text reads the same", "0.0008140294295653861", kShortened},
    {"sixteen digits, a nearer sixteen-digit text", "753789981519589.3", kGeneral},
    {"sixteen digits, a nearer one below one", "0.07576629587018057", kGeneral},
    {"sixteen digits, a fifteen-digit text reads the same", "686.9027593621601", kShortened},
    {"sixteen digits, rounds to a fourteen-digit text", "86608639254957.91", kShortened},
    {"sixteen digits just above a power of ten", "1.000000000000001", kOwn},
    {"sixteen digits just below a power of ten", "0.9999999999999999", kOwn},
    {"sixteen digits just above a power of two", "0.5000000000000001", kOwn},
    {"sixteen digits just below a power of two", "1.999999999999999", kOwn},
    {"sixteen digits past 2^53, a nearer one", "9.999999999999999", kGeneral},
    {"sixteen digits, rounds up to the next text", "9.000000000000001", kGeneral},
    {"sixteen digits, halfway between two, even", "562949953421312.2", kOwn},
    {"sixteen digits, halfway between two, odd", "562949953421312.3", kGeneral},
    {"seventeen digits, halfway between two, even", "168064674577048.62", kOwn},
    {"seventeen digits, halfway between two, odd", "168064674577048.63", kGeneral},
    {"twenty-two places", "0.0000001234567890123456", kOwn},
    {"sixteen digits, twenty-three places", "0.00000001234567890123456", kOwn},
    {"seventeen digits, shortest", "0.30000000000000004", kOwn},
    {"seventeen digits, shortest, negative", "-469.08067500000004", kOwn},
    {"seventeen digits, shortest, past one thousand", "1333.2330000000002", kOwn},
    {"seventeen digits, a sixteen-digit text reads the same", "238.72666246479949", kGeneral},
    {"seventeen digits, a nearer seventeen-digit text", "1.1965865777194394", kGeneral},
    {"seventeen digits, the nearer text above", "1.0395039746646223", kGeneral},
    {"seventeen digits, the nearer text below", "1.0395039746646225", kGeneral},
    {"eighteen digits, shortest has seventeen", "0.300000000000000044", kGeneral},
    {"trailing zero", "1.50", kGeneral},
    {"point without fraction", "1.", kGeneral},
    {"fraction without integer", ".5", kGeneral},
    {"leading zero", "007", kGeneral},
    {"leading zero before a point", "00.5", kGeneral},
    {"plus sign", "+1", kGeneral},
    {"exponent", "1e3", kGeneral},
    {"capital exponent", "1E+3", kGeneral},
    {"exponent after sixteen digits", "4.628451088839469E-05", kGeneral},
    {"infinity", "inf", kGeneral},
    {"not a number", "nan", kGeneral},
    {"leading space", " 1", kInvalid},
    {"trailing space", "1 ", kInvalid},
    {"minus alone", "-", kInvalid},
    {"empty", "", kInvalid},
    {"two points", "1.2.3", kInvalid},
    {"two minus signs", "--1", kInvalid},
    {"minus inside", "1-2", kInvalid},
    {"hexadecimal", "0x1p3", kInvalid},
    {"exponent without digits", "1e", kInvalid},
    {"letter among eight digits", "1234567a.5", kInvalid},
    {"colon among eight digits", "0.1234567:12", kInvalid},
    {"question mark among eight digits", "12?45678", kInvalid},
    {"slash among eight digits", "0.1234/5678", kInvalid},
    {"letter after nineteen digits", "1.234567890123456789x", kInvalid},
    {"eight-digit runs on both sides", "12345678.12345678", kOwn},
};

// Texts stored with more digits than their cell text, and near misses.
const FormCase kShortenedCases[] = {
    {"sixteen digits of a two-place decimal", "847.4299999999999", kShortened},
    {"seventeen digits of a two-place decimal", "527.17999999999995", kShortened},
    {"seventeen digits, rounds up", "939.14916000000005", kShortened},
    {"negative", "-847.4299999999999", kShortened},
    {"below one", "0.30000000000000000", kShortened},
    {"past leading zeros", "0.000012345678900000001", kShortened},
    {"rounds up to a power of ten", "99.999999999999999", kShortened},
    {"rounds up to one", "0.99999999999999999", kShortened},
    {"eighteen digits with a trailing zero", "527.179999999999950", kShortened},
    {"nineteen digits", "1.234567890000000001", kShortened},
    {"fifteen-digit integer part", "123456789012345.001", kShortened},
    {"trailing zeros past sixteen digits", "2.5000000000000000", kShortened},
    {"nineteen digits, halfway, to the even integer", "562949953421312.0625", kShortened},
    {"nineteen digits, halfway, to the even fraction", "562949953421312.1875", kGeneral},
    {"seventeen digits that are shortest", "0.30000000000000004", kOwn},
    {"sixteen digits that are shortest", "617558.3474314243", kOwn},
    {"sixteen-digit integer part", "1234567890123456.5", kGeneral},
    {"twenty digits", "1.2345678900000000001", kGeneral},
    {"fifteen digits", "1.23456789012345", kOwn},
    {"too many places past the kept digits", "0.0000000000012345678900000001", kGeneral},
    {"integer of seventeen digits", "12345678901234567", kGeneral},
    {"exponent", "5.2717999999999995E-5", kGeneral},
    {"large exponent", "1E+300", kGeneral},
    {"leading zero", "00.30000000000000000", kGeneral},
    {"point without fraction", "1234567890123456.", kGeneral},
    {"fraction without integer", ".30000000000000000", kGeneral},
    {"plus sign", "+0.30000000000000000", kGeneral},
    {"letter", "0.3000000000000000x", kInvalid},
    {"negative zero", "-0.00000000000000000", kGeneral},
    {"empty", "", kInvalid},
    {"minus alone", "-", kInvalid},
};

// Reads `text` and compares the result with the general way; returns the
// form it was read as.
NumberTextForm read_agrees_with_general_way(const std::string& text) {
  double number = 0;
  ShortNumberText shortest;
  const NumberTextForm form = read_number_text(text, number, shortest);
  const std::optional<double> parsed = parse_decimal_number(text);
  EXPECT_EQ(form == NumberTextForm::invalid, !parsed) << text;
  if (!parsed || form == NumberTextForm::invalid) return form;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(number), std::bit_cast<std::uint64_t>(*parsed)) << text;
  std::string rendered;
  append_float_text(*parsed, rendered);
  if (form == NumberTextForm::own) {
    EXPECT_EQ(rendered, text);
  } else if (form == NumberTextForm::shortened) {
    EXPECT_EQ(shortest.view(), rendered) << text;
  }
  return form;
}

class NumberTextReading : public testing::TestWithParam<FormCase> {};

TEST_P(NumberTextReading, AgreesWithParsingAndRendering) {
  const FormCase& c = GetParam();
  EXPECT_EQ(read_agrees_with_general_way(c.text), c.form);
}

INSTANTIATE_TEST_SUITE_P(OwnText, NumberTextReading, testing::ValuesIn(kOwnTextCases), case_name);
INSTANTIATE_TEST_SUITE_P(Shortened, NumberTextReading, testing::ValuesIn(kShortenedCases), case_name);

// Digits are read eight bytes at a time where they can be: a byte that is
// no digit, at any place of texts of 1 to 24 bytes, stops the run there,
// whatever byte it is (bytes from 0xFA up carry when a word is tested for
// digits). Each text agrees with the general way.
TEST(NumberTextReading, AByteThatIsNoDigitAtEveryPlace) {
  constexpr std::string_view kDigits = "987654321098765432123456";
  constexpr char kForeign[] = {'.', '/', ':', 'a', ' ', '\0', '\x7f', '\x80', '\xf9', '\xfa', '\xff'};
  int invalid = 0;
  for (std::size_t size = 1; size <= kDigits.size(); ++size) {
    for (const std::string_view sign : {"", "-"}) {
      const std::string plain = std::string(sign) + std::string(kDigits.substr(0, size));
      read_agrees_with_general_way(plain);
      // With a point at every place, then a foreign byte at every place.
      for (std::size_t point = sign.size() + 1; point < plain.size(); ++point) {
        std::string fraction = plain;
        fraction.insert(point, 1, '.');
        read_agrees_with_general_way(fraction);
        for (std::size_t at = sign.size(); at < fraction.size(); ++at) {
          for (const char foreign : kForeign) {
            if (foreign == '.' && at + 1 == point) continue;  // The point moved by one.
            std::string text = fraction;
            text[at] = foreign;
            if (read_agrees_with_general_way(text) == NumberTextForm::invalid) ++invalid;
          }
        }
      }
    }
  }
  EXPECT_GT(invalid, 10000);
}

std::size_t significant_digits(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if (c == 'E' || c == 'e') break;
    if (c >= '0' && c <= '9' && (c != '0' || count > 0)) ++count;
  }
  return count;
}

// Whether a rendered cell text (laid out positionally, without trailing
// zeros) lies within the reach of the `own` form: an integer below 2^53, or
// a fraction of at most 17 significant digits whose integer part has at most
// 15 and whose first 15 significant digits end at most 22 places after the
// point.
bool within_own_reach(const std::string& text) {
  const std::size_t point = text.find('.');
  const std::size_t digits = significant_digits(text);
  if (point == std::string::npos) return std::fabs(std::strtod(text.c_str(), nullptr)) < 0x1p53;
  const std::size_t places = text.size() - point - 1;
  const std::size_t past_fifteen = digits > 15 ? digits - 15 : 0;
  return digits <= 17 && places >= past_fifteen && places - past_fifteen <= 22;
}

// Rendered texts of random doubles are their own cell text: every one
// within reach is read as such. Random digit strings
// of 14 to 20 digits with the point anywhere, many of them not their own
// text, agree with the general way whatever form they are read as.
TEST(NumberTextReadingRandom, RenderedTextsAreTheirOwn) {
  std::mt19937_64 random(11);
  int within_reach = 0;
  int sixteen_or_more = 0;
  for (int i = 0; i < 200000; ++i) {
    // A double of random bits, within the magnitudes that render without
    // long runs of zeros.
    const double magnitude = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 90);
    std::string text;
    append_float_text(random() % 2 ? -magnitude : magnitude, text);
    const NumberTextForm form = read_agrees_with_general_way(text);
    if (within_own_reach(text)) {
      ++within_reach;
      sixteen_or_more += significant_digits(text) >= 16 ? 1 : 0;
      EXPECT_EQ(form, NumberTextForm::own) << text;
    }
  }
  EXPECT_GT(within_reach, 100000);
  EXPECT_GT(sixteen_or_more, 80000);

  int forms[4] = {};
  for (int i = 0; i < 300000; ++i) {
    std::string text = random_decimal_text(random, 14, 7, 8);
    if (random() % 8 == 0) text += '0';
    ++forms[static_cast<int>(read_agrees_with_general_way(text))];
  }
  EXPECT_EQ(forms[static_cast<int>(NumberTextForm::invalid)], 0);
  for (const NumberTextForm form : {NumberTextForm::own, NumberTextForm::shortened, NumberTextForm::general}) {
    EXPECT_GT(forms[static_cast<int>(form)], 10000);
  }
}

// How writers store a double: printf's %.{digits}G (XlsxWriter 16, Excel 17),
// exponent forms included.
std::string stored_text(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
  return buffer;
}

// Doubles of every kind stored with 15 to 19 digits: the reading agrees
// with the general way on all, shortens every positional text of 16 or
// more digits of a decimal of a few places (prices, rates), which is the
// reach it exists for, and takes every positional 17-digit text of a
// double whose shortest digits number 17 as its own.
TEST(NumberTextReadingRandom, StoredTextsAgreeWithParsingAndRendering) {
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> uniform(0.0, 1000.0);
  int short_long = 0;
  int short_long_shortened = 0;
  int long_shortest = 0;
  int long_shortest_own = 0;
  int shortened = 0;
  auto check = [&](double value, bool short_decimal) {
    std::string rendered;
    append_float_text(value, rendered);
    for (const int digits : {15, 16, 17, 18, 19}) {
      const std::string text = stored_text(value, digits);
      const NumberTextForm form = read_agrees_with_general_way(text);
      shortened += form == NumberTextForm::shortened ? 1 : 0;
      if (text.find('E') != std::string::npos || significant_digits(text) < 16) continue;
      if (short_decimal) {
        ++short_long;
        short_long_shortened += form == NumberTextForm::shortened ? 1 : 0;
      }
      if (digits == 17 && text == rendered && within_own_reach(text)) {
        ++long_shortest;
        long_shortest_own += form == NumberTextForm::own ? 1 : 0;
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
  EXPECT_GT(short_long, 200000);
  EXPECT_EQ(short_long_shortened, short_long);
  EXPECT_GT(long_shortest, 10000);
  EXPECT_EQ(long_shortest_own, long_shortest);
  EXPECT_GT(shortened, short_long);
}

// Where the exact comparisons decide: texts next to powers of two (whose
// lower neighbour is nearer), texts halfway between two doubles, and the
// digits around them. Between 2^49 and 10^15 doubles lie 1/8 apart, so the
// midpoints have four places and nineteen digits; elsewhere the digits one
// or two units from a double's stored text.
TEST(NumberTextReadingRandom, AgreesNearPowersOfTwoAndMidpoints) {
  std::mt19937_64 random(41);
  auto check_around = [&](const std::string& text) {
    // The text, and its last digit moved by up to three units either way.
    read_agrees_with_general_way(text);
    const std::size_t last = text.size() - 1;
    for (int delta = -3; delta <= 3; ++delta) {
      std::string moved = text;
      const int digit = moved[last] - '0' + delta;
      if (digit < 0 || digit > 9) continue;
      moved[last] = static_cast<char>('0' + digit);
      read_agrees_with_general_way(moved);
    }
  };
  for (int exponent = -60; exponent <= 52; ++exponent) {
    const double power = std::ldexp(1.0, exponent);
    for (const double value : {std::nextafter(power, 0.0), power, std::nextafter(power, 2 * power)}) {
      for (int digits = 15; digits <= 19; ++digits) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, digits - 1 - static_cast<int>(std::floor(std::log10(value)))),
                      value);
        check_around(buffer);
        check_around(std::string("-") + buffer);
      }
    }
  }
  int midpoint_shortened = 0;
  for (int i = 0; i < 20000; ++i) {
    // A double between 2^49 and 10^15 and the midpoint above it.
    const std::uint64_t eighths = (std::uint64_t{1} << 52) + random() % (8'000'000'000'000'000u - (std::uint64_t{1} << 52));
    const std::uint64_t sixteenths = 2 * eighths + 1;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%llu.%04llu", static_cast<unsigned long long>(sixteenths / 16),
                  static_cast<unsigned long long>(sixteenths % 16 * 625));
    check_around(buffer);
    midpoint_shortened += read_agrees_with_general_way(buffer) == NumberTextForm::shortened ? 1 : 0;
  }
  // A midpoint next to an integer rounds to it when the integer's mantissa
  // is even, a quarter of the time.
  EXPECT_GT(midpoint_shortened, 3000);
}

// Sixteen-digit texts around the binades where the spacing of doubles
// passes 10^-places, for every number of places: below it such a text (the
// last digit not 0) is its own; from it on, some are shortened or general.
// For each number of places, doubles from the binades on either side of
// the crossing and the powers of two between them, each written with that
// many places, and the last digit moved by up to three units either way.
// The crossing is found here from the decimal text of 10^-places, apart
// from the reading's own reckoning.
TEST(NumberTextReadingRandom, SixteenDigitsAroundTheSpacingOfTheirPlace) {
  std::mt19937_64 random(53);
  int checked = 0;
  int own_below = 0;
  int sixteen_below = 0;
  int not_own_above = 0;
  auto check = [&](double value, int places, bool below) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
    const std::string text = buffer;
    const std::size_t last = text.size() - 1;
    for (int delta = -3; delta <= 3; ++delta) {
      std::string moved = text;
      const int digit = moved[last] - '0' + delta;
      if (digit < 1 || digit > 9 || significant_digits(moved) != 16) continue;
      moved[last] = static_cast<char>('0' + digit);
      for (const std::string& signed_text : {moved, "-" + moved}) {
        const NumberTextForm form = read_agrees_with_general_way(signed_text);
        ++checked;
        // The text's own double decides its binade; a moved text may read
        // as a double of the binade next to its value's.
        const double magnitude = std::fabs(*parse_decimal_number(signed_text));
        const bool spacing_below = std::ldexp(1.0, 52 - std::ilogb(magnitude)) > std::pow(10.0, places);
        if (below && spacing_below) {
          ++sixteen_below;
          own_below += form == NumberTextForm::own ? 1 : 0;
        }
        if (!spacing_below) not_own_above += form != NumberTextForm::own ? 1 : 0;
      }
    }
  };
  for (int places = 1; places <= 22; ++places) {
    // The binade whose spacing is the last below 10^-places: the spacing
    // 2^(e - 52) of the binade from 2^e is below 10^-places exactly when
    // 2^(52 - e) exceeds 10^places (both exact doubles here).
    int crossing = 52;
    while (std::ldexp(1.0, 52 - crossing) <= std::pow(10.0, places)) --crossing;
    for (int binade = crossing - 1; binade <= crossing + 2; ++binade) {
      const bool below = binade <= crossing;
      const double power = std::ldexp(1.0, binade);
      for (const double value : {power, std::nextafter(power, 0.0), std::nextafter(power, 2 * power)}) {
        check(value, places, below && value >= power);
      }
      for (int i = 0; i < 150; ++i) {
        const double value = std::ldexp(static_cast<double>((random() >> 11) | (std::uint64_t{1} << 52)), binade - 52);
        check(value, places, below);
      }
    }
  }
  EXPECT_GT(checked, 50000);
  EXPECT_GT(sixteen_below, 10000);
  EXPECT_EQ(own_below, sixteen_below);
  EXPECT_GT(not_own_above, 3000);
}

// `mantissa` / 10^places laid out as cell texts lay numbers out, trailing
// zeros kept.
std::string decimal_text(std::uint64_t mantissa, int places) {
  std::string digits = std::to_string(mantissa);
  if (static_cast<int>(digits.size()) <= places) digits.insert(0, places + 1 - digits.size(), '0');
  if (places > 0) digits.insert(digits.size() - places, ".");
  return digits;
}

// Texts one to thirty units of their last place away from a decimal of 15
// digits (and 17-digit texts up to nine from one of 16), with 16 or 17
// digits: the nearer ones read as the shorter decimal's double, so that
// decimal, or the one on its other side, decides the form, up to a
// distance of the spacing of doubles there, which these places make one to
// twenty-two units. Random leading digits and places up to the most the
// reading takes.
TEST(NumberTextReadingRandom, AgreesAtEveryDistanceFromAShorterDecimal) {
  std::mt19937_64 random(61);
  int forms[4] = {};
  for (int i = 0; i < 4000; ++i) {
    const std::uint64_t fifteen = 100'000'000'000'000u + random() % 900'000'000'000'000u;
    const std::uint64_t sixteen = 10 * fifteen + random() % 10;
    const int places = static_cast<int>(random() % 21);
    for (int distance = 1; distance <= 30; ++distance) {
      for (const int side : {-1, 1}) {
        const std::uint64_t seventeen = 100 * fifteen + static_cast<std::uint64_t>(side * distance);
        ++forms[static_cast<int>(read_agrees_with_general_way(decimal_text(seventeen, places + 2)))];
        if (distance > 9) continue;
        const std::uint64_t near_sixteen = 10 * fifteen + static_cast<std::uint64_t>(side * distance);
        ++forms[static_cast<int>(read_agrees_with_general_way(decimal_text(near_sixteen, places + 1)))];
        const std::uint64_t near_seventeen = 10 * sixteen + static_cast<std::uint64_t>(side * distance);
        ++forms[static_cast<int>(read_agrees_with_general_way(decimal_text(near_seventeen, places + 2)))];
      }
    }
  }
  EXPECT_EQ(forms[static_cast<int>(NumberTextForm::invalid)], 0);
  for (const NumberTextForm form : {NumberTextForm::own, NumberTextForm::shortened, NumberTextForm::general}) {
    EXPECT_GT(forms[static_cast<int>(form)], 20000) << static_cast<int>(form);
  }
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
