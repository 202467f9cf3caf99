#include "parquet/column_chunk_writer.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/dcheck.hpp"
#include "parquet/plain_encoder.hpp"
#include "parquet/rle_bit_packed.hpp"
#include "parquet/statistics.hpp"

namespace gridpack::parquet {
namespace {

constexpr auto kMaxPageBytes = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// The rows of a column: its bitmap is consulted only when the column has
// nulls at all.
class ColumnRows {
 public:
  explicit ColumnRows(const Utf8Column& column)
      : offsets_(column.offsets().data()),
        data_(column.data().data()),
        validity_(column.null_count() != 0 && !column.validity().empty() ? column.validity().data()
                                                                          : nullptr) {}

  bool has_nulls() const { return validity_ != nullptr; }
  bool is_null(std::size_t i) const { return (validity_[i >> 3] & (1u << (i & 7))) == 0; }
  std::string_view text(std::size_t i) const {
    return std::string_view(data_ + offsets_[i], static_cast<std::size_t>(offsets_[i + 1] - offsets_[i]));
  }

 private:
  const std::int32_t* offsets_;
  const char* data_;
  const std::uint8_t* validity_;
};

// Rows given by reference; any of them may be null.
class RefRows {
 public:
  explicit RefRows(std::span<const TextRef> values) : values_(values) {}

  bool has_nulls() const { return true; }
  bool is_null(std::size_t i) const { return values_[i].is_null(); }
  std::string_view text(std::size_t i) const { return values_[i].view(); }
  const TextRef& ref(std::size_t i) const { return values_[i]; }

 private:
  std::span<const TextRef> values_;
};

void put_u32_le(char* dst, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) dst[b] = static_cast<char>((v >> (8 * b)) & 0xff);
}

// Ascending when no page's bounds fall below the previous page's, descending
// when none rise; pages of nulls only are skipped.
BoundaryOrder boundary_order(const ColumnIndex& index) {
  bool ascending = true;
  bool descending = true;
  const std::string* prev_min = nullptr;
  const std::string* prev_max = nullptr;
  for (std::size_t i = 0; i < index.null_pages.size(); ++i) {
    if (index.null_pages[i]) continue;
    if (prev_min != nullptr) {
      if (index.min_values[i] < *prev_min || index.max_values[i] < *prev_max) ascending = false;
      if (index.min_values[i] > *prev_min || index.max_values[i] > *prev_max) descending = false;
    }
    prev_min = &index.min_values[i];
    prev_max = &index.max_values[i];
  }
  if (ascending) return BoundaryOrder::kAscending;
  if (descending) return BoundaryOrder::kDescending;
  return BoundaryOrder::kUnordered;
}

}  // namespace

ColumnChunkWriter::ColumnChunkWriter(const WriterSettings& settings, PageWorkspace& workspace)
    : settings_(settings), workspace_(workspace) {
  reset_chunk();
}

void ColumnChunkWriter::start_chunk(std::string_view name, std::size_t expected_distinct) {
  GRIDPACK_DCHECK(chunk_rows_ == 0 && page_rows_ == 0);
  name_.assign(name);
  dictionary_.clear(expected_distinct);
}

void ColumnChunkWriter::reset_chunk() {
  dictionary_mode_ = settings_.dictionary_enabled;
  page_is_dictionary_encoded_ = dictionary_mode_;
  data_pages_.clear();
  data_pages_uncompressed_ = 0;
  offset_index_.page_locations.clear();
  column_index_.null_pages.clear();
  column_index_.min_values.clear();
  column_index_.max_values.clear();
  column_index_.null_counts.clear();
  column_index_.boundary_order = BoundaryOrder::kUnordered;
  dictionary_encoded_pages_ = 0;
  plain_pages_ = 0;
  chunk_rows_ = 0;
  chunk_nulls_ = 0;
  chunk_bounds_.clear();
  page_first_entry_ = 0;
}

Status ColumnChunkWriter::append(const Utf8Column& column, std::size_t offset, std::size_t count) {
  GRIDPACK_DCHECK(offset <= column.length() && count <= column.length() - offset);
  return append_rows(ColumnRows(column), offset, count);
}

Status ColumnChunkWriter::append(std::span<const TextRef> values) {
  return append_rows(RefRows(values), 0, values.size());
}

template <typename Rows>
Status ColumnChunkWriter::append_rows(const Rows& rows, std::size_t offset, std::size_t count) {
  const std::size_t write_batch = std::max<std::size_t>(settings_.write_batch_size, 1);
  const std::size_t row_limit = std::max<std::size_t>(settings_.data_page_row_limit, 1);
  while (count > 0) {
    // A run never crosses the page row limit, so a full page closes exactly there.
    const std::size_t run = std::min({write_batch, count, row_limit - page_rows_});
    append_run(rows, offset, run);
    offset += run;
    count -= run;
    if (dictionary_mode_ &&
        dictionary_.plain_bytes().size() >= settings_.dictionary_page_size_limit) {
      // The pages so far keep their indices into the dictionary; the rest of
      // the chunk is PLAIN.
      GRIDPACK_TRY(close_page());
      dictionary_mode_ = false;
      page_is_dictionary_encoded_ = false;
    }
    if (page_rows_ >= row_limit || estimated_page_size() >= settings_.data_page_size_limit) {
      GRIDPACK_TRY(close_page());
    }
  }
  return {};
}

template <typename Rows>
void ColumnChunkWriter::append_run(const Rows& rows, std::size_t offset, std::size_t count) {
  if (!rows.has_nulls()) {
    definition_levels_.insert(definition_levels_.end(), count, 1);
  }
  if (page_is_dictionary_encoded_) {
    append_run_dictionary(rows, offset, count);
  } else {
    append_run_plain(rows, offset, count);
  }
  page_rows_ += count;
}

void ColumnChunkWriter::widen_page_bounds(std::uint32_t index) {
  if (!page_has_value_) {
    page_has_value_ = true;
    page_min_index_ = page_max_index_ = index;
    return;
  }
  const std::string_view value = dictionary_.entry(index);
  if (value < dictionary_.entry(page_min_index_)) {
    page_min_index_ = index;
  } else if (value > dictionary_.entry(page_max_index_)) {
    page_max_index_ = index;
  }
}

template <typename Rows, typename Visit>
void ColumnChunkWriter::for_each_present_value(const Rows& rows, std::size_t offset,
                                               std::size_t count, Visit&& visit) {
  for (std::size_t i = offset; i < offset + count; ++i) {
    if (rows.has_nulls()) {
      const bool null = rows.is_null(i);
      definition_levels_.push_back(null ? 0 : 1);
      if (null) {
        ++page_nulls_;
        continue;
      }
    }
    visit(i);
  }
}

template <typename Rows>
void ColumnChunkWriter::append_run_dictionary(const Rows& rows, std::size_t offset,
                                              std::size_t count) {
  const auto entries_before = static_cast<std::uint32_t>(dictionary_.size());
  const std::size_t first_index = indices_.size();
  if constexpr (std::is_same_v<Rows, RefRows>) {
    std::vector<TextRef>& run_refs = workspace_.run_refs;
    run_refs.clear();
    for_each_present_value(rows, offset, count,
                           [&](std::size_t i) { run_refs.push_back(rows.ref(i)); });
    dictionary_.append_indices(std::span<const TextRef>(run_refs), indices_, workspace_.run_hashes);
  } else {
    std::vector<std::string_view>& run_values = workspace_.run_values;
    run_values.clear();
    for_each_present_value(rows, offset, count,
                           [&](std::size_t i) { run_values.push_back(rows.text(i)); });
    dictionary_.append_indices(std::span<const std::string_view>(run_values), indices_,
                               workspace_.run_hashes);
  }

  // Bounds: every entry added by this run is used by this page and is
  // compared once. Entries added earlier in this page were compared then;
  // only entries from earlier pages of the chunk are compared per use.
  for (auto index = entries_before; index < dictionary_.size(); ++index) widen_page_bounds(index);
  if (page_first_entry_ > 0) {
    std::uint32_t previous = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t i = first_index; i < indices_.size(); ++i) {
      const std::uint32_t index = indices_[i];
      if (index < page_first_entry_ && index != previous) widen_page_bounds(index);
      previous = index;
    }
  }
}

template <typename Rows>
void ColumnChunkWriter::append_run_plain(const Rows& rows, std::size_t offset,
                                         std::size_t count) {
  for_each_present_value(rows, offset, count, [&](std::size_t i) {
    const std::string_view value = rows.text(i);
    append_plain(value, plain_values_);
    page_has_value_ = true;
    plain_page_bounds_.widen(value);
  });
}

int ColumnChunkWriter::index_bit_width() const {
  // At least one bit: some readers reject a zero width even for one entry.
  const std::size_t entries = dictionary_.size();
  return std::max(1, bit_width_for(entries > 1 ? static_cast<std::uint32_t>(entries - 1) : 0));
}

std::size_t ColumnChunkWriter::estimated_page_size() const {
  const std::size_t levels = page_rows_ / 8 + 8;
  if (page_is_dictionary_encoded_) {
    return levels + 1 + (indices_.size() * static_cast<std::size_t>(index_bit_width()) + 7) / 8;
  }
  return levels + plain_values_.size();
}

Status ColumnChunkWriter::compress_page(std::string_view body, PageType type, Encoding encoding,
                                        std::int32_t num_values, std::string& out) {
  if (body.size() > kMaxPageBytes) return fail("Page of column '" + name_ + "' exceeds 2 GiB");
  GRIDPACK_TRY(workspace_.compressor.compress(body, workspace_.compressed));
  if (workspace_.compressed.size() > kMaxPageBytes) {
    return fail("Compressed page of column '" + name_ + "' exceeds 2 GiB");
  }
  PageHeader header;
  header.type = type;
  header.uncompressed_page_size = static_cast<std::int32_t>(body.size());
  header.compressed_page_size = static_cast<std::int32_t>(workspace_.compressed.size());
  header.num_values = num_values;
  header.encoding = encoding;
  append_page_header(header, out);
  out.append(workspace_.compressed);
  return {};
}

Status ColumnChunkWriter::close_page() {
  if (page_rows_ == 0) return {};
  workspace_.body.clear();
  // Definition levels: 4-byte length, then the hybrid encoding at 1 bit.
  workspace_.body.append(4, '\0');
  if (page_nulls_ == 0) {
    append_rle_run(1, page_rows_, 1, workspace_.body);
  } else {
    append_rle_bit_packed(std::span<const std::uint8_t>(definition_levels_), 1, workspace_.body);
  }
  put_u32_le(workspace_.body.data(), static_cast<std::uint32_t>(workspace_.body.size() - 4));

  Encoding encoding;
  if (page_is_dictionary_encoded_) {
    // Version 1 pages name dictionary indices PLAIN_DICTIONARY, as readers
    // of format 1.0 files expect.
    encoding = Encoding::kPlainDictionary;
    const int width = index_bit_width();
    workspace_.body.push_back(static_cast<char>(width));
    append_rle_bit_packed(std::span<const std::uint32_t>(indices_), width, workspace_.body);
    ++dictionary_encoded_pages_;
  } else {
    encoding = Encoding::kPlain;
    workspace_.body.append(plain_values_);
    ++plain_pages_;
  }

  const std::size_t start = data_pages_.size();
  GRIDPACK_TRY(compress_page(workspace_.body, PageType::kDataPage, encoding,
                             static_cast<std::int32_t>(page_rows_), data_pages_));
  const std::size_t page_size = data_pages_.size() - start;
  data_pages_uncompressed_ +=
      static_cast<std::int64_t>(page_size - workspace_.compressed.size() + workspace_.body.size());
  offset_index_.page_locations.push_back(PageLocation{
      static_cast<std::int64_t>(start), static_cast<std::int32_t>(page_size), chunk_rows_});

  // Page bounds, cut for the column index; the chunk keeps the whole values.
  std::string_view min;
  std::string_view max;
  if (page_has_value_) {
    min = page_is_dictionary_encoded_ ? dictionary_.entry(page_min_index_) : plain_page_bounds_.min();
    max = page_is_dictionary_encoded_ ? dictionary_.entry(page_max_index_) : plain_page_bounds_.max();
  }
  column_index_.null_pages.push_back(!page_has_value_);
  column_index_.null_counts.push_back(static_cast<std::int64_t>(page_nulls_));
  if (page_has_value_) {
    column_index_.min_values.push_back(
        truncate_min(min, settings_.statistics_truncate_length).value);
    column_index_.max_values.push_back(
        truncate_max(max, settings_.statistics_truncate_length).value);
    chunk_bounds_.widen(min, max);
  } else {
    column_index_.min_values.emplace_back();
    column_index_.max_values.emplace_back();
  }

  chunk_rows_ += static_cast<std::int64_t>(page_rows_);
  chunk_nulls_ += static_cast<std::int64_t>(page_nulls_);
  definition_levels_.clear();
  indices_.clear();
  plain_values_.clear();
  page_rows_ = 0;
  page_nulls_ = 0;
  page_has_value_ = false;
  plain_page_bounds_.clear();
  page_first_entry_ = static_cast<std::uint32_t>(dictionary_.size());
  return {};
}

Status ColumnChunkWriter::finish_chunk(std::string& out, WrittenChunk& chunk) {
  GRIDPACK_DCHECK(chunk_rows_ > 0 || page_rows_ > 0);
  GRIDPACK_TRY(close_page());
  const auto chunk_start = static_cast<std::int64_t>(out.size());
  ColumnChunkMetaData& meta = chunk.metadata;
  meta.encodings.clear();
  meta.encoding_stats.clear();
  meta.dictionary_page_offset.reset();
  meta.statistics = Statistics{};
  meta.offset_index_offset = meta.column_index_offset = 0;
  meta.offset_index_length = meta.column_index_length = 0;
  std::int64_t uncompressed = data_pages_uncompressed_;

  std::size_t dictionary_page_size = 0;
  if (dictionary_encoded_pages_ > 0) {
    const std::string_view body = dictionary_.plain_bytes();
    GRIDPACK_TRY(compress_page(body, PageType::kDictionaryPage, Encoding::kPlainDictionary,
                               static_cast<std::int32_t>(dictionary_.size()), out));
    dictionary_page_size = out.size() - static_cast<std::size_t>(chunk_start);
    uncompressed += static_cast<std::int64_t>(dictionary_page_size -
                                              workspace_.compressed.size() + body.size());
    meta.dictionary_page_offset = chunk_start;
    meta.encoding_stats.push_back({PageType::kDictionaryPage, Encoding::kPlainDictionary, 1});
    meta.encodings.push_back(Encoding::kPlainDictionary);
  }
  out.append(data_pages_);

  const auto data_start = chunk_start + static_cast<std::int64_t>(dictionary_page_size);
  if (dictionary_encoded_pages_ > 0) {
    meta.encoding_stats.push_back(
        {PageType::kDataPage, Encoding::kPlainDictionary, dictionary_encoded_pages_});
  }
  if (plain_pages_ > 0) {
    meta.encoding_stats.push_back({PageType::kDataPage, Encoding::kPlain, plain_pages_});
    meta.encodings.push_back(Encoding::kPlain);
  }
  meta.encodings.push_back(Encoding::kRle);  // Definition levels.
  meta.path = name_;
  meta.num_values = chunk_rows_;
  meta.total_uncompressed_size = uncompressed;
  meta.total_compressed_size =
      static_cast<std::int64_t>(dictionary_page_size + data_pages_.size());
  meta.data_page_offset = data_start;
  meta.statistics.null_count = chunk_nulls_;
  if (!chunk_bounds_.empty()) {
    Bound min = truncate_min(chunk_bounds_.min(), settings_.statistics_truncate_length);
    Bound max = truncate_max(chunk_bounds_.max(), settings_.statistics_truncate_length);
    meta.statistics.min_value = std::move(min.value);
    meta.statistics.is_min_value_exact = min.exact;
    meta.statistics.max_value = std::move(max.value);
    meta.statistics.is_max_value_exact = max.exact;
  }

  // The chunk's index vectors are handed out and the caller's old ones kept
  // for the next chunk, so their storage goes round instead of being freed.
  std::swap(chunk.offset_index, offset_index_);
  for (PageLocation& page : chunk.offset_index.page_locations) page.offset += data_start;
  std::swap(chunk.column_index, column_index_);
  chunk.column_index.boundary_order = boundary_order(chunk.column_index);
  reset_chunk();
  return {};
}

}  // namespace gridpack::parquet
