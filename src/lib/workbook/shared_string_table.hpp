// The shared-string table of a workbook, whatever its format: the text of
// every entry end to end in one arena, and the end offset of each, so that
// a table of millions of strings costs no allocation per entry.
//
// Offsets are 32-bit, which halves the index of a large table; a table
// whose text passes 4 GiB is refused when it is read, never cut short.
// Entries are counted in 32 bits as well, so that a cell can name one by a
// 4-byte index.
//
// A workbook reader reads the table when the workbook opens and never
// changes it after; cells, chunks and batch workers refer to its entries by
// view or by index for as long as the workbook lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/compiler.hpp"
#include "core/error.hpp"
#include "platform/large_buffer.hpp"

namespace gridpack {

// A cell whose text is entry `index` of a shared-string table, named by its
// index so that the text stays in the table until it is needed.
struct SharedStringRef {
  std::uint32_t index = 0;
};

class SharedStringTable {
 public:
  // The most text the table holds: the largest 32-bit offset.
  static constexpr std::uint64_t kMaxTextBytes = UINT32_MAX;
  // The most entries the table holds, so that every index fits 32 bits.
  static constexpr std::uint64_t kMaxEntries = UINT32_MAX;

  std::size_t size() const { return ends_.size(); }

  // Entry `index`. REQUIRES: index < size().
  std::string_view operator[](std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return text_.view().substr(begin, ends_[index] - begin);
  }

  // The entry a cell names by `index`; an index past the table is an error.
  Result<std::string_view> entry(std::uint64_t index) const {
    if (index >= size()) [[unlikely]] return index_past_table(index);
    return (*this)[static_cast<std::size_t>(index)];
  }

  // Building, one entry at a time: append its text, then end it.

  // Reserves once from what the part declares: its size in bytes (which
  // bounds its text) and its entry count, a hint that is trusted only as
  // far as `min_entry_bytes`, the fewest bytes an entry takes in the part,
  // allows. Either may be 0 when the part declares nothing.
  void reserve(std::uint64_t part_bytes, std::uint64_t declared_entries, std::uint64_t min_entry_bytes);

  // Appends `text` to the entry being built.
  void append(std::string_view text) { text_.append(text); }

  // The text of the entry being built, for rewriting in place.
  std::span<char> open_entry() { return {text_.data() + open_begin(), text_.size() - open_begin()}; }

  // Cuts the entry being built to its first `size` bytes.
  // REQUIRES: size <= open_entry().size().
  void shrink_open_entry(std::size_t size) { text_.truncate(open_begin() + size); }

  // Ends the entry being built; fails when the table's text passes
  // kMaxTextBytes or its entries would pass kMaxEntries.
  Status end_entry() {
    if (text_.size() > kMaxTextBytes || ends_.size() >= kMaxEntries) [[unlikely]] return too_large();
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    return {};
  }

 private:
  std::size_t open_begin() const { return ends_.empty() ? 0 : ends_.back(); }
  GRIDPACK_COLD Status too_large() const;
  GRIDPACK_COLD Result<std::string_view> index_past_table(std::uint64_t index) const;

  LargeBuffer text_;                 // Every entry, end to end.
  std::vector<std::uint32_t> ends_;  // End offset of each entry in text_.
};

}  // namespace gridpack
