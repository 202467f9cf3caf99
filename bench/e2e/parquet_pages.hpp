// The pages of a Parquet file, read back from its bytes for the floors tool:
// every column chunk's dictionary and data pages, found through the footer
// and the page headers, each with its stored (compressed) payload in place.
// Only what gridpack writes is read: ZSTD column chunks of version-1 data
// pages and dictionary pages; anything else is an error, so a floor is never
// taken over pages it did not understand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace gridpack::bench {

struct StoredPage {
  std::int32_t type = 0;               // 0 data page, 2 dictionary page
  std::int32_t uncompressed_size = 0;  // the page body's size before compression
  std::string_view payload;            // the compressed body, inside the file's bytes
};

// The pages of `file` (a whole Parquet file's bytes, which must outlive the
// result), column chunk after column chunk, row group after row group.
Result<std::vector<StoredPage>> read_stored_pages(std::string_view file);

// The uncompressed body of a ZSTD page; its size must be the declared one.
Result<std::string> decompress_page(const StoredPage& page);

}  // namespace gridpack::bench
