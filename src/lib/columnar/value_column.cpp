/*
 * Builds a nullable column of one fixed-width type, with the type choosing which of four arrays
 * receives the slots. Each append pushes a slot first and then calls mark_validity, which also
 * advances the row count, so the array and the count stay in step. finish() moves the column out
 * and keeps the type for the next one.
 */
#include "columnar/value_column.hpp"

#include <utility>

#include "columnar/validity_bitmap.hpp"
#include "core/dcheck.hpp"

namespace gridpack {
namespace {

bool stored_as_int64(ColumnType type) {
  return type == ColumnType::int64 || type == ColumnType::timestamp_us ||
         type == ColumnType::time64_us;
}

}  // namespace

ValueColumnBuilder::ValueColumnBuilder(ColumnType type) {
  GRIDPACK_DCHECK(type != ColumnType::text);
  column_.type_ = type;
}

void ValueColumnBuilder::reserve(std::size_t rows) {
  const std::size_t total = column_.length_ + rows;
  switch (column_.type_) {
    case ColumnType::float64: column_.doubles_.reserve(total); break;
    case ColumnType::date32: column_.days_.reserve(total); break;
    case ColumnType::boolean: column_.booleans_.reserve(total); break;
    default: column_.int64s_.reserve(total); break;
  }
}

void ValueColumnBuilder::mark_validity(bool valid) {
  // The length before the increment is the index of the row just pushed.
  gridpack::mark_validity(column_.validity_, column_.length_, valid);
  ++column_.length_;
}

void ValueColumnBuilder::append_int64(std::int64_t value) {
  GRIDPACK_DCHECK(stored_as_int64(column_.type_));
  column_.int64s_.push_back(value);
  mark_validity(true);
}

void ValueColumnBuilder::append_double(double value) {
  GRIDPACK_DCHECK(column_.type_ == ColumnType::float64);
  column_.doubles_.push_back(value);
  mark_validity(true);
}

void ValueColumnBuilder::append_days(std::int32_t days) {
  GRIDPACK_DCHECK(column_.type_ == ColumnType::date32);
  column_.days_.push_back(days);
  mark_validity(true);
}

void ValueColumnBuilder::append_boolean(bool value) {
  GRIDPACK_DCHECK(column_.type_ == ColumnType::boolean);
  column_.booleans_.push_back(value ? 1 : 0);
  mark_validity(true);
}

// A null still takes a zero slot, so that row r is always at index r of the array.
void ValueColumnBuilder::append_null() {
  switch (column_.type_) {
    case ColumnType::float64: column_.doubles_.push_back(0.0); break;
    case ColumnType::date32: column_.days_.push_back(0); break;
    case ColumnType::boolean: column_.booleans_.push_back(0); break;
    default: column_.int64s_.push_back(0); break;
  }
  ++column_.null_count_;
  mark_validity(false);
}

void ValueColumnBuilder::append_rows(const ValueColumn& column, std::size_t offset,
                                     std::size_t count) {
  GRIDPACK_DCHECK(column.type() == column_.type_);
  GRIDPACK_DCHECK(offset <= column.length() && count <= column.length() - offset);
  // Going row by row through the appends lets the bitmap be rebuilt at this builder's own bit
  // positions, which need not line up with those of the source.
  for (std::size_t r = offset; r < offset + count; ++r) {
    if (column.is_null(r)) {
      append_null();
      continue;
    }
    switch (column_.type_) {
      case ColumnType::float64: append_double(column.doubles()[r]); break;
      case ColumnType::date32: append_days(column.days()[r]); break;
      case ColumnType::boolean: append_boolean(column.booleans()[r] != 0); break;
      default: append_int64(column.int64s()[r]); break;
    }
  }
}

void ValueColumnBuilder::reuse_storage(ValueColumn used) {
  GRIDPACK_DCHECK(column_.length_ == 0);
  // The used column may have held another type, so it takes on this builder's type and every array
  // is cleared, not just the one in use.
  used.type_ = column_.type_;
  used.length_ = 0;
  used.null_count_ = 0;
  used.int64s_.clear();
  used.doubles_.clear();
  used.days_.clear();
  used.booleans_.clear();
  used.validity_.clear();
  column_ = std::move(used);
}

ValueColumn ValueColumnBuilder::finish() {
  ValueColumn done = std::exchange(column_, ValueColumn());
  // A default column is int64, so the type has to be put back.
  column_.type_ = done.type_;
  // The bitmap's first byte is back-filled with ones. With rows valid, valid, null it holds 0xfb,
  // and masking to 3 rows leaves 0x03.
  clear_validity_tail(done.validity_, done.length_);
  return done;
}

}  // namespace gridpack
