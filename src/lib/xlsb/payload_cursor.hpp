// Reads the little-endian fields of one record's payload in order.
//
// Every read checks that the field lies inside the payload, so a record
// whose fields run past its end (a string longer than the record, say) is
// an error and never a read out of bounds. A caller that checks the room for
// a record's fixed-size fields once may read them with the unchecked reads.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "core/compiler.hpp"
#include "core/dcheck.hpp"
#include "core/error.hpp"

namespace gridpack::xlsb {

class PayloadCursor {
 public:
  explicit PayloadCursor(std::span<const std::uint8_t> payload) : payload_(payload) {}

  // Bytes not yet read.
  std::size_t remaining() const { return payload_.size() - position_; }

  // Each read fails, consuming nothing, when the field runs past the payload.
  Result<std::uint8_t> u8() {
    if (remaining() < 1) return field_past_end();
    return u8_unchecked();
  }
  Result<std::uint16_t> u16() {
    if (remaining() < 2) return field_past_end();
    const std::uint16_t v = load<std::uint16_t>(position_);
    position_ += 2;
    return v;
  }
  Result<std::uint32_t> u32() {
    if (remaining() < 4) return field_past_end();
    return u32_unchecked();
  }
  Result<double> f64() {
    if (remaining() < 8) return field_past_end();
    return f64_unchecked();
  }

  // The same reads for fields whose room the caller has made sure of, once
  // for a whole record of fixed-size fields.
  // REQUIRES: remaining() is at least the field's size.
  std::uint8_t u8_unchecked() {
    GRIDPACK_DCHECK(remaining() >= 1);
    return payload_[position_++];
  }
  std::uint32_t u32_unchecked() {
    GRIDPACK_DCHECK(remaining() >= 4);
    const std::uint32_t v = load<std::uint32_t>(position_);
    position_ += 4;
    return v;
  }
  double f64_unchecked() {
    GRIDPACK_DCHECK(remaining() >= 8);
    const std::uint64_t bits = load<std::uint64_t>(position_);
    position_ += 8;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  // The error of a field that runs past the end of its record.
  GRIDPACK_COLD static unexpected<Error> field_past_end();

  // Skips `count` bytes.
  Status skip(std::size_t count) {
    GRIDPACK_TRY(require(count));
    position_ += count;
    return {};
  }

  // A wide string (32-bit character count, then UTF-16LE code units),
  // appended to `out` as UTF-8.
  Status wide_string(std::string& out);

  // Like wide_string, but a count of 0xFFFFFFFF marks a null string, which
  // appends nothing and returns false.
  Result<bool> nullable_wide_string(std::string& out);

 private:
  Status require(std::size_t count) const {
    if (count > remaining()) return field_past_end();
    return {};
  }
  // Fields are little-endian and need not be aligned.
  template <typename Unsigned>
  Unsigned load(std::size_t at) const {
    Unsigned v;
    std::memcpy(&v, payload_.data() + at, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    return v;
  }
  Status string_units(std::uint32_t count, std::string& out);

  std::span<const std::uint8_t> payload_;
  std::size_t position_ = 0;
};

// Appends `count` UTF-16LE code units to `out` as UTF-8. An
// unpaired surrogate becomes U+FFFD.
void append_utf16le_as_utf8(const std::uint8_t* units, std::size_t count, std::string& out);

}  // namespace gridpack::xlsb
