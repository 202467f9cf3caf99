// A small reader of the Parquet files gridpack writes, for tests that want
// the table back without an outside reader: a flat schema of OPTIONAL
// columns (UTF-8 BYTE_ARRAY, INT64 with INT(64, signed), DOUBLE, BOOLEAN,
// INT32 with DATE, INT64 with local TIMESTAMP or TIME in microseconds),
// version-1 data pages (RLE definition levels, PLAIN or dictionary-encoded
// values), dictionary pages, ZSTD or uncompressed column chunks. Anything else in a file is an error, never a guess, and so is any
// count or size that does not add up: a table it returns is one it read
// whole. The interop tier holds it to DuckDB on the same files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gridpack::test_support {

// A typed column's values come back as texts: int64 in decimal; double
// as the shortest text that reads back to it ("-0", "nan", "inf", "-inf"
// included); boolean "true" / "false"; date "YYYY-MM-DD"; timestamp
// "YYYY-MM-DD HH:MM:SS.ffffff"; time "HH:MM:SS.ffffff".
struct Table {
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;  // nullopt for a null
  // The footer's key-value entries, in file order.
  std::vector<std::pair<std::string, std::string>> footer_entries;
  // Per column: "text", "int64", "double", "boolean", "date", "timestamp"
  // or "time", from the schema's physical and logical types.
  std::vector<std::string> types = {};
};

// Reads a whole Parquet file's bytes. Throws std::runtime_error saying what
// it could not read.
Table read_table(std::string_view file);

// {"columns":[names...],"rows":[[text or null, ...], ...]}, written as
// JavaScript's JSON.stringify writes it (the form the Node readers print).
std::string table_json(const Table& table);

// The values of an RLE / bit-packed hybrid run sequence of `count` values
// of `bit_width` bits (no length prefix). Throws when `bytes` end first.
// The calendar date of `days` since 1970-01-01, as "YYYY-MM-DD" (a year
// past 9999 or before 0 is written with its digits and sign as they come).
std::string format_date(std::int64_t days);

// The text Table gives for the PLAIN bytes of one value of a typed column
// (as statistics and the column index store bounds; a boolean is one byte).
// Throws when the bytes are not of the type's width.
std::string format_plain_value(const std::string& type, std::string_view bytes);

std::vector<std::uint32_t> decode_rle_hybrid(std::string_view bytes, int bit_width, std::size_t count);

}  // namespace gridpack::test_support
