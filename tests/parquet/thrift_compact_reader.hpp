// A small Thrift compact protocol decoder for tests: it turns any struct into
// a tree of values keyed by field id, so tests can look at footer, page
// header and page index fields that Parquet readers do not expose.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gridpack::test_support {

struct ThriftValue;
using ThriftStruct = std::map<std::int16_t, ThriftValue>;

struct ThriftValue {
  enum class Kind { kBool, kInt, kBinary, kList, kStruct } kind = Kind::kInt;
  bool boolean = false;
  std::int64_t integer = 0;  // Every integer width, zigzag decoded.
  std::string binary;
  std::vector<ThriftValue> list;
  std::shared_ptr<ThriftStruct> fields;  // For kStruct.

  // The field `id` of a struct value; throws std::out_of_range when absent.
  const ThriftValue& at(std::int16_t id) const { return fields->at(id); }
  bool has(std::int16_t id) const { return fields && fields->count(id) != 0; }
};

// Decodes one struct starting at bytes[0]; sets `consumed` to its length.
// Throws std::runtime_error on malformed input.
ThriftValue decode_struct(std::string_view bytes, std::size_t& consumed);

// The file's footer, decoded. Throws when the file is not framed as Parquet.
ThriftValue read_footer(const std::string& file_bytes);

std::string read_file_bytes(const std::string& path);

}  // namespace gridpack::test_support
