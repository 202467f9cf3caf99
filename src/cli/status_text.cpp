/*
 * Turns progress figures into one line of status text and works out the time-left figure that goes
 * into it. The estimate is made first and stored in the figures; status_text then picks the
 * opening or the converting form and formats counts and durations through the helpers above it. No
 * state is kept between calls, so the same figures can be rendered again at another width.
 */
#include "cli/status_text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace gridpack::cli {

std::string grouped_count(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma precedes a digit when the digits left, this one included, are a multiple of three:
    // 86000 gets it at i = 2, with 3 left. The test on i keeps 123 from becoming ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string clock_time(milliseconds duration) {
  // Negative durations become zero before the cast, which would otherwise wrap to a huge count.
  const auto seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(0, duration.count()) / 1000);
  const std::uint64_t hours = seconds / 3600;
  const std::uint64_t minutes = seconds / 60 % 60;
  if (hours > 0) return fmt::format("{}:{:02}:{:02}", hours, minutes, seconds % 60);
  return fmt::format("{}:{:02}", minutes, seconds % 60);
}

// Scales the time spent by unread over read bytes: 43 of 100 in 7000 ms leaves 7000 * 57 / 43,
// about 9279 ms.
std::optional<milliseconds> estimate_time_left(std::uint64_t read, std::uint64_t total,
                                               milliseconds spent) {
  if (read == 0 || spent.count() <= 0) return std::nullopt;
  if (read >= total) return milliseconds{0};
  // In floating point: bytes times milliseconds overflows 64 bits for a
  // large part read for long.
  const double left = static_cast<double>(spent.count()) * static_cast<double>(total - read) /
                      static_cast<double>(read);
  return milliseconds{static_cast<std::int64_t>(left)};
}

std::string status_text(const StatusFigures& figures, std::size_t max_width) {
  std::string text;
  if (figures.sheet_bytes_total == 0) {
    text = fmt::format("Opening workbook  {} elapsed", clock_time(figures.elapsed));
  } else {
    // With read capped at the total, the share stays within 100, and the divisor for huge parts
    // cannot be zero.
    const std::uint64_t read = std::min(figures.sheet_bytes_read, figures.sheet_bytes_total);
    // read * 100 cannot overflow for any part a zip archive can hold below
    // 2^57 bytes; past that the share is taken the other way round.
    const std::uint64_t percent = read < (std::uint64_t{1} << 57)
                                      ? read * 100 / figures.sheet_bytes_total
                                      : read / (figures.sheet_bytes_total / 100);
    text = fmt::format("Converting {:>3}%  {} rows  {} elapsed  {} left", percent,
                       grouped_count(figures.rows), clock_time(figures.elapsed),
                       figures.left ? clock_time(*figures.left) : std::string("-:--"));
  }
  // Cuts from the end, so the time left is lost first.
  if (text.size() > max_width) text.resize(max_width);
  return text;
}

}  // namespace gridpack::cli
