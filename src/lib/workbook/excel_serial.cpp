#include "workbook/excel_serial.hpp"

#include <chrono>
#include <cmath>

namespace gridpack {
namespace {

constexpr std::int64_t kMillisPerDay = std::int64_t{86'400} * 1'000;
constexpr std::int64_t kMicrosPerMilli = 1'000;

// Days from each system's day 0 to 1970-01-01. In the 1900 system day 0 is
// 1899-12-31 for serials 1 to 59 and 1899-12-30 from 61 on, past the
// 29 February 1900 that the system counts as day 60.
constexpr std::int64_t kEpoch1900Before60 = 25'568;
constexpr std::int64_t kEpoch1900From61 = 25'569;
constexpr std::int64_t kEpoch1904 = 24'107;
constexpr std::int64_t kFalseLeapDay = 60;
constexpr std::int64_t kLastDay = 2'932'896;  // 9999-12-31, in days since 1970-01-01.

// Serials outside this range name no date in either system whatever their
// rounding; rejecting them first keeps the arithmetic below in range.
constexpr double kLowestSerial = -1.0;
constexpr double kBeyondSerials = 3'000'000.0;

// The serial rounded to the nearest millisecond (halves up), in
// milliseconds since the system's day 0. The whole days and the fraction
// are taken apart first (exactly), so that only the fraction is scaled.
// The scaled fraction lies in [0, 86,400,000], below 2^27, where adding
// one half is exact: truncating the sum rounds halves up.
// REQUIRES: kLowestSerial <= serial < kBeyondSerials.
std::int64_t serial_millis(double serial) {
  const double whole = std::floor(serial);
  const double fraction = serial - whole;
  return static_cast<std::int64_t>(whole) * kMillisPerDay +
         static_cast<std::int64_t>(fraction * static_cast<double>(kMillisPerDay) + 0.5);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The serial's point in time in milliseconds since 1970-01-01T00:00, or
// nullopt when no date holds it.
std::optional<std::int64_t> unix_millis(double serial, bool date1904) {
  if (!(serial >= kLowestSerial && serial < kBeyondSerials)) return std::nullopt;
  const std::int64_t millis = serial_millis(serial);
  const std::int64_t day = floor_div(millis, kMillisPerDay);
  std::int64_t epoch = kEpoch1904;
  if (date1904) {
    if (day < 0) return std::nullopt;
  } else {
    if (day < 1 || day == kFalseLeapDay) return std::nullopt;
    epoch = day < kFalseLeapDay ? kEpoch1900Before60 : kEpoch1900From61;
  }
  if (day - epoch > kLastDay) return std::nullopt;
  return millis - epoch * kMillisPerDay;
}

// Reads exactly `count` decimal digits at `pos`, advancing it.
bool read_digits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
  if (text.size() - pos < count) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool read_char(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

std::optional<std::int64_t> excel_serial_timestamp_micros(double serial, bool date1904) {
  const std::optional<std::int64_t> millis = unix_millis(serial, date1904);
  if (!millis) return std::nullopt;
  return *millis * kMicrosPerMilli;
}

bool is_date_serial(double serial, bool date1904) { return unix_millis(serial, date1904).has_value(); }

bool is_whole_day_serial(double serial, bool date1904) {
  const std::optional<std::int64_t> millis = unix_millis(serial, date1904);
  return millis && *millis % kMillisPerDay == 0;
}

std::optional<std::int32_t> excel_serial_date_days(double serial, bool date1904) {
  const std::optional<std::int64_t> millis = unix_millis(serial, date1904);
  if (!millis || *millis % kMillisPerDay != 0) return std::nullopt;
  return static_cast<std::int32_t>(*millis / kMillisPerDay);
}

bool is_time_of_day_serial(double serial) { return excel_serial_time_micros(serial).has_value(); }

std::optional<std::int64_t> excel_serial_time_micros(double serial) {
  if (!(serial >= 0.0 && serial < 1.0)) return std::nullopt;
  const std::int64_t millis = serial_millis(serial);
  if (millis >= kMillisPerDay) return std::nullopt;
  return millis * kMicrosPerMilli;
}

std::optional<std::int64_t> iso_date_time_micros(std::string_view text) {
  std::size_t pos = 0;
  int year = 0;
  int month = 0;
  int day = 0;
  if (!read_digits(text, pos, 4, year) || !read_char(text, pos, '-') || !read_digits(text, pos, 2, month) ||
      !read_char(text, pos, '-') || !read_digits(text, pos, 2, day)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (year < 1 || !date.ok()) return std::nullopt;
  std::int64_t micros = std::int64_t{std::chrono::sys_days(date).time_since_epoch().count()} * kMicrosPerDay;
  if (read_char(text, pos, 'T')) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!read_digits(text, pos, 2, hour) || !read_char(text, pos, ':') || !read_digits(text, pos, 2, minute)) {
      return std::nullopt;
    }
    std::int64_t fraction_micros = 0;
    if (read_char(text, pos, ':')) {
      if (!read_digits(text, pos, 2, second)) return std::nullopt;
      if (read_char(text, pos, '.') || read_char(text, pos, ',')) {
        const std::size_t first = pos;
        std::int64_t scale = 100'000;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
          const int digit = text[pos] - '0';
          if (scale == 0) {
            if (digit != 0) return std::nullopt;
          } else {
            fraction_micros += digit * scale;
            scale /= 10;
          }
        }
        if (pos == first) return std::nullopt;
      }
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    micros += ((std::int64_t{hour} * 60 + minute) * 60 + second) * 1'000'000 + fraction_micros;
  }
  read_char(text, pos, 'Z');
  if (pos != text.size()) return std::nullopt;
  return micros;
}

}  // namespace gridpack
