/*
 * Turns rows into compressed Parquet pages. The append() overloads wrap their input in a row
 * source and share append_rows(), which cuts it into runs; append_run() passes a run to the
 * encoder for the open page, and close_page() encodes, compresses and indexes that page. The open
 * page lives in page_ and page_buffers_, the chunk in chunk_, data_pages_ and the two indexes,
 * while workspace_ holds scratch buffers that later steps read back. Calls go start_chunk(),
 * append() as often as needed, then finish_chunk(), which puts the dictionary page first and
 * resets the writer.
 */
#include "parquet/column_chunk_writer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/dcheck.hpp"
#include "core/text_word.hpp"
#include "parquet/plain_encoder.hpp"
#include "parquet/rle_bit_packed.hpp"
#include "parquet/statistics.hpp"

namespace gridpack::parquet {
namespace {

// Page headers hold both page sizes as signed 32-bit numbers, so compress_page() checks against
// this before its casts: 2^31 - 1 bytes still pass, one more fails.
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
  // Bits count from the lowest of each byte, and a clear bit means null: row 10 is bit 2 of byte
  // 1. Call this only when has_nulls() is true, since validity_ is a null pointer otherwise.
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

  // Being always true, this makes the row walks write a definition level per value and keeps
  // append_run() from adding a block of ones on top.
  bool has_nulls() const { return true; }
  bool is_null(std::size_t i) const { return values_[i].is_null(); }
  std::string_view text(std::size_t i) const { return values_[i].view(); }
  const TextRef& ref(std::size_t i) const { return values_[i]; }

 private:
  std::span<const TextRef> values_;
};

// The rows of a column of fixed-width values.
class ValueRows {
 public:
  explicit ValueRows(const ValueColumn& column)
      : column_(column),
        validity_(column.null_count() != 0 && !column.validity().empty() ? column.validity().data()
                                                                          : nullptr) {}

  bool has_nulls() const { return validity_ != nullptr; }
  bool is_null(std::size_t i) const { return (validity_[i >> 3] & (1u << (i & 7))) == 0; }
  const ValueColumn& column() const { return column_; }

 private:
  const ValueColumn& column_;
  const std::uint8_t* validity_;
};

// The `width` bytes at `p` (8 or 4) as an unsigned number whose order is
// their order byte by byte.
std::uint64_t ordered_bytes(const char* p, int width) {
  // A text word has the first byte lowest: swapped, it is the highest.
  if (width == 8) return std::byteswap(load_text_word(p));
  return std::byteswap(load_text_half_word(p));
}

// Whether `a` sorts before `b` byte by byte, as std::string_view's operator<
// tells. Page bounds compare dictionary entries, mostly short texts: a few
// words compared in registers cost less than a call to memcmp, which takes
// over once the texts share a long prefix. The last window of each text
// ends at the shorter length and may overlap bytes already found equal,
// which leaves its order that of the bytes past them.
bool text_less(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  // With n = 11 the windows start at 0 and at min(8, 3) = 3; the second rereads bytes 3 to 7,
  // already equal, so bytes 8 to 10 decide. No load goes past the shorter text.
  if (n >= 8) {
    for (std::size_t i = 0;; i += 8) {
      // Reached only when n is above 32, so both substr() calls are in range.
      if (i == 32) return a.substr(i) < b.substr(i);
      const std::size_t at = std::min(i, n - 8);
      const std::uint64_t x = ordered_bytes(a.data() + at, 8);
      const std::uint64_t y = ordered_bytes(b.data() + at, 8);
      if (x != y) return x < y;
      if (at == n - 8) break;
    }
  } else if (n >= 4) {
    // For 4 to 7 shared bytes two windows are enough: with n = 6 they cover bytes 0 to 3 and 2 to
    // 5.
    std::uint64_t x = ordered_bytes(a.data(), 4);
    std::uint64_t y = ordered_bytes(b.data(), 4);
    if (x != y) return x < y;
    x = ordered_bytes(a.data() + n - 4, 4);
    y = ordered_bytes(b.data() + n - 4, 4);
    if (x != y) return x < y;
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      // Compared as unsigned, because plain char may be signed and would then put bytes from 0x80
      // up below ASCII.
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
  }
  // The shared length is equal, so a proper prefix sorts first and equal texts give false.
  return a.size() < b.size();
}

// Writes the lowest byte first whatever the machine's byte order: 300 (0x12C) becomes 2C 01 00 00.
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
      // Both bounds must move the same way. Pages [a, c] and [b, b] raise the minimum but lower
      // the maximum, which clears both flags and gives kUnordered.
      if (index.min_values[i] < *prev_min || index.max_values[i] < *prev_max) ascending = false;
      if (index.min_values[i] > *prev_min || index.max_values[i] > *prev_max) descending = false;
    }
    prev_min = &index.min_values[i];
    prev_max = &index.max_values[i];
  }
  // Ascending is tested first, so a chunk with a single page, with nulls only, or with equal
  // bounds throughout is reported as ascending.
  if (ascending) return BoundaryOrder::kAscending;
  if (descending) return BoundaryOrder::kDescending;
  return BoundaryOrder::kUnordered;
}

// The same for pages of fixed-width values, given their bounds; pages
// without a bound (nulls only, or NaNs only) are skipped.
BoundaryOrder boundary_order(const std::vector<ValueBounds>& pages) {
  bool ascending = true;
  bool descending = true;
  const ValueBounds* prev = nullptr;
  for (const ValueBounds& page : pages) {
    if (page.empty()) continue;
    if (prev != nullptr) {
      if (!bounds_not_below(*prev, page)) ascending = false;
      if (!bounds_not_above(*prev, page)) descending = false;
    }
    prev = &page;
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

// Order matters here: next_page() reads both the dictionary's size and the chunk's mode, so the
// dictionary is emptied and the mode settled before the first page opens. Fixed-width types switch
// the dictionary off whatever the settings say, which append_run() relies on when it takes their
// page as a PlainPage.
void ColumnChunkWriter::start_chunk(std::string_view name, std::size_t expected_distinct,
                                    ColumnType type) {
  GRIDPACK_DCHECK(chunk_.rows == 0 && page_.rows == 0);
  name_.assign(name);
  type_ = type;
  dictionary_.clear(expected_distinct);
  if (type != ColumnType::text) chunk_.dictionary_mode = false;
  page_ = next_page();
}

OpenPage ColumnChunkWriter::next_page() const {
  OpenPage page;
  if (chunk_.dictionary_mode) {
    // The last member is the page's first_new_entry, the dictionary size at opening: indices below
    // it come from earlier pages, those at or above it were added during this page. The two zero
    // bounds mean nothing until has_value is set.
    page.encoding = DictionaryPage{0, 0, static_cast<std::uint32_t>(dictionary_.size())};
  } else {
    page.encoding = PlainPage{};
  }
  return page;
}

// Also clears what finish_chunk() swapped in: after the swap the two indexes hold the caller's old
// entries, which must not leak into the next chunk.
void ColumnChunkWriter::reset_chunk() {
  // The dictionary keeps the last chunk's entries until start_chunk(),
  // which opens the first page.
  chunk_ = ChunkTally{};
  chunk_.dictionary_mode = settings_.dictionary_enabled;
  page_ = OpenPage{};
  page_buffers_.clear();
  data_pages_.clear();
  offset_index_.page_locations.clear();
  column_index_.null_pages.clear();
  column_index_.min_values.clear();
  column_index_.max_values.clear();
  column_index_.null_counts.clear();
  column_index_.boundary_order = BoundaryOrder::kUnordered;
  page_values_.clear();
}

Status ColumnChunkWriter::append(const Utf8Column& column, std::size_t offset, std::size_t count) {
  // Checked in this order, the subtraction can't wrap, and no sum of offset and count can
  // overflow.
  GRIDPACK_DCHECK(offset <= column.length() && count <= column.length() - offset);
  return append_rows(ColumnRows(column), offset, count);
}

Status ColumnChunkWriter::append(const ValueColumn& column, std::size_t offset,
                                 std::size_t count) {
  // append_run_values() picks the column's accessor by type_, not by the column's own type, so the
  // two must agree.
  GRIDPACK_DCHECK(column.type() == type_);
  GRIDPACK_DCHECK(offset <= column.length() && count <= column.length() - offset);
  return append_rows(ValueRows(column), offset, count);
}

Status ColumnChunkWriter::append(std::span<const TextRef> values) {
  return append_rows(RefRows(values), 0, values.size());
}

template <typename Rows>
Status ColumnChunkWriter::append_rows(const Rows& rows, std::size_t offset, std::size_t count) {
  // At least 1 for both limits: a setting of 0 would make every run empty and the loop below
  // endless.
  const std::size_t write_batch = std::max<std::size_t>(settings_.write_batch_size, 1);
  const std::size_t row_limit = std::max<std::size_t>(settings_.data_page_row_limit, 1);
  while (count > 0) {
    // A run never crosses the page row limit, so a full page closes exactly there.
    const std::size_t run = std::min({write_batch, count, row_limit - page_.rows});
    append_run(rows, offset, run);
    offset += run;
    count -= run;
    if (chunk_.dictionary_mode &&
        dictionary_.plain_bytes().size() >= settings_.dictionary_page_size_limit) {
      // The pages so far keep their indices into the dictionary; the rest of
      // the chunk is PLAIN, from the page that opens next.
      chunk_.dictionary_mode = false;
      GRIDPACK_TRY(close_page());
    }
    // Size is looked at only between runs, so a page can pass the size limit by up to one run's
    // data. After a fallback just above, the page has no rows and closing it again writes nothing.
    if (page_.rows >= row_limit || estimated_page_size() >= settings_.data_page_size_limit) {
      GRIDPACK_TRY(close_page());
    }
  }
  return {};
}

template <typename Rows>
void ColumnChunkWriter::append_run(const Rows& rows, std::size_t offset, std::size_t count) {
  // Each row must get exactly one definition level. Without nulls they are added here in one
  // block; with nulls the row walks below add them one by one.
  if (!rows.has_nulls()) {
    page_buffers_.definition_levels.insert(page_buffers_.definition_levels.end(), count, 1);
  }
  if constexpr (std::is_same_v<Rows, ValueRows>) {
    append_run_values(rows, offset, count, std::get<PlainPage>(page_.encoding));
  } else if (auto* page = std::get_if<DictionaryPage>(&page_.encoding)) {
    append_run_dictionary(rows, offset, count, *page);
  } else {
    append_run_plain(rows, offset, count, std::get<PlainPage>(page_.encoding));
  }
  // Added after the run is encoded and counts nulls too; page_.nulls is kept apart by the
  // encoders.
  page_.rows += count;
}

void ColumnChunkWriter::widen_page_bounds(DictionaryPage& page, std::uint32_t index) {
  if (!page_.has_value) {
    page_.has_value = true;
    page.min_index = page.max_index = index;
    return;
  }
  // A bound itself widens nothing; entries are distinct texts, so no other
  // entry compares equal to one.
  if (index == page.min_index || index == page.max_index) return;
  const std::string_view value = dictionary_.entry(index);
  // The minimum never sorts after the maximum, so a value below the minimum can't also be above
  // the maximum and one branch is enough.
  if (text_less(value, dictionary_.entry(page.min_index))) {
    page.min_index = index;
  } else if (text_less(dictionary_.entry(page.max_index), value)) {
    page.max_index = index;
  }
}

template <typename Rows, typename Visit>
void ColumnChunkWriter::for_each_present_value(const Rows& rows, std::size_t offset,
                                               std::size_t count, Visit&& visit) {
  std::vector<std::uint8_t>& levels = page_buffers_.definition_levels;
  for (std::size_t i = offset; i < offset + count; ++i) {
    if (rows.has_nulls()) {
      const bool null = rows.is_null(i);
      levels.push_back(null ? 0 : 1);
      if (null) {
        ++page_.nulls;
        continue;
      }
    }
    visit(i);
  }
}

template <typename Rows>
void ColumnChunkWriter::append_run_dictionary(const Rows& rows, std::size_t offset,
                                              std::size_t count, DictionaryPage& page) {
  std::vector<std::uint32_t>& indices = page_buffers_.indices;
  const auto entries_before = static_cast<std::uint32_t>(dictionary_.size());
  const std::size_t first_index = indices.size();
  if constexpr (std::is_same_v<Rows, RefRows>) {
    // As for_each_present_value, without a branch or a growth check per
    // value: every value is copied and only a present one is kept.
    std::vector<TextRef>& run_refs = workspace_.run_refs;
    std::vector<std::uint8_t>& levels = page_buffers_.definition_levels;
    const std::size_t levels_before = levels.size();
    // Levels are sized up front and filled through a pointer, so the loop needs no push_back.
    levels.resize(levels_before + count);
    run_refs.resize(count);
    std::uint8_t* const level = levels.data() + levels_before;
    TextRef* const present = run_refs.data();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const TextRef& value = rows.ref(offset + i);
      const bool is_present = !value.is_null();
      level[i] = is_present ? 1 : 0;
      // A null is written too, but kept does not move, so the next value overwrites it. For A,
      // null, B the slots become A, then A null, then A B, with kept = 2 and levels 1, 0, 1. As
      // kept never exceeds i, the write stays inside run_refs.
      present[kept] = value;
      kept += is_present ? 1 : 0;
    }
    run_refs.resize(kept);
    page_.nulls += count - kept;
    dictionary_.append_indices(std::span<const TextRef>(run_refs), indices, workspace_.run_hashes);
  } else {
    // These views point into the column's data and are used up within this call; the vector lives
    // in the workspace so its storage serves the next run.
    std::vector<std::string_view>& run_values = workspace_.run_values;
    run_values.clear();
    for_each_present_value(rows, offset, count,
                           [&](std::size_t i) { run_values.push_back(rows.text(i)); });
    dictionary_.append_indices(std::span<const std::string_view>(run_values), indices,
                               workspace_.run_hashes);
  }

  // Bounds: every entry added by this run is used by this page and is
  // compared once. Entries added earlier in this page were compared then;
  // only entries from earlier pages of the chunk are compared per use.
  for (auto index = entries_before; index < dictionary_.size(); ++index) {
    widen_page_bounds(page, index);
  }
  // Say the page opened with 5 entries, the run began with 6, and its indices are 2, 2, 6, 3.
  // Entry 6 is new and was compared above; here 2 is compared once, its repeat is skipped, 6 is
  // not below 5, and 3 is compared.
  if (page.first_new_entry > 0) {
    std::uint32_t previous = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t i = first_index; i < indices.size(); ++i) {
      const std::uint32_t index = indices[i];
      if (index < page.first_new_entry && index != previous) widen_page_bounds(page, index);
      previous = index;
    }
  }
}

template <typename Rows>
void ColumnChunkWriter::append_run_values(const Rows& rows, std::size_t offset, std::size_t count,
                                          PlainPage& page) {
  const ValueColumn& column = rows.column();
  std::string& out = page_buffers_.plain_values;
  ValueBounds& bounds = page.values;
  // Sets has_value for each present value, NaN included, so index_page() can tell a page of NaNs
  // from a page of nulls. The type is switched on once per run, outside the row loop.
  const auto each = [&](auto&& visit) {
    for_each_present_value(rows, offset, count, [&](std::size_t i) {
      page_.has_value = true;
      visit(i);
    });
  };
  switch (type_) {
    case ColumnType::float64:
      each([&](std::size_t i) {
        const double v = column.doubles()[i];
        append_plain(v, out);
        bounds.widen(v);
      });
      break;
    case ColumnType::date32:
      each([&](std::size_t i) {
        // Stored in the page as a 32-bit value, but widened to 64 bits for the bounds, which the
        // integer-like types share.
        const std::int32_t v = column.days()[i];
        append_plain(v, out);
        bounds.widen(std::int64_t{v});
      });
      break;
    case ColumnType::boolean:
      // A byte each here; the page body packs them to a bit each.
      each([&](std::size_t i) {
        const std::uint8_t v = column.booleans()[i];
        out.push_back(static_cast<char>(v));
        bounds.widen(std::int64_t{v});
      });
      break;
    case ColumnType::text:
      GRIDPACK_DCHECK(false);
      break;
    // The remaining types are read through the column's 64-bit integers, so a new ColumnType
    // stored in another way needs a case of its own.
    default:
      each([&](std::size_t i) {
        const std::int64_t v = column.int64s()[i];
        append_plain(v, out);
        bounds.widen(v);
      });
      break;
  }
}

template <typename Rows>
void ColumnChunkWriter::append_run_plain(const Rows& rows, std::size_t offset, std::size_t count,
                                         PlainPage& page) {
  for_each_present_value(rows, offset, count, [&](std::size_t i) {
    const std::string_view value = rows.text(i);
    append_plain(value, page_buffers_.plain_values);
    page_.has_value = true;
    page.bounds.widen(value);
  });
}

int ColumnChunkWriter::index_bit_width() const {
  // At least one bit: some readers reject a zero width even for one entry.
  const std::size_t entries = dictionary_.size();
  return std::max(1, bit_width_for(entries > 1 ? static_cast<std::uint32_t>(entries - 1) : 0));
}

// Estimates the page before compression, with levels at one bit a row plus 8 bytes. 1000 rows
// without nulls and 300 dictionary entries give 133 for the levels, 1 for the width byte and (1000
// * 9 + 7) / 8 = 1125 for the indices, 1259 in all.
std::size_t ColumnChunkWriter::estimated_page_size() const {
  const std::size_t levels = page_.rows / 8 + 8;
  if (std::holds_alternative<DictionaryPage>(page_.encoding)) {
    return levels + 1 +
           (page_buffers_.indices.size() * static_cast<std::size_t>(index_bit_width()) + 7) / 8;
  }
  const std::size_t plain = page_buffers_.plain_values.size();
  // Booleans wait in the buffer as a byte each but take a bit in the page.
  return levels + (type_ == ColumnType::boolean ? plain / 8 : plain);
}

void ColumnChunkWriter::pack_booleans(std::string& body) const {
  // PLAIN booleans: one bit each, the first value in the lowest bit.
  const std::string& values = page_buffers_.plain_values;
  for (std::size_t i = 0; i < values.size(); i += 8) {
    unsigned byte = 0;
    const std::size_t n = std::min<std::size_t>(8, values.size() - i);
    // The values 1, 0, 1, 1 give 1 + 4 + 8 = 13. A last group of fewer than 8 leaves its high bits
    // zero.
    for (std::size_t b = 0; b < n; ++b) byte |= (static_cast<unsigned>(values[i + b]) & 1u) << b;
    body.push_back(static_cast<char>(byte));
  }
}

// Nothing reaches `out` until compression and both size checks have succeeded. The compressed
// bytes stay in workspace_.compressed, whose size the callers use afterwards to work out the
// header's length.
Status ColumnChunkWriter::compress_page(std::string_view body, PageType type, Encoding encoding,
                                        std::int32_t num_values, std::string& out) {
  if (body.size() > kMaxPageBytes) return fail("Page of column '" + name_ + "' exceeds 2 GiB");
  GRIDPACK_TRY(workspace_.compressor.compress(body, workspace_.compressed));
  // Checked separately, as data that does not compress can come out larger than it went in.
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

Encoding ColumnChunkWriter::encode_page_body() {
  std::string& body = workspace_.body;
  body.clear();
  // Definition levels: 4-byte length, then the hybrid encoding at 1 bit.
  body.append(4, '\0');
  // Without nulls all levels are 1, so a single run of page_.rows ones says it all and the level
  // buffer need not be scanned.
  if (page_.nulls == 0) {
    append_rle_run(1, page_.rows, 1, body);
  } else {
    append_rle_bit_packed(std::span<const std::uint8_t>(page_buffers_.definition_levels), 1, body);
  }
  // Fills in the placeholder while the body holds nothing but levels; once values are appended,
  // the size would count them as well.
  put_u32_le(body.data(), static_cast<std::uint32_t>(body.size() - 4));

  if (std::holds_alternative<DictionaryPage>(page_.encoding)) {
    const int width = index_bit_width();
    body.push_back(static_cast<char>(width));
    append_rle_bit_packed(std::span<const std::uint32_t>(page_buffers_.indices), width, body);
    // Counts a page of nulls only as well, so write_dictionary_page() then writes a dictionary
    // page even if the dictionary is empty.
    ++chunk_.dictionary_encoded_pages;
    // Version 1 pages name dictionary indices PLAIN_DICTIONARY, as readers
    // of format 1.0 files expect.
    return Encoding::kPlainDictionary;
  }
  if (type_ == ColumnType::boolean) {
    pack_booleans(body);
  } else {
    body.append(page_buffers_.plain_values);
  }
  ++chunk_.plain_pages;
  return Encoding::kPlain;
}

// Must run before close_page() adds the page to chunk_.rows, which still counts the rows of
// earlier pages and so is this page's first row. For pages of 100 and 50 rows the locations get
// first rows 0 and 100. Each page adds one entry to every index list, keeping them in step.
void ColumnChunkWriter::index_page(std::size_t start, std::size_t size) {
  offset_index_.page_locations.push_back(
      PageLocation{static_cast<std::int64_t>(start), static_cast<std::int32_t>(size), chunk_.rows});
  column_index_.null_pages.push_back(!page_.has_value);
  column_index_.null_counts.push_back(static_cast<std::int64_t>(page_.nulls));
  if (type_ != ColumnType::text) {
    const ValueBounds& bounds = std::get<PlainPage>(page_.encoding).values;
    page_values_.push_back(bounds);
    if (!bounds.empty()) {
      column_index_.min_values.push_back(encode_min(type_, bounds));
      column_index_.max_values.push_back(encode_max(type_, bounds));
      // Left out for a page of NaNs, so a NaN never becomes a bound of the chunk's statistics.
      chunk_.values.widen(bounds);
    } else if (page_.has_value) {
      // Doubles that are all NaN: a page with values needs bounds, and
      // readers ignore a NaN bound.
      std::string nan;
      append_plain(std::numeric_limits<double>::quiet_NaN(), nan);
      column_index_.min_values.push_back(nan);
      column_index_.max_values.push_back(std::move(nan));
    } else {
      column_index_.min_values.emplace_back();
      column_index_.max_values.emplace_back();
    }
    return;
  }
  if (!page_.has_value) {
    column_index_.min_values.emplace_back();
    column_index_.max_values.emplace_back();
    return;
  }
  // Page bounds, cut for the column index; the chunk keeps the whole values.
  std::string_view min;
  std::string_view max;
  if (const auto* page = std::get_if<DictionaryPage>(&page_.encoding)) {
    min = dictionary_.entry(page->min_index);
    max = dictionary_.entry(page->max_index);
  } else {
    const StringBounds& bounds = std::get<PlainPage>(page_.encoding).bounds;
    min = bounds.min();
    max = bounds.max();
  }
  column_index_.min_values.push_back(truncate_min(min, settings_.statistics_truncate_length).value);
  column_index_.max_values.push_back(truncate_max(max, settings_.statistics_truncate_length).value);
  // Widened with the uncut values because describe_chunk() cuts the chunk's bounds itself and
  // records whether each is exact, which could not be told from bounds already cut.
  chunk_.bounds.widen(min, max);
}

Status ColumnChunkWriter::close_page() {
  // The open page is empty when the last append() ended exactly on a page boundary; writing it
  // would add a page without rows.
  if (page_.rows > 0) {
    const Encoding encoding = encode_page_body();
    const std::size_t start = data_pages_.size();
    GRIDPACK_TRY(compress_page(workspace_.body, PageType::kDataPage, encoding,
                               static_cast<std::int32_t>(page_.rows), data_pages_));
    const std::size_t page_size = data_pages_.size() - start;
    // Header plus uncompressed body. A page of 430 bytes with 400 compressed has a 30-byte header,
    // so for a body of 1000 bytes this adds 1030.
    chunk_.data_pages_uncompressed +=
        static_cast<std::int64_t>(page_size - workspace_.compressed.size() + workspace_.body.size());
    index_page(start, page_size);
    chunk_.rows += static_cast<std::int64_t>(page_.rows);
    chunk_.nulls += static_cast<std::int64_t>(page_.nulls);
  }
  // Opened even when nothing was written, so the page takes up the chunk's current mode and
  // dictionary size.
  page_ = next_page();
  page_buffers_.clear();
  return {};
}

Result<std::size_t> ColumnChunkWriter::write_dictionary_page(std::string& out,
                                                             ColumnChunkMetaData& meta) {
  // No page refers to the dictionary, as with fixed-width values or the dictionary switched off,
  // so the chunk has no dictionary page and its offset stays unset.
  if (chunk_.dictionary_encoded_pages == 0) return std::size_t{0};
  const auto start = out.size();
  // The dictionary can grow until the last page that uses it closes, yet its page comes first in
  // the chunk. That is why the data pages wait in data_pages_ until now.
  const std::string_view body = dictionary_.plain_bytes();
  GRIDPACK_TRY(compress_page(body, PageType::kDictionaryPage, Encoding::kPlainDictionary,
                             static_cast<std::int32_t>(dictionary_.size()), out));
  const std::size_t size = out.size() - start;
  meta.total_uncompressed_size +=
      static_cast<std::int64_t>(size - workspace_.compressed.size() + body.size());
  meta.dictionary_page_offset = static_cast<std::int64_t>(start);
  meta.encoding_stats.push_back({PageType::kDictionaryPage, Encoding::kPlainDictionary, 1});
  meta.encodings.push_back(Encoding::kPlainDictionary);
  return size;
}

void ColumnChunkWriter::describe_chunk(std::int64_t data_start, std::size_t dictionary_page_size,
                                       ColumnChunkMetaData& meta) const {
  // Only the page count is added here; write_dictionary_page() has already listed the encoding
  // itself.
  if (chunk_.dictionary_encoded_pages > 0) {
    meta.encoding_stats.push_back(
        {PageType::kDataPage, Encoding::kPlainDictionary, chunk_.dictionary_encoded_pages});
  }
  if (chunk_.plain_pages > 0) {
    meta.encoding_stats.push_back({PageType::kDataPage, Encoding::kPlain, chunk_.plain_pages});
    meta.encodings.push_back(Encoding::kPlain);
  }
  meta.encodings.push_back(Encoding::kRle);  // Definition levels.
  meta.type = type_;
  meta.path = name_;
  meta.num_values = chunk_.rows;
  // Added to, not set: write_dictionary_page() may have counted the dictionary page already, and
  // finish_chunk() zeroed the total before that.
  meta.total_uncompressed_size += chunk_.data_pages_uncompressed;
  meta.total_compressed_size =
      static_cast<std::int64_t>(dictionary_page_size + data_pages_.size());
  meta.data_page_offset = data_start;
  meta.statistics.null_count = chunk_.nulls;
  if (type_ != ColumnType::text) {
    // Without a bound, as for nulls only or NaNs only, the minimum and maximum stay unset and just
    // the null count is given.
    if (!chunk_.values.empty()) {
      meta.statistics.min_value = encode_min(type_, chunk_.values);
      meta.statistics.max_value = encode_max(type_, chunk_.values);
    }
  } else if (!chunk_.bounds.empty()) {
    Bound min = truncate_min(chunk_.bounds.min(), settings_.statistics_truncate_length);
    Bound max = truncate_max(chunk_.bounds.max(), settings_.statistics_truncate_length);
    meta.statistics.min_value = std::move(min.value);
    meta.statistics.is_min_value_exact = min.exact;
    meta.statistics.max_value = std::move(max.value);
    meta.statistics.is_max_value_exact = max.exact;
  }
}

Status ColumnChunkWriter::finish_chunk(std::string& out, WrittenChunk& chunk) {
  // Either count may be zero alone: rows sit in the open page until it closes and in the chunk's
  // tally after that.
  GRIDPACK_DCHECK(chunk_.rows > 0 || page_.rows > 0);
  GRIDPACK_TRY(close_page());
  ColumnChunkMetaData& meta = chunk.metadata;
  // The caller may pass a chunk used before, and the steps below append to these lists and add to
  // the total.
  meta.encodings.clear();
  meta.encoding_stats.clear();
  meta.dictionary_page_offset.reset();
  meta.statistics = Statistics{};
  meta.total_uncompressed_size = 0;
  meta.offset_index_offset = meta.column_index_offset = 0;
  meta.offset_index_length = meta.column_index_length = 0;

  GRIDPACK_ASSIGN_OR_RETURN(const std::size_t dictionary_page_size,
                            write_dictionary_page(out, meta));
  // Taken after the dictionary page went into `out`, so it marks the first data page.
  const auto data_start = static_cast<std::int64_t>(out.size());
  out.append(data_pages_);
  describe_chunk(data_start, dictionary_page_size, meta);

  // The chunk's index vectors are handed out and the caller's old ones kept
  // for the next chunk, so their storage goes round instead of being freed.
  std::swap(chunk.offset_index, offset_index_);
  // Locations counted from the start of data_pages_ until now. If the data starts at 504, pages at
  // 0 and 430 move to 504 and 934.
  for (PageLocation& page : chunk.offset_index.page_locations) page.offset += data_start;
  std::swap(chunk.column_index, column_index_);
  chunk.column_index.boundary_order = type_ == ColumnType::text
                                          ? boundary_order(chunk.column_index)
                                          : boundary_order(page_values_);
  // Last, because it clears page_values_, which the boundary order was just worked out from, and
  // the tallies describe_chunk() read. The dictionary is left alone so that distinct_values()
  // still answers.
  reset_chunk();
  return {};
}

}  // namespace gridpack::parquet
