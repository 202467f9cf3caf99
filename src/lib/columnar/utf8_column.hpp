// An immutable column of nullable UTF-8 texts, laid out as the Arrow
// columnar format lays out a Utf8 array: length + 1 signed 32-bit offsets
// into one data buffer, and a validity bitmap (least significant bit first,
// 1 = valid) that is empty when the column has no nulls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/text_arena.hpp"

namespace gridpack {

class Utf8Column {
 public:
  Utf8Column() : offsets_{0} {}

  std::size_t length() const { return offsets_.size() - 1; }
  std::size_t null_count() const { return null_count_; }

  bool is_null(std::size_t i) const {
    return !validity_.empty() && (validity_[i >> 3] & (1u << (i & 7))) == 0;
  }
  // The text of row i; empty for a null.
  std::string_view value(std::size_t i) const {
    return data_.view().substr(static_cast<std::size_t>(offsets_[i]),
                                          static_cast<std::size_t>(offsets_[i + 1] - offsets_[i]));
  }

  std::span<const std::int32_t> offsets() const { return offsets_; }
  std::string_view data() const { return data_.view(); }
  std::span<const std::uint8_t> validity() const { return validity_; }

 private:
  friend class Utf8ColumnBuilder;

  std::vector<std::int32_t> offsets_;
  TextArena data_;
  std::vector<std::uint8_t> validity_;
  std::size_t null_count_ = 0;
};

// Accumulates texts and nulls; finish() yields the immutable column.
class Utf8ColumnBuilder {
 public:
  // The largest total text size a column may hold: offsets are signed 32-bit.
  static constexpr std::size_t kMaxDataBytes = 0x7fffffff;

  // A builder whose texts may total at most `max_data_bytes` (tests use a
  // small bound to exercise the limit).
  explicit Utf8ColumnBuilder(std::size_t max_data_bytes = kMaxDataBytes)
      : max_data_bytes_(max_data_bytes) {}

  // Reserves room for `rows` values and `data_bytes` bytes of text.
  void reserve(std::size_t rows, std::size_t data_bytes = 0);

  void append(std::string_view text);
  void append_null();

  // Builds the next column in the storage of `used`, whose contents are
  // dropped, so that a column's memory can serve again without being
  // allocated and faulted in afresh. REQUIRES: nothing appended since the
  // last finish().
  void reuse_storage(Utf8Column used);

  std::size_t length() const { return column_.offsets_.size() - 1; }

  // The column built so far; the builder is left empty. Fails when the texts
  // exceed the bound (by default they may not reach 2^31 bytes, which
  // 32-bit offsets cannot address).
  Result<Utf8Column> finish();

 private:
  void mark_validity(bool valid);

  Utf8Column column_;
  std::size_t max_data_bytes_;
  bool overflowed_ = false;  // Texts passed max_data_bytes_; finish() fails.
};

}  // namespace gridpack
