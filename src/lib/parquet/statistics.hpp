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
