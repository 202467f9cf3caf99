// Recognises number formats that show a cell's number as a date, a time or
// an elapsed duration, so that readers can deliver such numbers as
// date-time serials, and among the points in time those that show only a
// time of day. Only the kind is decided here; rendering never depends on
// the format.
#pragma once

#include <cstdint>
#include <string_view>

namespace gridpack {

enum class DateFormatKind : std::uint8_t { none, date_time, duration };

// What a number format shows: its kind, and for a point in time whether it
// has no year, month or day part (a time of day such as "h:mm:ss").
struct DateFormat {
  DateFormatKind kind = DateFormatKind::none;
  bool time_only = false;  // Only for date_time.

  bool operator==(const DateFormat&) const = default;
};

// The kind of a built-in number format, by its id (ids below 164 are
// built in). Unknown ids are `none`.
DateFormatKind classify_builtin_format(std::uint32_t id);

// The same, with whether the format shows a time of day only: "h:mm AM/PM",
// "h:mm:ss AM/PM", "h:mm", "h:mm:ss", "mm:ss" and "mmss.0" (ids 18 to 21, 45
// and 47). The East Asian ids vary with the locale and count as dates.
DateFormat describe_builtin_format(std::uint32_t id);

// The kind of a custom format code. Only the first section (up to the first
// unquoted ';') decides. Quoted literals, escaped characters, fill and
// padding pairs and bracketed colours, conditions and locales are ignored;
// an elapsed-time bracket ([h], [mm], [ss], ...) makes it a duration, and any
// other date or time letter makes it a point in time.
DateFormatKind classify_format_code(std::string_view code);

// The same, with whether a point-in-time code shows a time of day only: it
// has hours, minutes or seconds and no year, day, era or month. An m or mm
// is minutes right after an hour or right before a second (other date
// letters in between count, literals do not), a month otherwise; mmm and
// longer are always months.
DateFormat describe_format_code(std::string_view code);

}  // namespace gridpack
