/*
 * Owns one ZSTD compression context and reuses it for call after call; create is the way to obtain
 * a new one, so a failed allocation comes back as an error, and a move hands the context over.
 */
#include "parquet/page_compressor.hpp"

#include <zstd.h>

#include <utility>

namespace gridpack::parquet {

Result<PageCompressor> PageCompressor::create(int level) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  if (context == nullptr) return fail("Cannot create a ZSTD compression context");
  return PageCompressor(context, level);
}

PageCompressor::PageCompressor(PageCompressor&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)), level_(other.level_) {}

PageCompressor& PageCompressor::operator=(PageCompressor&& other) noexcept {
  if (this != &other) {
    // The context held so far is released before the other's is taken, or it would leak; a
    // moved-from target holds null, which ZSTD_freeCCtx accepts.
    ZSTD_freeCCtx(context_);
    context_ = std::exchange(other.context_, nullptr);
    level_ = other.level_;
  }
  return *this;
}

PageCompressor::~PageCompressor() { ZSTD_freeCCtx(context_); }

Status PageCompressor::compress(std::string_view input, std::string& out) {
  const std::size_t bound = ZSTD_compressBound(input.size());
  std::size_t result = 0;
  // Compresses straight into the string's storage, without zero-filling it first.
  out.resize_and_overwrite(bound, [&](char* data, std::size_t capacity) {
    result = ZSTD_compressCCtx(context_, data, capacity, input.data(), input.size(), level_);
    // ZSTD returns errors as very large size_t values, so the code stays in result and the string
    // gets length 0.
    return ZSTD_isError(result) ? 0 : result;
  });
  if (ZSTD_isError(result)) {
    return fail(std::string("ZSTD compression failed: ") + ZSTD_getErrorName(result));
  }
  return {};
}

}  // namespace gridpack::parquet
