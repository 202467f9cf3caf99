#include "parquet/thrift_compact_encoder.hpp"

namespace gridpack::parquet {

void ThriftCompactEncoder::begin_struct() {
  // Deeper nesting than the metadata ever uses is a programming error; the
  // innermost context is reused rather than overrunning the array.
  if (depth_ + 1 < kMaxDepth) ++depth_;
  last_field_id_[depth_] = 0;
}

void ThriftCompactEncoder::resume_struct(std::int16_t last_field_id) {
  begin_struct();
  last_field_id_[depth_] = last_field_id;
}

void ThriftCompactEncoder::end_struct() {
  out_.push_back('\0');
  if (depth_ > 0) --depth_;
}

void ThriftCompactEncoder::write_varint(std::uint64_t value) {
  while (value >= 0x80) {
    out_.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out_.push_back(static_cast<char>(value));
}

void ThriftCompactEncoder::write_field_header(std::int16_t id, CompactType type) {
  const int delta = id - last_field_id_[depth_];
  if (delta > 0 && delta <= 15) {
    out_.push_back(static_cast<char>((delta << 4) | static_cast<int>(type)));
  } else {
    out_.push_back(static_cast<char>(type));
    write_varint(zigzag32(id));
  }
  last_field_id_[depth_] = id;
}

void ThriftCompactEncoder::write_list_header(CompactType element, std::size_t size) {
  const int type = static_cast<int>(element);
  if (size < 15) {
    out_.push_back(static_cast<char>((size << 4) | static_cast<std::size_t>(type)));
  } else {
    out_.push_back(static_cast<char>(0xf0 | type));
    write_varint(size);
  }
}

void ThriftCompactEncoder::field_bool(std::int16_t id, bool value) {
  // A boolean field carries its value in the type nibble and has no payload.
  write_field_header(id, value ? CompactType::kBoolTrue : CompactType::kBoolFalse);
}

void ThriftCompactEncoder::field_i8(std::int16_t id, std::int8_t value) {
  // A byte is written as it is, not as a varint.
  write_field_header(id, CompactType::kByte);
  out_.push_back(static_cast<char>(value));
}

void ThriftCompactEncoder::field_i16(std::int16_t id, std::int16_t value) {
  write_field_header(id, CompactType::kI16);
  write_varint(zigzag32(value));
}

void ThriftCompactEncoder::field_i32(std::int16_t id, std::int32_t value) {
  write_field_header(id, CompactType::kI32);
  write_varint(zigzag32(value));
}

void ThriftCompactEncoder::field_i64(std::int16_t id, std::int64_t value) {
  write_field_header(id, CompactType::kI64);
  write_varint(zigzag64(value));
}

void ThriftCompactEncoder::field_binary(std::int16_t id, std::string_view value) {
  write_field_header(id, CompactType::kBinary);
  element_binary(value);
}

void ThriftCompactEncoder::field_struct_begin(std::int16_t id) {
  write_field_header(id, CompactType::kStruct);
  begin_struct();
}

void ThriftCompactEncoder::field_list_begin(std::int16_t id, CompactType element,
                                            std::size_t size) {
  write_field_header(id, CompactType::kList);
  write_list_header(element, size);
}

void ThriftCompactEncoder::element_bool(bool value) {
  // Inside a list a boolean is one byte, using the same codes as the field types.
  out_.push_back(static_cast<char>(value ? CompactType::kBoolTrue : CompactType::kBoolFalse));
}

void ThriftCompactEncoder::element_binary(std::string_view value) {
  write_varint(value.size());
  out_.append(value);
}

}  // namespace gridpack::parquet
