// Names for the rows of parameterised tests, so that a failing row is
// reported by what it is: RowName<Row> makes a gtest parameter name from the
// row's `name` text, keeping letters and digits and turning every other run
// of characters into one underscore ("two-byte character across the cut"
// becomes "two_byte_character_across_the_cut").
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace gridpack::test_support {

inline std::string row_name(std::string_view text) {
  std::string out;
  bool gap = false;
  for (const char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += '_';
    gap = false;
    out += c;
  }
  return out.empty() ? std::string("unnamed") : out;
}

template <typename Row>
struct RowName {
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return row_name(info.param.name);
  }
};

}  // namespace gridpack::test_support
