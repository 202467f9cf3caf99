// The settings every output file is written with. build_writer_settings is
// the one place where these values live.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "parquet/metadata.hpp"

namespace gridpack::parquet {

// Every file carries v1 page headers, chunk statistics, a column index and
// an offset index, and no statistics in page headers; those are not
// settings.
struct WriterSettings {
  int zstd_level = 1;                            // Every page is ZSTD compressed.
  std::uint64_t max_row_group_rows = 5000;       // Rows per row group; at least 1.
  bool dictionary_enabled = true;
  std::size_t dictionary_page_size_limit = 1 << 20;  // Then PLAIN for the rest of the chunk.
  std::size_t data_page_size_limit = 1 << 20;    // Estimated encoded bytes per data page.
  std::size_t data_page_row_limit = 20000;
  std::size_t write_batch_size = 1024;           // Page limits are checked between runs this long.
  std::size_t statistics_truncate_length = 64;
  std::string created_by;                        // Names the writer and its version.
  // Footer entries after "ARROW:schema", in this order: facts about the
  // source that the cells alone do not tell (none for most files).
  std::vector<KeyValue> key_value_metadata;
};

// The settings for a conversion whose batch size is `batch_size` (the row
// limit of a row group). REQUIRES: batch_size > 0.
WriterSettings build_writer_settings(std::uint64_t batch_size);

}  // namespace gridpack::parquet
