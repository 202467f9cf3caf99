// The texts a batch worker renders for carried values (numbers, mostly)
// while it lays out a column of references to texts: each is kept where it
// was written until the texts are cleared, so that a reference to it stays
// valid however many more are rendered. The storage grows in blocks that
// never move, and clearing keeps them for the next chunk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/carried_value.hpp"
#include "workbook/shared_string_table.hpp"

namespace gridpack {

class RenderedTexts {
 public:
  // The cell text of `value` (as carried_text gives it), valid until
  // clear(): a text that lives elsewhere is returned as it is, one rendered
  // here is kept in the blocks.
  std::string_view text_of(const CarriedValue& value, const SharedStringTable* strings) {
    const std::string_view text = carried_text(value, strings, scratch_);
    if (text.data() != scratch_.data() || text.empty()) return text;
    return keep(text);
  }

  // Forgets every text kept, keeping the storage.
  void clear() {
    block_ = 0;
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 16;

  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };

  // Copies `text` into the current block, or the next one when it does not
  // fit (a block of its own when it is larger than a block).
  std::string_view keep(std::string_view text) {
    if (block_ == blocks_.size() || text.size() > blocks_[block_].size - used_) {
      if (block_ < blocks_.size()) ++block_;
      used_ = 0;
      if (block_ < blocks_.size() && text.size() > blocks_[block_].size) {
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block_), new_block(text.size()));
      } else if (block_ == blocks_.size()) {
        blocks_.push_back(new_block(text.size()));
      }
    }
    char* const to = blocks_[block_].bytes.get() + used_;
    std::memcpy(to, text.data(), text.size());
    used_ += text.size();
    return std::string_view(to, text.size());
  }

  static Block new_block(std::size_t at_least) {
    const std::size_t size = std::max(at_least, kBlockBytes);
    return Block{std::unique_ptr<char[]>(new char[size]), size};
  }

  std::string scratch_;
  std::vector<Block> blocks_;
  std::size_t block_ = 0;  // The block being filled; blocks_.size() before the first.
  std::size_t used_ = 0;   // Its bytes in use.
};

}  // namespace gridpack
