// Bytes written once, held long and read back once in order, kept
// ZSTD-compressed in blocks: what a file holds back until its last row group
// is written (its page index, its row groups' footer entries) grows with
// every row group, and at one row per row group it would otherwise outgrow
// the rows themselves.
//
// Bytes go to an open block; the owner seals it (seal_if_full) where a block
// may end, and a sealed block of at least the block size is compressed. So a
// file whose held bytes stay under one block never compresses anything, and
// an owner that reads its blocks back whole can keep its records within one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "parquet/page_compressor.hpp"

namespace gridpack::parquet {

class PackedBytes {
 public:
  static constexpr std::size_t kDefaultBlockBytes = std::size_t{1} << 20;

  // REQUIRES: block_bytes > 0.
  explicit PackedBytes(std::size_t block_bytes = kDefaultBlockBytes);

  PackedBytes(PackedBytes&&) noexcept = default;
  PackedBytes& operator=(PackedBytes&&) noexcept = default;

  // The open block, for appending bytes in place.
  std::string& open_block() { return open_; }
  void append(std::string_view bytes) { open_.append(bytes); }

  // Compresses the open block and opens a new one once it holds the block
  // size or more; otherwise keeps it open.
  Status seal_if_full();

  // Every byte appended so far.
  std::uint64_t size() const { return packed_size_ + open_.size(); }

  // Hands each block to `visit(std::string_view)`, which returns a Status,
  // uncompressed and in order, the open block last; stops at the first
  // error. A block's bytes are valid only during its call.
  template <typename Visit>
  Status for_each_block(Visit&& visit) const {
    std::string scratch;
    for (const PackedBlock& block : packed_) {
      GRIDPACK_TRY(unpack(block, scratch));
      GRIDPACK_TRY(visit(std::string_view(scratch)));
    }
    if (!open_.empty()) GRIDPACK_TRY(visit(std::string_view(open_)));
    return {};
  }

 private:
  struct PackedBlock {
    std::string compressed;
    std::size_t size = 0;  // Uncompressed.
  };

  static Status unpack(const PackedBlock& block, std::string& out);

  std::size_t block_bytes_;
  std::string open_;
  std::vector<PackedBlock> packed_;
  std::uint64_t packed_size_ = 0;           // Uncompressed bytes in packed_.
  std::optional<PageCompressor> compressor_;  // Made at the first block sealed.
};

}  // namespace gridpack::parquet
