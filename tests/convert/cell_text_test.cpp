/*
 * Pins down the text that cell_to_text gives each sort of cell value and how to_display_text
 * repairs ill-formed UTF-8. Small builders make CellValue objects, which a parameterised table
 * pairs with their expected text, one test per row. The remaining float tests check rules over
 * large sets of values instead of fixed answers: whole numbers against std::to_string, round trips
 * through std::from_chars, and append_float_text against append_float_text_from_digits. Their
 * random generators have fixed seeds, so a failing value comes up again on the next run.
 */
#include "workbook/cell_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.hpp"
#include "support/row_name.hpp"

namespace gridpack {
namespace {

// Sets the double and leaves number_text alone, unlike stored() below. Date-time serials are built
// here too, by passing that kind.
CellValue number(double v, CellKind kind = CellKind::floating) {
  CellValue value;
  value.kind = kind;
  value.number = v;
  return value;
}

// A number the workbook stores as `stored`, not read yet; `number` is left
// at a value the text must not show.
CellValue stored(std::string_view stored_text, CellKind kind = CellKind::floating) {
  CellValue value;
  value.kind = kind;
  value.number = -1.0;
  // The value refers to the caller's characters instead of owning them, so they must outlive it.
  // The rows below pass string literals, which last for the whole program.
  value.number_text = stored_text;
  return value;
}

CellValue integer(std::int64_t v) {
  CellValue value;
  value.kind = CellKind::integer;
  value.integer = v;
  return value;
}

CellValue text(CellKind kind, std::string t) {
  CellValue value;
  value.kind = kind;
  value.text = std::move(t);
  return value;
}

CellValue error(CellErrorKind kind) {
  CellValue value;
  value.kind = CellKind::error;
  value.error = kind;
  return value;
}

struct CellTextRow {
  std::string name;
  CellValue value;
  std::string expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name with
// it; otherwise a failing parameter would be shown as raw bytes.
void PrintTo(const CellTextRow& c, std::ostream* os) { *os << c.name; }

std::vector<CellTextRow> every_kind_rows() {
  CellValue shared;
  shared.kind = CellKind::shared_text;
  // Only the resolved string is set and shared_index is left alone, so the expected text has to
  // come from this member.
  shared.shared = "from the table";
  CellValue yes;
  yes.kind = CellKind::boolean;
  yes.boolean = true;
  CellValue no = yes;
  no.boolean = false;
  // The 1904 flag here and the duration flag below must not alter the text: the expected results
  // are the bare serials, 44927 and 1.5.
  CellValue serial_1904 = number(44927, CellKind::date_time);
  serial_1904.date1904 = true;
  CellValue duration = number(1.5, CellKind::date_time);
  duration.is_duration = true;
  // 1.7976931348623157e308 and 5e-324, written out in full.
  const std::string largest_double_text = "17976931348623157" + std::string(292, '0');
  // 323 zeros after the point put the 5 in the 324th decimal place, which is 5e-324. Likewise, the
  // 17 digits and 292 zeros above make 309 digits, the length of a number near 1.8e308.
  const std::string smallest_subnormal_text = "0." + std::string(323, '0') + "5";

  return {
      {"integer", integer(42), "42"},
      {"negative integer", integer(-7), "-7"},
      {"integer zero", integer(0), "0"},
      {"smallest integer", integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {"largest integer", integer(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {"whole float", number(3.0), "3"},
      {"tenth", number(0.1), "0.1"},
      {"sum with binary noise", number(0.1 + 0.2), "0.30000000000000004"},
      {"mixed digits", number(1234567.891), "1234567.891"},
      {"small float", number(1.5e-7), "0.00000015"},
      {"1e21 without exponent", number(1e21), "1000000000000000000000"},
      {"negative float", number(-2.5), "-2.5"},
      {"300", number(300.0), "300"},
      {"0.00015", number(0.00015), "0.00015"},
      {"2^-20", number(std::ldexp(1.0, -20)), "0.00000095367431640625"},
      {"2^63 keeps shortest digits", number(std::ldexp(1.0, 63)), "9223372036854776000"},
      {"largest double", number(std::numeric_limits<double>::max()), largest_double_text},
      {"smallest subnormal", number(std::numeric_limits<double>::denorm_min()), smallest_subnormal_text},
      {"positive zero", number(0.0), "0"},
      {"negative zero", number(-0.0), "-0"},
      {"not a number", number(std::nan("")), "NaN"},
      {"negative not a number has no sign", number(-std::nan("")), "NaN"},
      {"infinity", number(std::numeric_limits<double>::infinity()), "inf"},
      {"negative infinity", number(-std::numeric_limits<double>::infinity()), "-inf"},
      {"date-time serial", number(45000.5, CellKind::date_time), "45000.5"},
      {"stored number that is its own text", stored("123.25"), "123.25"},
      {"stored number with more digits than its text", stored("527.1799999999999"), "527.18"},
      {"stored number with an exponent", stored("1E+3"), "1000"},
      {"stored number with leading zeros", stored("007"), "7"},
      {"stored number past the double range", stored("-1e400"), "-inf"},
      {"stored number with 17 digits of its own", stored("0.30000000000000004"), "0.30000000000000004"},
      {"stored date-time serial", stored("45000.5", CellKind::date_time), "45000.5"},
      {"1904 serial is not shifted", serial_1904, "44927"},
      {"duration serial", duration, "1.5"},
      {"text unchanged", text(CellKind::text, "007"), "007"},
      {"shared text", shared, "from the table"},
      {"iso date-time", text(CellKind::iso_date_time, "2023-03-15T12:00:00"), "2023-03-15T12:00:00"},
      {"iso duration", text(CellKind::iso_duration, "PT1H"), "PT1H"},
      {"true", yes, "true"},
      {"false", no, "false"},
      {"Div0", error(CellErrorKind::div0), "Div0"},
      {"NA", error(CellErrorKind::na), "NA"},
      {"Name", error(CellErrorKind::name), "Name"},
      {"Null", error(CellErrorKind::null), "Null"},
      {"Num", error(CellErrorKind::num), "Num"},
      {"Ref", error(CellErrorKind::ref), "Ref"},
      {"Value", error(CellErrorKind::value), "Value"},
      {"GettingData", error(CellErrorKind::getting_data), "GettingData"},
      {"empty", CellValue{}, ""},
  };
}

class CellTextOfEveryKind : public testing::TestWithParam<CellTextRow> {};

TEST_P(CellTextOfEveryKind, IsItsDisplayedText) { EXPECT_EQ(cell_to_text(GetParam().value), GetParam().expected); }

// ValuesIn copies the rows, but a copied stored number still refers to the same characters, so a
// row must not be built from a temporary string.
INSTANTIATE_TEST_SUITE_P(Rows, CellTextOfEveryKind, testing::ValuesIn(every_kind_rows()),
                         test_support::RowName<CellTextRow>());

// Whole floats below 2^53 render as the integer they hold; the edges of
// that range and random values of every magnitude in it.
TEST(CellText, WholeFloatsRenderAsTheirInteger) {
  std::vector<std::int64_t> values = {1, -1, 9, 10, 99, 100, 1000000, 123456789012345,
                                      (std::int64_t{1} << 53) - 1, -(std::int64_t{1} << 53) + 1};
  // Adds the powers of ten from 10 to 10^15 with both signs. The last multiplication gives 10^16,
  // which ends the loop and still fits in 64 bits.
  for (std::int64_t p = 10; p < (std::int64_t{1} << 53); p *= 10) {
    values.push_back(p);
    values.push_back(-p);
  }
  std::mt19937_64 random(11);
  for (int i = 0; i < 100000; ++i) {
    // Picking the bit length first, from 1 to 53, spreads the values over all magnitudes; drawing
    // them evenly from the range would give almost only long numbers.
    const int bits = 1 + static_cast<int>(random() % 53);
    // Keeps the top `bits` bits, so the result stays below 2^53 and converts to double exactly.
    // The shift runs from 11 to 63 and never reaches 64, which would be undefined. The sign is
    // applied to the integer, so a zero cannot become -0.0, whose text is "-0".
    values.push_back(static_cast<std::int64_t>(random() >> (64 - bits)) * (i % 2 ? 1 : -1));
  }
  for (std::int64_t v : values) {
    ASSERT_EQ(cell_to_text(number(static_cast<double>(v))), std::to_string(v)) << v;
  }
  // Past 2^53 whole doubles take the general rule: shortest digits, then zeros.
  EXPECT_EQ(cell_to_text(number(0x1p53)), "9007199254740992");
  EXPECT_EQ(cell_to_text(number(1e17)), "100000000000000000");
}

// Every rendered float reads back as the same value, never has an exponent,
// and no shorter digit string would have done.
TEST(CellText, FloatsRoundTripWithShortestDigits) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    double v;
    const std::uint64_t bits = random();
    std::memcpy(&v, &bits, sizeof v);
    // A NaN is unequal even to itself, so the read-back comparison could not hold for it. Special
    // values and zeros have rows in the table above.
    if (!std::isfinite(v) || v == 0) continue;
    const std::string out = cell_to_text(number(v));
    ASSERT_EQ(out.find_first_of("eE+"), std::string::npos) << out;
    double back = 0;
    auto [ptr, ec] = std::from_chars(out.data(), out.data() + out.size(), back);
    // Requiring ptr to be at the end rejects a text of which only the first part is a number.
    ASSERT_TRUE(ec == std::errc() && ptr == out.data() + out.size()) << out;
    ASSERT_EQ(back, v) << out;

    // The significant digits shown equal the shortest round-trip digits.
    char shortest[64];
    // Without a precision argument, to_chars writes the fewest digits that read back as v. It adds
    // no terminating null, so the loop below is bounded by r.ptr; it stops at 'e' to keep exponent
    // digits out.
    auto r = std::to_chars(shortest, shortest + sizeof shortest, v, std::chars_format::scientific);
    std::string sci_digits;
    for (const char* p = shortest; p != r.ptr && *p != 'e'; ++p) {
      if (*p >= '0' && *p <= '9') sci_digits += *p;
    }
    std::string out_digits;
    for (char ch : out) {
      if (ch >= '0' && ch <= '9') out_digits += ch;
    }
    // Zeros at either end only place the decimal point. For 1.5e-7 the text 0.00000015 yields
    // 000000015, which trims to 15, the same digits as in 1.5e-07.
    out_digits.erase(0, out_digits.find_first_not_of('0'));
    out_digits.erase(out_digits.find_last_not_of('0') + 1);
    sci_digits.erase(sci_digits.find_last_not_of('0') + 1);
    const std::size_t digits = sci_digits.size();
    ASSERT_EQ(out_digits.size(), digits) << out;
    ASSERT_EQ(out_digits, sci_digits) << out;
  }
}

// Numbers with few decimals take a shorter way to their text; it must give
// the general way's text for every number, including the neighbours of short
// decimals, the edges of that way's range and numbers it must turn away.
TEST(CellText, ShortDecimalsMatchTheGeneralWay) {
  std::vector<double> values = {
      0.1, 0.2, 0.3, 0.1 + 0.2, 0.5, 0.05, 0.000001, 0.0000015, 0.0000001, 1.5e-7, 0.000123, 0.999999,
      0.9999995, 1.000001, 3655.82, 6655.25, 3635.125, 96.1285620306578, 617558.3474314243, 0.2994460961436525,
      44079.91047453704, 123456789.123456, 999999999.999999, 999999999.9999995, 999999999.5, 1e9 + 0.5,
      1e9 - 1e-6, 0x1p-20, 0x1p-30, 1.0 / 3, 2.0 / 3, 1234567.891, 0.00015, 4.35, 4.345, 0.07, 1.1, 2.675,
      8.000001, 100000.000001, 0.0000005, 0.0000025, 1e-6 / 3, 1e-5, 9.999999999999999e-6,
      0.00001234567890123, 2251799813685248.5, 0x1p52 - 0.5, 0x1p51 - 0.25, 1e15 + 0.3, 123456789012.34567,
  };
  // Iterates over a copy, because push_back on values may reallocate and would invalidate the
  // loop's iterators.
  for (double base : std::vector<double>(values)) {
    // Takes three adjacent doubles on each side of every base, six in all. The counter n is a
    // double only because one declaration covers all three variables.
    for (double v = base, below = base, n = 0; n < 3; ++n) {
      v = std::nextafter(v, HUGE_VAL);
      below = std::nextafter(below, 0.0);
      values.push_back(v);
      values.push_back(below);
    }
  }
  std::mt19937_64 random(23);
  for (int i = 0; i < 200000; ++i) {
    // Decimals of 1 to 17 digits with 0 to 8 of them after the point, and
    // random bit patterns.
    if (i % 4 == 3) {
      double v;
      const std::uint64_t bits = random();
      std::memcpy(&v, &bits, sizeof v);
      values.push_back(v);
      continue;
    }
    const int digits = 1 + static_cast<int>(random() % 17);
    const int places = static_cast<int>(random() % 9);
    // Takes the leading digits of a number of up to 19 digits; if the number is shorter than asked
    // for, substr returns all of it.
    std::string text = std::to_string(random() % 10'000'000'000'000'000'000u).substr(0, digits);
    // Counts the places from the right: 12345 with 2 places becomes 123.45. When there are no more
    // digits than places the point goes in front, so 12 with 3 places becomes .12, which strtod
    // accepts.
    text.insert(text.size() > static_cast<std::size_t>(places) ? text.size() - places : 0, ".");
    values.push_back(std::strtod(text.c_str(), nullptr));
  }
  for (double v : values) {
    for (double signed_v : {v, -v}) {
      if (!std::isfinite(signed_v) || signed_v == 0) continue;
      std::string fast;
      std::string general;
      append_float_text(signed_v, fast);
      append_float_text_from_digits(signed_v, general);
      // Hexfloat shows the exact double, so neighbouring values can be told apart in a failure
      // message.
      ASSERT_EQ(fast, general) << std::hexfloat << signed_v;
    }
  }
}

TEST(DisplayText, IllFormedStretchesBecomeReplacementCharacters) {
  const struct {
    const char* name;
    // Literals such as "a\xFF" "b" are split because a hex escape takes in every hex digit that
    // follows, and b is one.
    std::string in;
    std::string out;
  } cases[] = {
      {"valid text unchanged", "dir/Größe.xlsx", "dir/Größe.xlsx"},
      {"lone byte", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"two bad bytes give two", "\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"truncated sequence gives one", "x\xE2\x82", "x\xEF\xBF\xBD"},
      {"surrogate is ill-formed", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_display_text(c.in), c.out) << c.name;
    // Ties the two functions together: an input counts as valid exactly when its display text is
    // unchanged.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.name;
  }
}

}  // namespace
}  // namespace gridpack
