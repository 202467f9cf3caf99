// A byte source over bytes the caller keeps alive that hands out at most
// `step` bytes per read, so that whatever a reader parses straddles its
// refills at chosen places.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "core/byte_source.hpp"

namespace gridpack::test_support {

class TrickleSource final : public ByteSource {
 public:
  TrickleSource(std::string_view bytes, std::size_t step) : bytes_(bytes), step_(step) {}
  Result<std::size_t> read(std::span<char> buffer) override {
    const std::size_t n = std::min({buffer.size(), bytes_.size() - position_, step_});
    std::copy_n(bytes_.data() + position_, n, buffer.data());
    position_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t step_;
  std::size_t position_ = 0;
};

}  // namespace gridpack::test_support
