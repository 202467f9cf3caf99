// The Parquet metadata structures this writer emits, and their Thrift
// compact serialisation.
//
// Only the fields gridpack writes are modelled; optional fields left unset
// are not written. Field ids and enum codes of the format live in
// metadata.cpp and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "columnar/schema.hpp"

namespace gridpack::parquet {

enum class PageType : std::int32_t { kDataPage = 0, kDictionaryPage = 2 };

enum class Encoding : std::int32_t {
  kPlain = 0,
  kPlainDictionary = 2,
  kRle = 3,
};

enum class BoundaryOrder : std::int32_t { kUnordered = 0, kAscending = 1, kDescending = 2 };

// Minimum, maximum and null count of a column chunk. The values are the
// (possibly truncated) bounds; the flags say whether they are exact.
struct Statistics {
  std::int64_t null_count = 0;
  std::optional<std::string> min_value;  // Unset when every value is null.
  std::optional<std::string> max_value;
  bool is_min_value_exact = true;
  bool is_max_value_exact = true;
};

// A data page (version 1) or dictionary page header. The page body follows
// it in the file, compressed_page_size bytes long.
struct PageHeader {
  PageType type = PageType::kDataPage;
  std::int32_t uncompressed_page_size = 0;
  std::int32_t compressed_page_size = 0;
  std::int32_t num_values = 0;  // Nulls included for data pages; entries for dictionaries.
  Encoding encoding = Encoding::kPlain;
};

struct PageEncodingCount {
  PageType page_type = PageType::kDataPage;
  Encoding encoding = Encoding::kPlain;
  std::int32_t count = 0;
};

// The metadata of one column chunk of an OPTIONAL column of `type` (text:
// BYTE_ARRAY; see append_file_metadata for the others).
struct ColumnChunkMetaData {
  ColumnType type = ColumnType::text;
  std::vector<Encoding> encodings;
  std::string path;  // The column name: flat schemas have one path element.
  std::int64_t num_values = 0;
  std::int64_t total_uncompressed_size = 0;  // Page headers included.
  std::int64_t total_compressed_size = 0;    // Page headers included.
  std::int64_t data_page_offset = 0;
  std::optional<std::int64_t> dictionary_page_offset;
  Statistics statistics;
  std::vector<PageEncodingCount> encoding_stats;
  std::int64_t offset_index_offset = 0;
  std::int32_t offset_index_length = 0;
  std::int64_t column_index_offset = 0;
  std::int32_t column_index_length = 0;
};

struct RowGroupMetaData {
  std::vector<ColumnChunkMetaData> columns;
  std::int64_t total_byte_size = 0;  // Uncompressed.
  std::int64_t total_compressed_size = 0;
  std::int64_t num_rows = 0;
  std::int64_t file_offset = 0;
  std::optional<std::int16_t> ordinal;  // Unset past 32767 row groups: the field is 16-bit.
};

struct KeyValue {
  std::string key;
  std::string value;
};

// The footer of a file whose schema is a root group of OPTIONAL columns,
// each of one ColumnType, stored as:
//   text          BYTE_ARRAY, STRING (converted UTF8)
//   int64         INT64, INT(64, signed) (converted INT_64)
//   float64       DOUBLE
//   boolean       BOOLEAN
//   date32        INT32, DATE (converted DATE)
//   timestamp_us  INT64, TIMESTAMP(MICROS, not adjusted to UTC) (converted TIMESTAMP_MICROS)
//   time64_us     INT64, TIME(MICROS, not adjusted to UTC) (converted TIME_MICROS)
// The converted types of local times and timestamps are the ones the format
// asks writers to set for them too, for readers that know only those.
struct FileMetaData {
  std::string root_name;
  std::vector<std::string> column_names;
  std::vector<ColumnType> column_types;  // One per column, or empty when every one is text.
  std::int64_t num_rows = 0;
  std::vector<RowGroupMetaData> row_groups;
  std::vector<KeyValue> key_value_metadata;
  std::string created_by;
};

struct PageLocation {
  std::int64_t offset = 0;
  std::int32_t compressed_page_size = 0;  // Header included.
  std::int64_t first_row_index = 0;
};

struct OffsetIndex {
  std::vector<PageLocation> page_locations;
};

// Per-page bounds of one column chunk; a page of nulls only has empty bounds.
struct ColumnIndex {
  std::vector<bool> null_pages;
  std::vector<std::string> min_values;
  std::vector<std::string> max_values;
  BoundaryOrder boundary_order = BoundaryOrder::kUnordered;
  std::vector<std::int64_t> null_counts;
};

// Each appends the structure's compact encoding to `out`.
void append_page_header(const PageHeader& header, std::string& out);
void append_file_metadata(const FileMetaData& metadata, std::string& out);

// The footer of a file with many row groups, in pieces, so that it need not
// be held whole: the head ends with the header of a row_groups list of
// `row_group_count` entries, the entries follow, and the tail ends the
// footer. Head, the entries of append_row_group_entry with their page index
// locations spliced in, and tail give the bytes of append_file_metadata.
// Both ignore `metadata.row_groups`.
void append_file_metadata_head(const FileMetaData& metadata, std::size_t row_group_count,
                               std::string& out);
void append_file_metadata_tail(const FileMetaData& metadata, std::string& out);

// A row group's footer entry without the page index locations of its column
// chunks (their four offset_index/column_index fields), which are known only
// once the page index is written after the last row group. `cuts` receives,
// per column chunk, the position in `out` where its locations belong;
// append_page_index_locations writes them there.
void append_row_group_entry(const RowGroupMetaData& group, std::string& out,
                            std::vector<std::size_t>& cuts);
void append_page_index_locations(std::int64_t offset_index_offset, std::int32_t offset_index_length,
                                 std::int64_t column_index_offset, std::int32_t column_index_length,
                                 std::string& out);
void append_offset_index(const OffsetIndex& index, std::string& out);
void append_column_index(const ColumnIndex& index, std::string& out);

}  // namespace gridpack::parquet
