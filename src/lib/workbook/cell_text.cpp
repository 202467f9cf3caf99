#include "workbook/cell_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace gridpack {
namespace {

std::string_view error_name(CellErrorKind kind) {
  switch (kind) {
    case CellErrorKind::div0: return "Div0";
    case CellErrorKind::na: return "NA";
    case CellErrorKind::name: return "Name";
    case CellErrorKind::null: return "Null";
    case CellErrorKind::num: return "Num";
    case CellErrorKind::ref: return "Ref";
    case CellErrorKind::value: return "Value";
    case CellErrorKind::getting_data: return "GettingData";
  }
  return "NA";
}

void append_integer_text(std::int64_t value, std::string& out) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// Numbers with at most six decimals and below 10^9 (prices, rates,
// measures) are most fractional cells. Such a number is r / 10^6 for a whole
// r below 10^15; when dividing r by 10^6 gives back the double exactly, the
// decimal r * 10^-6 rounds to it. Decimals of at most 15 significant digits
// lie further apart than neighbouring doubles, so no other one, shorter or
// not, rounds to the same double: r's digits without their trailing zeros
// are the shortest round-trip digits. Returns false, appending nothing, for
// every other number.
constexpr double kShortDecimalScale = 1e6;
constexpr int kShortDecimalPlaces = 6;
constexpr double kShortDecimalLimit = 1e9;

bool append_short_decimal_text(double value, std::string& out) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < kShortDecimalLimit)) return false;
  // The product is within 0.2 of r, so rounding it recovers r when there
  // is one; the division alone proves r right, however r was found.
  const auto scaled = static_cast<std::int64_t>(magnitude * kShortDecimalScale + 0.5);
  if (static_cast<double>(scaled) / kShortDecimalScale != magnitude) return false;
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, scaled);
  auto count = static_cast<int>(result.ptr - digits);
  int places = kShortDecimalPlaces;
  while (places > 0 && digits[count - 1] == '0') {
    --count;
    --places;
  }
  if (value < 0) out += '-';
  if (count > places) {
    out.append(digits, static_cast<std::size_t>(count - places));
    out += '.';
    out.append(digits + count - places, static_cast<std::size_t>(places));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(places - count), '0');
    out.append(digits, static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace

std::optional<CellErrorKind> cell_error_of_text(std::string_view text) {
  for (const CellErrorKind kind : {CellErrorKind::div0, CellErrorKind::na, CellErrorKind::name, CellErrorKind::null,
                                   CellErrorKind::num, CellErrorKind::ref, CellErrorKind::value,
                                   CellErrorKind::getting_data}) {
    if (error_name(kind) == text) return kind;
  }
  return std::nullopt;
}

void append_float_text(double value, std::string& out) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  if (value == 0.0) {
    out += std::signbit(value) ? "-0" : "0";
    return;
  }
  // Whole numbers below 2^53 (counts, ids, date serials) are most cells.
  // Neighbouring doubles there lie at most 1 apart, so no digit string
  // shorter than the integer's own comes within half a unit of it: the
  // shortest round-trip digits are the integer's, printed directly.
  if (std::fabs(value) < 0x1p53 && value == std::trunc(value)) {
    append_integer_text(static_cast<std::int64_t>(value), out);
    return;
  }
  if (append_short_decimal_text(value, out)) return;
  // Below 2^53 every fraction has an integer part exact in its digits, so
  // the fewest decimals that read back are the shortest digits placed
  // positionally: the fixed form of the shortest round trip is the text.
  // Larger numbers are whole, and their fixed form would spell out every
  // binary digit instead of ending in zeros; tiny ones take the general way
  // for their long run of leading zeros.
  if (const double magnitude = std::fabs(value); magnitude < 0x1p53 && magnitude >= 1e-5) {
    char fixed[48];  // Sign, at most 17 digits, point and 5 leading zeros.
    const auto result = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed);
    out.append(fixed, result.ptr);
    return;
  }
  append_float_text_from_digits(value, out);
}

void append_float_text_from_digits(double value, std::string& out) {
  // Shortest round-trip digits in scientific form: "-d.ddde-XX". The digits
  // d1..dn with decimal exponent x mean 0.d1...dn * 10^(x + 1).
  char sci[40];
  const auto result = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  std::string_view text(sci, static_cast<std::size_t>(result.ptr - sci));
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e_pos = text.find('e');
  char digits[24];
  std::size_t n = 0;
  for (char c : text.substr(0, e_pos)) {
    if (c != '.') digits[n++] = c;
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e_pos + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  const long e = exponent + 1;
  const auto count = static_cast<long>(n);
  if (e <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-e), '0');
    out.append(digits, n);
  } else if (e < count) {
    out.append(digits, static_cast<std::size_t>(e));
    out += '.';
    out.append(digits + e, static_cast<std::size_t>(count - e));
  } else {
    out.append(digits, n);
    out.append(static_cast<std::size_t>(e - count), '0');
  }
}

std::string_view cell_text_view(const CellValue& value, std::string& scratch) {
  switch (value.kind) {
    case CellKind::integer:
      scratch.clear();
      append_integer_text(value.integer, scratch);
      return scratch;
    case CellKind::floating:
    case CellKind::date_time:
      if (!value.number_text.empty()) return value.number_text;
      scratch.clear();
      append_float_text(value.number, scratch);
      return scratch;
    case CellKind::text:
    case CellKind::iso_date_time:
    case CellKind::iso_duration:
      return value.text;
    case CellKind::shared_text:
      return value.shared;
    case CellKind::boolean:
      return value.boolean ? "true" : "false";
    case CellKind::error:
      return error_name(value.error);
    case CellKind::empty:
      break;
  }
  return {};
}

std::string cell_to_text(const CellValue& value) {
  std::string scratch;
  return std::string(cell_text_view(value, scratch));
}

}  // namespace gridpack
