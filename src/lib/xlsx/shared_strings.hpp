// The shared-string table of a workbook, kept as one text arena and the
// offsets of its entries, so that a table of millions of strings costs no
// allocation per entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_source.hpp"
#include "core/error.hpp"
#include "platform/large_buffer.hpp"

namespace gridpack {

class SharedStrings {
 public:
  // Reads a sharedStrings part: each entry is the text of its runs in order,
  // phonetic runs left out, _xHHHH_ escapes decoded.
  static Result<SharedStrings> read(std::unique_ptr<ByteSource> part);

  std::size_t size() const { return ends_.size(); }

  // Entry `index`. REQUIRES: index < size().
  std::string_view operator[](std::size_t index) const {
    const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    return text_.view().substr(begin, ends_[index] - begin);
  }

 private:
  LargeBuffer text_;                 // Every entry, end to end.
  std::vector<std::uint64_t> ends_;  // End offset of each entry in text_.
};

}  // namespace gridpack
