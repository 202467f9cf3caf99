// An immutable column of nullable fixed-width values of one ColumnType
// other than text: one slot per row in a contiguous array of the type's
// storage (see ColumnType), and a validity bitmap laid out as Utf8Column's
// (least significant bit first, 1 = valid) that is empty when the column
// has no nulls. A null's slot holds zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "columnar/schema.hpp"

namespace gridpack {

class ValueColumn {
 public:
  ValueColumn() = default;

  ColumnType type() const { return type_; }
  std::size_t length() const { return length_; }
  std::size_t null_count() const { return null_count_; }

  bool is_null(std::size_t i) const {
    return !validity_.empty() && (validity_[i >> 3] & (1u << (i & 7))) == 0;
  }

  // The slots, one per row, by storage. Each is empty unless the column's
  // type is stored that way: int64s() for int64, timestamp_us and
  // time64_us; doubles() for float64; days() for date32; booleans() (0 or
  // 1, one byte each) for boolean.
  std::span<const std::int64_t> int64s() const { return int64s_; }
  std::span<const double> doubles() const { return doubles_; }
  std::span<const std::int32_t> days() const { return days_; }
  std::span<const std::uint8_t> booleans() const { return booleans_; }

  std::span<const std::uint8_t> validity() const { return validity_; }

 private:
  friend class ValueColumnBuilder;

  ColumnType type_ = ColumnType::int64;
  std::size_t length_ = 0;
  std::size_t null_count_ = 0;
  std::vector<std::int64_t> int64s_;
  std::vector<double> doubles_;
  std::vector<std::int32_t> days_;
  std::vector<std::uint8_t> booleans_;
  std::vector<std::uint8_t> validity_;
};

// Accumulates values and nulls of one type; finish() yields the immutable
// column. Each append names its storage and REQUIRES the builder's type to
// be stored that way (a DCHECK in debug builds).
class ValueColumnBuilder {
 public:
  // REQUIRES: type != ColumnType::text.
  explicit ValueColumnBuilder(ColumnType type);

  ColumnType type() const { return column_.type_; }
  std::size_t length() const { return column_.length_; }

  // Reserves room for `rows` values.
  void reserve(std::size_t rows);

  void append_int64(std::int64_t value);  // int64, timestamp_us, time64_us.
  void append_double(double value);       // float64.
  void append_days(std::int32_t days);    // date32.
  void append_boolean(bool value);        // boolean.
  void append_null();
  // Appends rows [offset, offset + count) of `column`, nulls included.
  // REQUIRES: column.type() == type(), offset + count <= column.length().
  void append_rows(const ValueColumn& column, std::size_t offset, std::size_t count);

  // Builds the next column in the storage of `used`, whose contents are
  // dropped (whatever its type), so that its memory serves again.
  // REQUIRES: nothing appended since the last finish().
  void reuse_storage(ValueColumn used);

  // The column built so far; the builder is left empty, of the same type.
  ValueColumn finish();

 private:
  void mark_validity(bool valid);

  ValueColumn column_;
};

}  // namespace gridpack
