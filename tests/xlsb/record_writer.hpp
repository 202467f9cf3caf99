// Builds binary workbook record streams for tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace gridpack::test_support {

// The fields of one record payload, little-endian, in order.
class Payload {
 public:
  Payload& u8(std::uint8_t v) {
    bytes_.push_back(static_cast<char>(v));
    return *this;
  }
  Payload& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Payload& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Payload& f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
  }
  // A wide string: character count, then UTF-16LE units.
  Payload& wide(std::u16string_view text) {
    u32(static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text) u16(c);
    return *this;
  }
  // The column and style fields that start every cell record.
  Payload& cell(std::uint32_t col, std::uint32_t style = 0) { return u32(col).u32(style); }
  Payload& raw(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A sequence of records, each framed with its variable-length type and size.
class RecordWriter {
 public:
  RecordWriter& record(std::uint32_t type, const Payload& payload = Payload()) {
    return record_with_size(type, static_cast<std::uint32_t>(payload.bytes().size()), payload.bytes());
  }
  // A record whose size field says `size` whatever the payload holds.
  RecordWriter& record_with_size(std::uint32_t type, std::uint32_t size, std::string_view payload) {
    do {
      const std::uint8_t low = type & 0x7F;
      type >>= 7;
      bytes_.push_back(static_cast<char>(low | (type != 0 ? 0x80 : 0)));
    } while (type != 0);
    do {
      const std::uint8_t low = size & 0x7F;
      size >>= 7;
      bytes_.push_back(static_cast<char>(low | (size != 0 ? 0x80 : 0)));
    } while (size != 0);
    bytes_.append(payload);
    return *this;
  }
  RecordWriter& raw(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace gridpack::test_support
