/*
 * Decodes Thrift compact structs into value trees, and finds and decodes the footer of a Parquet
 * file held in memory. One cursor moves forward through the bytes: structure reads field headers
 * and hands the payloads to value, which calls structure again for nested structs. Input that ends
 * early or has an unsupported type throws std::runtime_error. read_footer checks the framing
 * first, then decodes exactly the range the stored length gives.
 */
#include "parquet/thrift_compact_reader.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace gridpack::test_support {
namespace {

class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : bytes_(bytes) {}
  std::size_t position() const { return pos_; }

  std::uint8_t byte() {
    if (pos_ >= bytes_.size()) throw std::runtime_error("thrift: truncated input");
    return static_cast<std::uint8_t>(bytes_[pos_++]);
  }
  std::uint64_t varint() {
    std::uint64_t v = 0;
    // Ten bytes at most, at shifts 0 to 63; a continuation bit on the tenth ends in the throw
    // below.
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = byte();
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return v;
    }
    throw std::runtime_error("thrift: varint too long");
  }
  std::int64_t zigzag() {
    const std::uint64_t v = varint();
    // The lowest bit is the sign: 3 gives 1 ^ -1 = -2, and 4 gives 2 ^ 0 = 2.
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }

  ThriftValue value(int type) {
    ThriftValue v;
    switch (type) {
      case 1:
      case 2:  // Booleans inside lists: one byte, 1 = true.
        v.kind = ThriftValue::Kind::kBool;
        v.boolean = byte() == 1;
        return v;
      case 3:
        v.integer = static_cast<std::int8_t>(byte());
        return v;
      case 4:
      case 5:
      case 6:
        v.integer = zigzag();
        return v;
      case 8: {
        v.kind = ThriftValue::Kind::kBinary;
        const std::uint64_t n = varint();
        // Compared with what is left, because pos_ + n could wrap around for a huge n.
        if (n > bytes_.size() - pos_) throw std::runtime_error("thrift: binary overruns input");
        v.binary = std::string(bytes_.substr(pos_, n));
        pos_ += n;
        return v;
      }
      case 9: {
        v.kind = ThriftValue::Kind::kList;
        const std::uint8_t header = byte();
        std::uint64_t size = header >> 4;
        if (size == 15) size = varint();
        // Each element takes at least one byte, so an overstated size runs into the truncation
        // error instead of looping on.
        for (std::uint64_t i = 0; i < size; ++i) v.list.push_back(value(header & 0x0f));
        return v;
      }
      case 12:
        return structure();
      default:
        throw std::runtime_error("thrift: unsupported type " + std::to_string(type));
    }
  }

  ThriftValue structure() {
    ThriftValue v;
    v.kind = ThriftValue::Kind::kStruct;
    v.fields = std::make_shared<ThriftStruct>();
    std::int16_t last = 0;
    for (;;) {
      const std::uint8_t header = byte();
      if (header == 0) return v;
      const int type = header & 0x0f;
      const int delta = header >> 4;
      // A zero delta means the id follows as a zigzag varint, read before the value. With last at
      // 16, header 0x05 and byte 0x40 give id 32.
      const auto id = static_cast<std::int16_t>(delta != 0 ? last + delta : zigzag());
      last = id;
      // A boolean field has its value in the header's type, with no payload byte, unlike a boolean
      // in a list.
      if (type == 1 || type == 2) {
        ThriftValue b;
        b.kind = ThriftValue::Kind::kBool;
        b.boolean = type == 1;
        (*v.fields)[id] = b;
      } else {
        (*v.fields)[id] = value(type);
      }
    }
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

ThriftValue decode_struct(std::string_view bytes, std::size_t& consumed) {
  Decoder d(bytes);
  ThriftValue v = d.structure();
  consumed = d.position();
  return v;
}

ThriftValue read_footer(const std::string& file) {
  // Twelve bytes are the least a file can have: the magic at both ends and the four-byte footer
  // length.
  if (file.size() < 12 || file.compare(0, 4, "PAR1") != 0 ||
      file.compare(file.size() - 4, 4, "PAR1") != 0) {
    throw std::runtime_error("not a Parquet file");
  }
  std::uint32_t length = 0;
  for (int b = 0; b < 4; ++b) {
    // The length is little-endian and stands just before the closing magic.
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[file.size() - 8 + b]))
              << (8 * b);
  }
  if (length > file.size() - 12) throw std::runtime_error("footer length out of range");
  std::size_t consumed = 0;
  ThriftValue footer =
      decode_struct(std::string_view(file).substr(file.size() - 8 - length, length), consumed);
  // Bytes left over after the struct's stop byte mean that the length and the content disagree.
  if (consumed != length) throw std::runtime_error("footer length does not match its content");
  return footer;
}

std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace gridpack::test_support
