// ZSTD compression of page bodies with one reused compression context.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"

struct ZSTD_CCtx_s;

namespace gridpack::parquet {

class PageCompressor {
 public:
  // A compressor at the given ZSTD level.
  static Result<PageCompressor> create(int level);

  PageCompressor(PageCompressor&& other) noexcept;
  PageCompressor& operator=(PageCompressor&& other) noexcept;
  PageCompressor(const PageCompressor&) = delete;
  PageCompressor& operator=(const PageCompressor&) = delete;
  ~PageCompressor();

  // Replaces `out` with one ZSTD frame holding `input`.
  Status compress(std::string_view input, std::string& out);

 private:
  PageCompressor(ZSTD_CCtx_s* context, int level) : context_(context), level_(level) {}

  ZSTD_CCtx_s* context_ = nullptr;
  int level_ = 1;
};

}  // namespace gridpack::parquet
