// Cutting minimum and maximum values to a length limit so that they remain
// valid bounds and valid UTF-8.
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

namespace gridpack::parquet {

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
