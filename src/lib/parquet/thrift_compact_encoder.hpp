// Appends values in the Thrift compact protocol, the encoding of every
// Parquet footer, page header and page index structure.
//
// The encoder writes straight into a caller-owned string. Structs nest: each
// begin_struct() starts a new field-id context so that field headers can use
// the one-byte delta form, and end_struct() writes the stop byte. The caller
// is responsible for giving field ids in ascending order within a struct,
// which is what makes the delta form apply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gridpack::parquet {

// The element and field type codes of the compact protocol.
enum class CompactType : std::uint8_t {
  kBoolTrue = 1,
  kBoolFalse = 2,
  kByte = 3,
  kI16 = 4,
  kI32 = 5,
  kI64 = 6,
  kDouble = 7,
  kBinary = 8,
  kList = 9,
  kSet = 10,
  kMap = 11,
  kStruct = 12,
};

class ThriftCompactEncoder {
 public:
  // Appends to `out`, which must outlive the encoder.
  explicit ThriftCompactEncoder(std::string& out) : out_(out) {}

  ThriftCompactEncoder(const ThriftCompactEncoder&) = delete;
  ThriftCompactEncoder& operator=(const ThriftCompactEncoder&) = delete;

  // Opens a struct: the top-level one, or a list element of struct type.
  void begin_struct();
  // Writes the stop byte and returns to the enclosing struct's field ids.
  void end_struct();
  // Opens a struct whose fields up to `last_field_id` are written elsewhere
  // (bytes produced by another encoder and kept apart), so that the next
  // field's header counts from that id as it would in one pass. Whether the
  // stop byte is written here (end_struct()) or elsewhere is the caller's.
  void resume_struct(std::int16_t last_field_id);

  // Field writers: the field header, then the value.
  void field_bool(std::int16_t id, bool value);
  void field_i8(std::int16_t id, std::int8_t value);
  void field_i16(std::int16_t id, std::int16_t value);
  void field_i32(std::int16_t id, std::int32_t value);
  void field_i64(std::int16_t id, std::int64_t value);
  void field_binary(std::int16_t id, std::string_view value);
  // The header of a struct field followed by begin_struct(); close with end_struct().
  void field_struct_begin(std::int16_t id);
  // The header of a list field and of its `size` elements of `element`
  // type; the elements follow through the element writers below.
  void field_list_begin(std::int16_t id, CompactType element, std::size_t size);

  // Element writers, for list elements.
  void element_bool(bool value);
  void element_i32(std::int32_t value) { write_varint(zigzag32(value)); }
  void element_i64(std::int64_t value) { write_varint(zigzag64(value)); }
  void element_binary(std::string_view value);

  // Unsigned LEB128, as the protocol writes lengths and zigzagged integers.
  void write_varint(std::uint64_t value);

  static std::uint64_t zigzag32(std::int32_t value) {
    return static_cast<std::uint32_t>((static_cast<std::uint32_t>(value) << 1) ^
                                      static_cast<std::uint32_t>(value >> 31));
  }
  static std::uint64_t zigzag64(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
  }

 private:
  void write_field_header(std::int16_t id, CompactType type);
  void write_list_header(CompactType element, std::size_t size);

  static constexpr std::size_t kMaxDepth = 16;  // Parquet metadata nests 5 deep at most.

  std::string& out_;
  std::array<std::int16_t, kMaxDepth> last_field_id_{};  // Per open struct.
  std::size_t depth_ = 0;
};

}  // namespace gridpack::parquet
