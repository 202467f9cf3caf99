#include "workbook/number_format.hpp"

#include "core/ascii.hpp"

namespace gridpack {
namespace {

// REQUIRES: `prefix` holds no upper-case ASCII letter.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_lower_ascii(text.substr(0, prefix.size()), prefix);
}

// True for bracket contents such as "h", "hh", "mm" or "ss": one of the
// three elapsed-time letters, repeated.
bool is_elapsed_time_bracket(std::string_view inside) {
  if (inside.empty()) return false;
  const char letter = to_lower_ascii(inside.front());
  if (letter != 'h' && letter != 'm' && letter != 's') return false;
  for (char c : inside) {
    if (to_lower_ascii(c) != letter) return false;
  }
  return true;
}

}  // namespace

DateFormatKind classify_builtin_format(std::uint32_t id) {
  if (id == 46) return DateFormatKind::duration;  // [h]:mm:ss
  if ((id >= 14 && id <= 22) || id == 45 || id == 47) return DateFormatKind::date_time;
  // East Asian locales fill these ids with their own date and time formats.
  if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return DateFormatKind::date_time;
  return DateFormatKind::none;
}

DateFormatKind classify_format_code(std::string_view code) {
  bool has_date_letter = false;
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    switch (c) {
      case ';':
        // Later sections (negative, zero, text) never change the kind.
        i = code.size();
        continue;
      case '"': {
        const std::size_t close = code.find('"', i + 1);
        i = close == std::string_view::npos ? code.size() : close + 1;
        continue;
      }
      case '\\':
      case '_':
      case '*':
        // The next character is a literal, a width to pad with, or a fill.
        i += 2;
        continue;
      case '[': {
        const std::size_t close = code.find(']', i + 1);
        if (close == std::string_view::npos) {
          i = code.size();
          continue;
        }
        if (is_elapsed_time_bracket(code.substr(i + 1, close - i - 1))) {
          return DateFormatKind::duration;
        }
        i = close + 1;
        continue;
      }
      default:
        break;
    }
    const char letter = to_lower_ascii(c);
    if (letter == 'g' && starts_with_ignoring_case(code.substr(i), "general")) {
      i += 7;
      continue;
    }
    if (letter == 'd' || letter == 'm' || letter == 'y' || letter == 'h' || letter == 's') {
      has_date_letter = true;
    } else if (letter == 'e') {
      // "E+" and "E-" are scientific notation; a lone e is the era year.
      const bool scientific = i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-');
      if (!scientific) has_date_letter = true;
    }
    ++i;
  }
  return has_date_letter ? DateFormatKind::date_time : DateFormatKind::none;
}

}  // namespace gridpack
