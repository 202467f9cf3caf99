// A small reader of the Parquet files gridpack writes, for tests that want
// the table back without an outside reader: a flat schema of OPTIONAL
// BYTE_ARRAY columns, version-1 data pages (RLE definition levels, PLAIN or
// dictionary-encoded values), dictionary pages, ZSTD or uncompressed column
// chunks. Anything else in a file is an error, never a guess, and so is any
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

struct Table {
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;  // nullopt for a null
  // The footer's key-value entries, in file order.
  std::vector<std::pair<std::string, std::string>> footer_entries;
};

// Reads a whole Parquet file's bytes. Throws std::runtime_error saying what
// it could not read.
Table read_table(std::string_view file);

// {"columns":[names...],"rows":[[text or null, ...], ...]}, written as
// JavaScript's JSON.stringify writes it (the form the Node readers print).
std::string table_json(const Table& table);

// The values of an RLE / bit-packed hybrid run sequence of `count` values
// of `bit_width` bits (no length prefix). Throws when `bytes` end first.
std::vector<std::uint32_t> decode_rle_hybrid(std::string_view bytes, int bit_width, std::size_t count);

}  // namespace gridpack::test_support
