// The footer entries of the row groups a file has written, kept compact from
// the moment each row group is written until the footer: serialised at once
// and held packed (PackedBytes), a few dozen bytes of numbers aside, instead
// of as metadata structures, which at one row per row group would hold
// several times the file's own size in memory.
//
// What an entry cannot say when its row group is written is where its
// column chunks' page index lies: the page index follows the last row group.
// Each entry keeps the lengths of its chunks' column and offset indexes, and
// write_footer() fills the locations in from where the two indexes start,
// as the chunks' indexes lie one after the other in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "parquet/metadata.hpp"
#include "parquet/packed_bytes.hpp"

namespace gridpack::parquet {

// The serialised lengths of one column chunk's page index.
struct PageIndexLengths {
  std::int32_t column_index = 0;
  std::int32_t offset_index = 0;
};

// Where the file's column indexes and offset indexes begin.
struct PageIndexStarts {
  std::int64_t column_indexes = 0;
  std::int64_t offset_indexes = 0;
};

class FooterRowGroups {
 public:
  // `block_bytes` is the size of the blocks the entries are packed in.
  explicit FooterRowGroups(std::size_t block_bytes = PackedBytes::kDefaultBlockBytes);

  // Keeps the entry of the next row group; its chunks' page index locations
  // are ignored, and taken from `page_index` (one per column chunk) instead.
  // REQUIRES: page_index.size() == group.columns.size().
  Status add(const RowGroupMetaData& group, std::span<const PageIndexLengths> page_index);

  std::size_t size() const { return count_; }

  // Hands the footer — `metadata` with these row groups in place of its
  // own — to `write(std::string_view)`, which returns a Status, in pieces of
  // about the block size: the bytes of append_file_metadata.
  template <typename Write>
  Status write_footer(const FileMetaData& metadata, PageIndexStarts starts, Write&& write) const {
    std::string out;
    append_file_metadata_head(metadata, count_, out);
    PageIndexStarts next = starts;
    GRIDPACK_TRY(entries_.for_each_block([&](std::string_view block) -> Status {
      GRIDPACK_TRY(splice_block(block, next, out));
      GRIDPACK_TRY(write(std::string_view(out)));
      out.clear();
      return {};
    }));
    append_file_metadata_tail(metadata, out);
    return write(std::string_view(out));
  }

 private:
  // Appends the entries of `block` to `out`, each chunk's locations filled
  // in from `next`, which moves past the chunk's indexes.
  static Status splice_block(std::string_view block, PageIndexStarts& next, std::string& out);

  PackedBytes entries_;  // Whole entries per block; see add().
  std::size_t count_ = 0;
  std::string entry_;               // One entry, before it is kept.
  std::vector<std::size_t> cuts_;   // Where its chunks' locations go.
};

}  // namespace gridpack::parquet
