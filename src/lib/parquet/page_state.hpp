// The state of the page and the column chunk that ColumnChunkWriter has
// open. Each value is replaced whole when its page or chunk closes; the
// buffers are cleared instead, so their storage serves the next page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "parquet/statistics.hpp"

namespace gridpack::parquet {

// What a dictionary-encoded page knows beyond its values: its bounds as
// dictionary entries, and where the entries it added begin.
struct DictionaryPage {
  std::uint32_t min_index = 0;
  std::uint32_t max_index = 0;
  std::uint32_t first_new_entry = 0;  // Entries from here on were added by this page.
};

// What a PLAIN page knows beyond its values: its bounds, as texts or as
// fixed-width values by the chunk's type.
struct PlainPage {
  StringBounds bounds{};
  ValueBounds values{};
};

// The open page's counts and bounds. A page closes by replacing this value
// whole; its bytes are gathered in PageBuffers.
struct OpenPage {
  std::size_t rows = 0;
  std::size_t nulls = 0;
  bool has_value = false;
  std::variant<DictionaryPage, PlainPage> encoding;
};

// The open page's levels and values, cleared when it closes; their storage
// is kept from page to page.
struct PageBuffers {
  std::vector<std::uint8_t> definition_levels;
  std::vector<std::uint32_t> indices;  // A dictionary-encoded page's values.
  std::string plain_values;            // A PLAIN page's values (booleans: a byte each).

  void clear() {
    definition_levels.clear();
    indices.clear();
    plain_values.clear();
  }
};

// The open chunk's tallies of its closed pages, replaced whole when the
// chunk is handed out.
struct ChunkTally {
  bool dictionary_mode = true;  // False after the fallback to PLAIN.
  std::int64_t rows = 0;
  std::int64_t nulls = 0;
  std::int32_t dictionary_encoded_pages = 0;
  std::int32_t plain_pages = 0;
  std::int64_t data_pages_uncompressed = 0;  // Headers included.
  StringBounds bounds{};
  ValueBounds values{};  // For a chunk of fixed-width values.
};

}  // namespace gridpack::parquet
