// Points in time of a workbook: date-time serials and ISO 8601 date texts
// turned into days and microseconds since 1970-01-01T00:00, as the sheet
// shows them. No time zone is ever applied: the results are wall-clock
// values of the sheet's own calendar.
//
// A serial counts days, with the time of day as its fraction, from the
// workbook's epoch:
//  - the 1900 system (the default): 1 is 1900-01-01 and 59 is 1900-02-28;
//    60 names a 29 February 1900 that never was, so no date holds it, and
//    61 is 1900-03-01. Serials below 1 name no date.
//  - the 1904 system: 0 is 1904-01-01; negative serials name no date.
// A serial is first rounded to the nearest millisecond (halves up), which
// is what the spreadsheet shows; every decision below is made on the
// rounded value, so that a serial is a whole day exactly when its DATE and
// its TIMESTAMP name the same instant. Years past 9999 name no date.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gridpack {

inline constexpr std::int64_t kMicrosPerDay = std::int64_t{86'400} * 1'000'000;

// The serial's point in time in microseconds since 1970-01-01T00:00 (a
// whole number of milliseconds), or nullopt when no date holds it: not
// finite, below the system's first day, the 29 February 1900, or past
// 9999-12-31T23:59:59.999.
std::optional<std::int64_t> excel_serial_timestamp_micros(double serial, bool date1904);

// Whether the serial names a date: excel_serial_timestamp_micros has a value.
bool is_date_serial(double serial, bool date1904);

// Whether the serial names a date at midnight: a whole day once rounded to
// the millisecond (45000.9999999999 is the whole day 45001).
bool is_whole_day_serial(double serial, bool date1904);

// The serial's day in days since 1970-01-01, or nullopt unless
// is_whole_day_serial holds.
std::optional<std::int32_t> excel_serial_date_days(double serial, bool date1904);

// Whether the serial is a time of day: in [0, 1), and still below one day
// once rounded to the millisecond (0.9999999999 would be 24:00:00.000).
// The same in both systems.
bool is_time_of_day_serial(double serial);

// The time of day in microseconds since midnight (a whole number of
// milliseconds), or nullopt unless is_time_of_day_serial holds.
std::optional<std::int64_t> excel_serial_time_micros(double serial);

// The point in time of an ISO 8601 date or date-time text, as cells of
// type "d" store it, in microseconds since 1970-01-01T00:00: a date
// YYYY-MM-DD (years 0001 to 9999), optionally followed by 'T' and a time
// hh:mm or hh:mm:ss with an optional fraction of seconds ('.' or ','), then
// an optional 'Z'. The wall-clock time is taken as written; a 'Z' changes
// nothing. nullopt for anything else: other forms, impossible dates or
// times, a numeric UTC offset, and fractions finer than a microsecond that
// are not zeros (the value would not be kept exactly).
std::optional<std::int64_t> iso_date_time_micros(std::string_view text);

}  // namespace gridpack
