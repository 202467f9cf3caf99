#include "parquet/packed_bytes.hpp"

#include <zstd.h>

#include <utility>

#include "core/dcheck.hpp"

namespace gridpack::parquet {
namespace {

// The fastest level: these bytes are compressed once and read once, and
// their metadata repeats enough to shrink several times over even so.
constexpr int kPackLevel = 1;

}  // namespace

PackedBytes::PackedBytes(std::size_t block_bytes) : block_bytes_(block_bytes) {
  GRIDPACK_DCHECK(block_bytes > 0);
}

Status PackedBytes::seal_if_full() {
  if (open_.size() < block_bytes_) return {};
  if (!compressor_) {
    GRIDPACK_ASSIGN_OR_RETURN(PageCompressor compressor, PageCompressor::create(kPackLevel));
    compressor_.emplace(std::move(compressor));
  }
  PackedBlock& block = packed_.emplace_back();
  GRIDPACK_TRY(compressor_->compress(open_, block.compressed));
  block.compressed.shrink_to_fit();  // The bound it was compressed into is far larger.
  block.size = open_.size();
  packed_size_ += open_.size();
  open_.clear();
  return {};
}

Status PackedBytes::unpack(const PackedBlock& block, std::string& out) {
  std::size_t result = 0;
  out.resize_and_overwrite(block.size, [&](char* data, std::size_t capacity) {
    result = ZSTD_decompress(data, capacity, block.compressed.data(), block.compressed.size());
    return ZSTD_isError(result) ? 0 : result;
  });
  if (ZSTD_isError(result)) {
    return fail(std::string("ZSTD decompression of held metadata failed: ") +
                ZSTD_getErrorName(result));
  }
  if (result != block.size) return fail("Held metadata block decompressed to another size");
  return {};
}

}  // namespace gridpack::parquet
