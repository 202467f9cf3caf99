// Encodes the values of one column into the pages of its column chunk, one
// chunk at a time. One writer serves every column of a row group in turn:
// a chunk is started under its column's name, filled and finished before
// the next column's chunk starts.
//
// A chunk of texts starts dictionary encoded and falls back to PLAIN for the
// rest of the chunk once the dictionary reaches its size limit. A chunk of
// fixed-width values (a ValueColumn's) is PLAIN throughout: ZSTD takes the
// repeats out of their pages, and their statistics and column index order
// the values as their type does. Values arrive in
// runs of at most write_batch_size; between runs a data page is closed when
// it reaches the page size or row limit, so a page never holds more rows
// than the row limit. Pages are compressed as they close and held in memory
// until finish_chunk() hands the chunk out: the dictionary page first, then
// the data pages. Buffers are kept from chunk to chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "columnar/text_ref.hpp"
#include "columnar/utf8_column.hpp"
#include "columnar/value_column.hpp"
#include "core/error.hpp"
#include "parquet/dictionary_encoder.hpp"
#include "parquet/metadata.hpp"
#include "parquet/page_state.hpp"
#include "parquet/page_workspace.hpp"
#include "parquet/statistics.hpp"
#include "parquet/writer_settings.hpp"

namespace gridpack::parquet {

// What the footer and the page index need to know of a finished chunk. File
// offsets (the chunk's page offsets and the page locations) count from the
// start of the buffer the chunk was appended to.
struct WrittenChunk {
  ColumnChunkMetaData metadata;  // Page index offsets still unset.
  OffsetIndex offset_index;
  ColumnIndex column_index;
};

class ColumnChunkWriter {
 public:
  // `settings` and `workspace` must outlive the writer.
  ColumnChunkWriter(const WriterSettings& settings, PageWorkspace& workspace);

  ColumnChunkWriter(const ColumnChunkWriter&) = delete;
  ColumnChunkWriter& operator=(const ColumnChunkWriter&) = delete;
  ColumnChunkWriter(ColumnChunkWriter&&) = default;

  // Opens the chunk of the column named `name`, whose dictionary is
  // expected to reach about `expected_distinct` entries (the count its last
  // chunk had, say; a wrong guess costs only speed).
  // The chunk holds values of `type`: texts, appended from a Utf8Column or
  // TextRefs, or fixed-width values, appended from a ValueColumn.
  // REQUIRES: no rows appended since the last finish_chunk().
  void start_chunk(std::string_view name, std::size_t expected_distinct,
                   ColumnType type = ColumnType::text);

  // Entries of the last finished chunk's dictionary, until start_chunk().
  std::size_t distinct_values() const { return dictionary_.size(); }

  // Adds rows [offset, offset + count) of `column` to the open chunk.
  // REQUIRES: offset + count <= column.length().
  Status append(const Utf8Column& column, std::size_t offset, std::size_t count);

  // Adds rows [offset, offset + count) of `column` to the open chunk.
  // REQUIRES: the chunk was started with column.type(), and
  // offset + count <= column.length().
  Status append(const ValueColumn& column, std::size_t offset, std::size_t count);

  // Adds `values` as the next rows of the open chunk. The pages come out as
  // they would from a column of the same texts; a value keyed as a table
  // entry is looked up in the dictionary by its key once that key has been
  // seen in the chunk. REQUIRES: the texts stay in place until the call
  // returns, and equal entry keys stand for equal texts throughout the chunk.
  Status append(std::span<const TextRef> values);

  // Closes the last page, appends the chunk's pages to `out` and describes
  // them in `chunk` (its previous contents replaced, its storage reused),
  // with offsets counted from the start of `out`. The writer is then empty,
  // ready for start_chunk(). REQUIRES: at least one row was appended.
  Status finish_chunk(std::string& out, WrittenChunk& chunk);

 private:
  // Rows is one of the row sources defined with the implementation: a
  // Utf8Column, a span of TextRef or a ValueColumn.
  template <typename Rows>
  Status append_rows(const Rows& rows, std::size_t offset, std::size_t count);
  template <typename Rows>
  void append_run(const Rows& rows, std::size_t offset, std::size_t count);
  template <typename Rows>
  void append_run_dictionary(const Rows& rows, std::size_t offset, std::size_t count,
                             DictionaryPage& page);
  void widen_page_bounds(DictionaryPage& page, std::uint32_t index);
  template <typename Rows>
  void append_run_values(const Rows& rows, std::size_t offset, std::size_t count, PlainPage& page);
  template <typename Rows>
  void append_run_plain(const Rows& rows, std::size_t offset, std::size_t count, PlainPage& page);
  // Walks rows [offset, offset + count): records each null's definition
  // level and count, and hands every present value to `visit`.
  template <typename Rows, typename Visit>
  void for_each_present_value(const Rows& rows, std::size_t offset, std::size_t count,
                              Visit&& visit);
  std::size_t estimated_page_size() const;
  int index_bit_width() const;

  // The next page, encoded as the chunk now encodes.
  OpenPage next_page() const;
  // Writes the open page, if it has rows, to the chunk's data pages, then
  // opens the next page.
  Status close_page();
  // Puts the open page's levels and values into the workspace's body, in
  // the page's encoding, which it returns.
  Encoding encode_page_body();
  // Puts the open page's booleans, a byte each, into `body` bit-packed.
  void pack_booleans(std::string& body) const;
  // Adds the page just written, at `start` in the data pages and `size`
  // bytes long, to the offset index, the column index and the chunk's bounds.
  void index_page(std::size_t start, std::size_t size);
  // Compresses `body` and appends its header and the compressed bytes to `out`.
  Status compress_page(std::string_view body, PageType type, Encoding encoding,
                       std::int32_t num_values, std::string& out);

  // Appends the dictionary page to `out`, if any page uses it, and returns
  // its size in bytes (0 without one), counting it in `meta`.
  Result<std::size_t> write_dictionary_page(std::string& out, ColumnChunkMetaData& meta);
  // Fills `meta` from the chunk's tallies, for data pages from `data_start`.
  void describe_chunk(std::int64_t data_start, std::size_t dictionary_page_size,
                      ColumnChunkMetaData& meta) const;
  // Empties the chunk; the storage of its buffers is kept.
  void reset_chunk();

  std::string name_;
  ColumnType type_ = ColumnType::text;
  const WriterSettings& settings_;
  PageWorkspace& workspace_;

  OpenPage page_;
  PageBuffers page_buffers_;

  ChunkTally chunk_;
  DictionaryEncoder dictionary_;
  std::string data_pages_;    // Headers and compressed bodies, in order.
  OffsetIndex offset_index_;  // Offsets relative to data_pages_.
  ColumnIndex column_index_;
  std::vector<ValueBounds> page_values_;  // Each page's bounds, for fixed-width values.
};

}  // namespace gridpack::parquet
