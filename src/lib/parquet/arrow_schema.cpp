#include "parquet/arrow_schema.hpp"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace gridpack::parquet {
namespace {

// Codes of the Arrow flatbuffer schema.
constexpr std::int16_t kMetadataVersionV5 = 4;
constexpr std::uint8_t kMessageHeaderSchema = 1;
// The Type union's codes.
constexpr std::uint8_t kTypeInt = 2;
constexpr std::uint8_t kTypeFloatingPoint = 3;
constexpr std::uint8_t kTypeUtf8 = 5;
constexpr std::uint8_t kTypeBool = 6;
constexpr std::uint8_t kTypeDate = 8;
constexpr std::uint8_t kTypeTime = 9;
constexpr std::uint8_t kTypeTimestamp = 10;
constexpr std::uint16_t kPrecisionDouble = 2;
constexpr std::uint16_t kDateUnitDay = 0;
constexpr std::uint16_t kTimeUnitMicrosecond = 2;

// Writes a flatbuffer front to back. Flatbuffer offsets to tables, vectors
// and strings are unsigned and point forward, so every object is written
// after the object that refers to it, and each vtable just before its table
// (a table's leading signed offset reaches back to its vtable). Every
// position is aligned relative to the start of the buffer.
class FlatbufferWriter {
 public:
  std::size_t position() const { return buf_.size(); }
  std::string take() { return std::move(buf_); }

  void align(std::size_t alignment) {
    while (buf_.size() % alignment != 0) buf_.push_back('\0');
  }
  void put_u8(std::uint8_t v) { buf_.push_back(static_cast<char>(v)); }
  void put_u16(std::uint16_t v) {
    put_u8(static_cast<std::uint8_t>(v & 0xff));
    put_u8(static_cast<std::uint8_t>(v >> 8));
  }
  void put_u32(std::uint32_t v) {
    for (int b = 0; b < 4; ++b) put_u8(static_cast<std::uint8_t>((v >> (8 * b)) & 0xff));
  }

  // A 4-byte offset slot, filled in by point once its target exists.
  std::size_t offset_slot() {
    const std::size_t at = position();
    put_u32(0);
    return at;
  }
  // Makes the offset slot at `slot` refer to the object at `target`.
  void point(std::size_t slot, std::size_t target) {
    const auto delta = static_cast<std::uint32_t>(target - slot);
    for (int b = 0; b < 4; ++b) buf_[slot + b] = static_cast<char>((delta >> (8 * b)) & 0xff);
  }

  // Writes a vtable for a table of `table_size` bytes whose fields, in field
  // id order, sit at the given offsets from the table start (0 = absent),
  // then starts that table. Returns the table's position.
  std::size_t begin_table(std::uint16_t table_size, std::initializer_list<std::uint16_t> fields) {
    align(2);
    const std::size_t vtable = position();
    put_u16(static_cast<std::uint16_t>(4 + 2 * fields.size()));
    put_u16(table_size);
    for (std::uint16_t f : fields) put_u16(f);
    align(4);
    const std::size_t table = position();
    put_u32(static_cast<std::uint32_t>(table - vtable));
    return table;
  }

  void put_string(std::string_view s) {
    put_u32(static_cast<std::uint32_t>(s.size()));
    buf_.append(s);
    put_u8(0);  // Flatbuffer strings are zero-terminated.
  }

 private:
  std::string buf_;
};

std::uint8_t type_code(ColumnType type) {
  switch (type) {
    case ColumnType::text: return kTypeUtf8;
    case ColumnType::int64: return kTypeInt;
    case ColumnType::float64: return kTypeFloatingPoint;
    case ColumnType::boolean: return kTypeBool;
    case ColumnType::date32: return kTypeDate;
    case ColumnType::timestamp_us: return kTypeTimestamp;
    case ColumnType::time64_us: return kTypeTime;
  }
  return kTypeUtf8;
}

// Writes the type table of a field of `type` and returns its position.
// Every field is written, those at their default too.
std::size_t write_type_table(FlatbufferWriter& fb, ColumnType type) {
  std::size_t table = 0;
  switch (type) {
    case ColumnType::text:
    case ColumnType::boolean:
      return fb.begin_table(4, {});  // Utf8 and Bool have no fields.
    case ColumnType::int64:
      // Int { bitWidth: int @4, is_signed: bool @8 }.
      table = fb.begin_table(12, {4, 8});
      fb.put_u32(64);
      fb.put_u8(1);
      fb.put_u8(0);
      fb.put_u16(0);
      return table;
    case ColumnType::float64:
      // FloatingPoint { precision: short @4 }.
      table = fb.begin_table(8, {4});
      fb.put_u16(kPrecisionDouble);
      fb.put_u16(0);
      return table;
    case ColumnType::date32:
      // Date { unit: short @4 }: DAY, not the default MILLISECOND.
      table = fb.begin_table(8, {4});
      fb.put_u16(kDateUnitDay);
      fb.put_u16(0);
      return table;
    case ColumnType::timestamp_us:
      // Timestamp { unit: short @4, timezone absent: a local timestamp }.
      table = fb.begin_table(8, {4});
      fb.put_u16(kTimeUnitMicrosecond);
      fb.put_u16(0);
      return table;
    case ColumnType::time64_us:
      // Time { unit: short @4, bitWidth: int @8 }.
      table = fb.begin_table(12, {4, 8});
      fb.put_u16(kTimeUnitMicrosecond);
      fb.put_u16(0);
      fb.put_u32(64);
      return table;
  }
  return fb.begin_table(4, {});
}

}  // namespace

std::string arrow_schema_message(const Schema& schema) {
  FlatbufferWriter fb;
  const std::size_t root = fb.offset_slot();

  // Message { version: short @8, header_type: ubyte @10, header @4 };
  // bodyLength is left at its default of 0.
  fb.point(root, fb.begin_table(12, {8, 10, 4}));
  const std::size_t header = fb.offset_slot();
  fb.put_u16(static_cast<std::uint16_t>(kMetadataVersionV5));
  fb.put_u8(kMessageHeaderSchema);
  fb.put_u8(0);

  // Schema { endianness: left at its default, Little; fields @4 }.
  fb.point(header, fb.begin_table(8, {0, 4}));
  const std::size_t fields = fb.offset_slot();

  fb.align(4);
  fb.point(fields, fb.position());
  fb.put_u32(static_cast<std::uint32_t>(schema.num_fields()));
  std::vector<std::size_t> field_slots;
  field_slots.reserve(schema.num_fields());
  for (std::size_t i = 0; i < schema.num_fields(); ++i) field_slots.push_back(fb.offset_slot());

  for (std::size_t i = 0; i < schema.num_fields(); ++i) {
    // Field { name @4, nullable @16, type_type @17, type @8, dictionary
    // absent, children @12 }. Custom metadata is absent; the children vector
    // is written empty because some readers require it to be present.
    fb.point(field_slots[i], fb.begin_table(20, {4, 16, 17, 8, 0, 12}));
    const std::size_t name = fb.offset_slot();
    const std::size_t type = fb.offset_slot();
    const std::size_t children = fb.offset_slot();
    fb.put_u8(1);  // nullable
    fb.put_u8(type_code(schema.field(i).type));
    fb.put_u8(0);
    fb.put_u8(0);

    fb.align(4);
    fb.point(name, fb.position());
    fb.put_string(schema.field(i).name);

    fb.point(type, write_type_table(fb, schema.field(i).type));

    fb.align(4);
    fb.point(children, fb.position());
    fb.put_u32(0);
  }

  std::string flatbuffer = fb.take();
  std::string message;
  message.reserve(8 + flatbuffer.size());
  const auto length = static_cast<std::uint32_t>(flatbuffer.size());
  message.append(4, static_cast<char>(0xff));  // Continuation marker.
  for (int b = 0; b < 4; ++b) message.push_back(static_cast<char>((length >> (8 * b)) & 0xff));
  message += flatbuffer;
  return message;
}

std::string arrow_schema_metadata_value(const Schema& schema) {
  return base64_encode(arrow_schema_message(schema));
}

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                            (static_cast<std::uint8_t>(bytes[i + 1]) << 8) |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

}  // namespace gridpack::parquet
