// The least and greatest of a run of strings, and cutting them to a length
// limit so that they remain valid bounds and valid UTF-8.
//
// A cut minimum is a prefix of the value, ending at a character boundary,
// and so is never greater than it. A cut maximum is a prefix whose last
// incrementable code point is raised by one, so it is greater than every
// value that starts with the prefix. Values within the limit are kept as they
// are and reported exact.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <cstdint>

#include "columnar/schema.hpp"

#include "core/dcheck.hpp"

namespace gridpack::parquet {

// The least and greatest of the strings it was given, by unsigned byte
// order (UTF-8's code point order), kept as copies. Serves the bounds of a
// page and of a column chunk alike.
class StringBounds {
 public:
  // True until a value is given.
  bool empty() const { return empty_; }

  // Widens the bounds to cover `value`.
  void widen(std::string_view value) { widen(value, value); }

  // Widens the bounds to cover every value between `min` and `max`.
  // REQUIRES: min <= max.
  void widen(std::string_view min, std::string_view max) {
    GRIDPACK_DCHECK(min <= max);
    if (empty_) {
      empty_ = false;
      min_.assign(min);
      max_.assign(max);
      return;
    }
    if (min < min_) min_.assign(min);
    if (max > max_) max_.assign(max);
  }

  // Forgets every value given; the storage is kept for the next run.
  void clear() { empty_ = true; }

  // The bounds. REQUIRES: !empty().
  std::string_view min() const {
    GRIDPACK_DCHECK(!empty_);
    return min_;
  }
  std::string_view max() const {
    GRIDPACK_DCHECK(!empty_);
    return max_;
  }

 private:
  bool empty_ = true;
  std::string min_;
  std::string max_;
};

// The least and greatest of fixed-width values in their type's order:
// integers (dates, times, timestamps, and booleans as 0 and 1) signed,
// doubles by value with NaN left out. One instance holds one kind.
class ValueBounds {
 public:
  // True until a value that counts is given (a NaN does not).
  bool empty() const { return empty_; }

  void widen(std::int64_t value) {
    if (empty_) {
      empty_ = false;
      min_int_ = max_int_ = value;
      return;
    }
    if (value < min_int_) min_int_ = value;
    if (value > max_int_) max_int_ = value;
  }
  void widen(double value) {
    if (value != value) return;  // NaN.
    if (empty_) {
      empty_ = false;
      min_double_ = max_double_ = value;
      return;
    }
    if (value < min_double_) min_double_ = value;
    if (value > max_double_) max_double_ = value;
  }
  // Widens to cover `other`, of the same kind.
  void widen(const ValueBounds& other) {
    if (other.empty_) return;
    if (empty_) {
      *this = other;
      return;
    }
    if (other.min_int_ < min_int_) min_int_ = other.min_int_;
    if (other.max_int_ > max_int_) max_int_ = other.max_int_;
    if (other.min_double_ < min_double_) min_double_ = other.min_double_;
    if (other.max_double_ > max_double_) max_double_ = other.max_double_;
  }

  // The bounds. REQUIRES: !empty(), and values of the kind asked for.
  std::int64_t min_int() const { return min_int_; }
  std::int64_t max_int() const { return max_int_; }
  double min_double() const { return min_double_; }
  double max_double() const { return max_double_; }

 private:
  bool empty_ = true;
  std::int64_t min_int_ = 0;
  std::int64_t max_int_ = 0;
  double min_double_ = 0;
  double max_double_ = 0;
};

// A bound of a column of `type` as the statistics and the column index
// store it: the value's PLAIN encoding (little-endian: 8 bytes for int64,
// timestamps, times and doubles, 4 for dates, 1 for booleans). A zero
// minimum of doubles is written -0.0 and a zero maximum +0.0, as readers
// expect since either zero may stand for both.
// REQUIRES: !bounds.empty(), type != ColumnType::text.
std::string encode_min(ColumnType type, const ValueBounds& bounds);
std::string encode_max(ColumnType type, const ValueBounds& bounds);

// Whether bounds `b` lie wholly at or above (`ascending`) or at or below
// the bounds `a`, in the order of ValueBounds. REQUIRES: both non-empty.
bool bounds_not_below(const ValueBounds& a, const ValueBounds& b);
bool bounds_not_above(const ValueBounds& a, const ValueBounds& b);

struct Bound {
  std::string value;
  bool exact = true;  // False when `value` was cut.
};

// `value` as a lower bound of at most `limit` bytes.
Bound truncate_min(std::string_view value, std::size_t limit);

// `value` as an upper bound of at most `limit` bytes. When no code point of
// any prefix can be raised (every one is U+10FFFF), the value is kept whole.
Bound truncate_max(std::string_view value, std::size_t limit);

}  // namespace gridpack::parquet
