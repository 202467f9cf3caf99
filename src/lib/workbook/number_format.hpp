// Recognises number formats that show a cell's number as a date, a time or
// an elapsed duration, so that readers can deliver such numbers as
// date-time serials. Only the kind is decided here; rendering never
// depends on the format.
#pragma once

#include <cstdint>
#include <string_view>

namespace gridpack {

enum class DateFormatKind : std::uint8_t { none, date_time, duration };

// The kind of a built-in number format, by its id (ids below 164 are
// built in). Unknown ids are `none`.
DateFormatKind classify_builtin_format(std::uint32_t id);

// The kind of a custom format code. Only the first section (up to the first
// unquoted ';') decides. Quoted literals, escaped characters, fill and
// padding pairs and bracketed colours, conditions and locales are ignored;
// an elapsed-time bracket ([h], [mm], [ss], ...) makes it a duration, and any
// other date or time letter makes it a point in time.
DateFormatKind classify_format_code(std::string_view code);

}  // namespace gridpack
