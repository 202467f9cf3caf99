// RawInflate on ISA-L's igzip.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include "zip/raw_inflate.hpp"

namespace gridpack {

struct RawInflate::State {
  inflate_state isal;  // Large (tens of KiB): the State lives on the heap.
};

RawInflate::RawInflate() : state_(std::make_unique<State>()) {
  isal_inflate_init(&state_->isal);
  state_->isal.crc_flag = ISAL_DEFLATE;  // Raw deflate; the CRC-32 is the caller's.
}

RawInflate::~RawInflate() = default;

void RawInflate::feed(std::span<const char> input) {
  // isal_inflate only reads through next_in; the cast drops const for its
  // C interface.
  state_->isal.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(input.data()));
  state_->isal.avail_in = static_cast<std::uint32_t>(input.size());
}

std::size_t RawInflate::input_left() const { return state_->isal.avail_in; }

bool RawInflate::finished() const { return state_->isal.block_state == ISAL_BLOCK_FINISH; }

std::ptrdiff_t RawInflate::inflate(std::span<char> out) {
  inflate_state& s = state_->isal;
  s.next_out = reinterpret_cast<std::uint8_t*>(out.data());
  s.avail_out = static_cast<std::uint32_t>(out.size());
  const int rc = isal_inflate(&s);
  if (rc < 0) return rc;
  return static_cast<std::ptrdiff_t>(out.size() - s.avail_out);
}

std::uint32_t crc32_update(std::uint32_t crc, std::span<const char> data) {
  return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

}  // namespace gridpack
