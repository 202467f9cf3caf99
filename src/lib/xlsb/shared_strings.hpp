// The shared-string table of a binary workbook: the plain text of every
// entry, in one arena, in table order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "platform/large_buffer.hpp"
#include "xlsb/record_reader.hpp"

namespace gridpack::xlsb {

class SharedStrings {
 public:
  // Reads every entry of a shared-strings part. Formatting runs and phonetic
  // text are dropped; a damaged entry is an error. `part_size`, the part's
  // declared size when known, sizes the text arena once.
  static Result<SharedStrings> read(RecordReader& reader, std::uint64_t part_size = 0);

  std::size_t size() const { return ends_.size(); }

  // Entry `index`. REQUIRES: index < size().
  std::string_view at(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return arena_.view().substr(begin, ends_[index] - begin);
  }

 private:
  LargeBuffer arena_;
  std::vector<std::uint32_t> ends_;  // End offset of each entry in arena_.
};

}  // namespace gridpack::xlsb
