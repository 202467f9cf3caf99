#include "workbook/number_format.hpp"

#include "core/ascii.hpp"

#include <cstddef>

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

// Follows the date letters of a code's first section, in order, to tell
// whether it shows a time of day only. Runs of one letter are fed as they
// end; an m run's meaning waits for the letter after it.
class TimeOnlyTracker {
 public:
  // One run of `count` times the lower-case date letter `letter`.
  void run(char letter, std::size_t count) {
    if (pending_minutes_or_month_) {
      // m or mm before seconds is minutes; before anything else a month.
      if (letter != 's') has_date_part_ = true;
      pending_minutes_or_month_ = false;
    }
    switch (letter) {
      case 'h':
      case 's':
        has_time_part_ = true;
        break;
      case 'm':
        if (count >= 3) {
          has_date_part_ = true;
        } else if (previous_ == 'h') {
          has_time_part_ = true;
        } else {
          has_time_part_ = true;  // Minutes when seconds follow; settled then.
          pending_minutes_or_month_ = true;
        }
        break;
      default:
        has_date_part_ = true;  // y, d or the era year e.
        break;
    }
    previous_ = letter;
  }

  bool time_only() const { return has_time_part_ && !has_date_part_ && !pending_minutes_or_month_; }

 private:
  char previous_ = '\0';
  bool pending_minutes_or_month_ = false;
  bool has_time_part_ = false;
  bool has_date_part_ = false;
};

}  // namespace

DateFormat describe_builtin_format(std::uint32_t id) {
  const DateFormatKind kind = classify_builtin_format(id);
  const bool time_only = (id >= 18 && id <= 21) || id == 45 || id == 47;
  return DateFormat{kind, time_only};
}

DateFormatKind classify_builtin_format(std::uint32_t id) {
  if (id == 46) return DateFormatKind::duration;  // [h]:mm:ss
  if ((id >= 14 && id <= 22) || id == 45 || id == 47) return DateFormatKind::date_time;
  // East Asian locales fill these ids with their own date and time formats.
  if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return DateFormatKind::date_time;
  return DateFormatKind::none;
}

DateFormatKind classify_format_code(std::string_view code) { return describe_format_code(code).kind; }

DateFormat describe_format_code(std::string_view code) {
  bool has_date_letter = false;
  TimeOnlyTracker tracker;
  char run_letter = '\0';  // The date letter of the run being read, if any.
  std::size_t run_length = 0;
  const auto end_run = [&] {
    if (run_letter != '\0') tracker.run(run_letter, run_length);
    run_letter = '\0';
    run_length = 0;
  };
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
          return DateFormat{DateFormatKind::duration, false};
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
    if (letter == 'a' && (starts_with_ignoring_case(code.substr(i), "am/pm") ||
                          starts_with_ignoring_case(code.substr(i), "a/p"))) {
      // A twelve-hour clock's marker: a time, though no run of date letters.
      has_date_letter = true;
      end_run();
      i += code[i + 1] == '/' ? 3 : 5;
      continue;
    }
    bool is_date_letter = false;
    if (letter == 'd' || letter == 'm' || letter == 'y' || letter == 'h' || letter == 's') {
      is_date_letter = true;
    } else if (letter == 'e') {
      // "E+" and "E-" are scientific notation; a lone e is the era year.
      const bool scientific = i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-');
      is_date_letter = !scientific;
    }
    if (is_date_letter) {
      has_date_letter = true;
      if (letter != run_letter) end_run();
      run_letter = letter;
      ++run_length;
    } else {
      end_run();
    }
    ++i;
  }
  end_run();
  if (!has_date_letter) return DateFormat{};
  return DateFormat{DateFormatKind::date_time, tracker.time_only()};
}

}  // namespace gridpack
