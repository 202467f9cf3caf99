/*
 * Decodes a Parquet file held in memory into a table of optional strings and prints such a table
 * as JSON. read_table takes column names and types from the footer's schema, then calls
 * read_column_chunk for each row group and column; that walks the chunk's pages, inflates them
 * with page_body, reads levels and dictionary indices with decode_rle_hybrid and turns values into
 * text. Failed checks throw std::runtime_error through fail, so a mismatch ends the read instead
 * of giving a partial table. Columns must be flat and OPTIONAL, which lets one level bit per cell
 * tell null from present.
 */
#include "parquet/table_reader.hpp"

#include <zstd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "parquet/thrift_compact_reader.hpp"

namespace gridpack::test_support {
namespace {

// Field ids and codes of the Parquet format's Thrift structures, as far as
// this reader looks at them.
namespace fid {
constexpr std::int16_t kSchema = 2, kNumRows = 3, kRowGroups = 4, kKeyValue = 5;
constexpr std::int16_t kElementType = 1, kElementRepetition = 3, kElementName = 4, kElementChildren = 5;
constexpr std::int16_t kGroupColumns = 1, kGroupRows = 3;
constexpr std::int16_t kChunkMeta = 3;
constexpr std::int16_t kMetaType = 1, kMetaPath = 3, kMetaCodec = 4, kMetaNumValues = 5,
                       kMetaCompressedSize = 7, kMetaDataPageOffset = 9, kMetaDictionaryOffset = 11;
constexpr std::int16_t kPageType = 1, kPageUncompressedSize = 2, kPageCompressedSize = 3,
                       kPageDataHeader = 5, kPageDictionaryHeader = 7;
constexpr std::int16_t kDataNumValues = 1, kDataEncoding = 2, kDataDefinitionEncoding = 3;
constexpr std::int16_t kDictionaryNumValues = 1, kDictionaryEncoding = 2;
constexpr std::int16_t kKey = 1, kValue = 2;
}  // namespace fid

constexpr std::int64_t kBoolean = 0, kInt32 = 1, kInt64 = 2, kDouble = 5, kByteArray = 6, kOptional = 1;
constexpr std::int16_t kElementConverted = 6, kElementLogical = 10;
// These ids name the members of a Thrift union: the type is told by which field is present, not by
// a value.
constexpr std::int16_t kLogicalString = 1, kLogicalDate = 6, kLogicalTime = 7, kLogicalTimestamp = 8,
                       kLogicalInteger = 10;
constexpr std::int64_t kUncompressed = 0, kZstd = 6;
constexpr std::int64_t kDataPage = 0, kDictionaryPage = 2;
constexpr std::int64_t kPlain = 0, kPlainDictionary = 2, kRle = 3, kRleDictionary = 8;

// The noreturn mark lets a function such as annotated_type end in a fail call without a return
// after it.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

const ThriftValue& field(const ThriftValue& s, std::int16_t id, const char* what) {
  if (!s.has(id)) fail(std::string("missing field: ") + what);
  return s.at(id);
}

std::int64_t integer(const ThriftValue& s, std::int16_t id, const char* what) {
  return field(s, id, what).integer;
}

// Reads four bytes, lowest first: 03 01 00 00 gives 259. The caller has to make sure they are
// there. Without the cast to unsigned char, a byte from 0x80 up could be sign-extended over the
// higher bits.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int b = 0; b < 4; ++b) {
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + b])) << (8 * b);
  }
  return v;
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF), as readers require of UTF-8 columns.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    std::uint32_t cp = 0;
    // Leads 0xc0 and 0xc1 fit no branch, since they could only begin overlong two-byte forms;
    // stray continuation bytes and leads above 0xf4 fit none either.
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      extra = 1, cp = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      extra = 2, cp = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      extra = 3, cp = lead & 0x07;
    } else {
      return false;
    }
    // A character needs its lead plus the extra bytes: E2 82 at the end leaves 2 bytes against an
    // extra of 2 and is refused.
    if (text.size() - i <= static_cast<std::size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3f);
    }
    // The lead alone does not rule these out: E0 80 80 decodes to 0, an overlong form, and ED A0
    // 80 to 0xD800, a surrogate.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

// `count` PLAIN byte arrays filling `body` exactly.
std::vector<std::string> plain_byte_arrays(std::string_view body, std::size_t count, const std::string& where) {
  std::vector<std::string> values;
  values.reserve(count);
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Both length checks keep at within the body, so the subtraction cannot wrap below zero.
    if (body.size() - at < 4) fail(where + ": PLAIN value " + std::to_string(i) + " is cut off");
    const std::uint32_t length = le32(body, at);
    at += 4;
    if (body.size() - at < length) fail(where + ": PLAIN value " + std::to_string(i) + " overruns its page");
    values.emplace_back(body.substr(at, length));
    at += length;
  }
  if (at != body.size()) fail(where + ": " + std::to_string(body.size() - at) + " bytes after the last value");
  return values;
}

std::uint64_t le_bytes(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int b = 0; b < width; ++b) {
    v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + b])) << (8 * b);
  }
  return v;
}

std::string two_digits(std::int64_t v) {
  std::string out = std::to_string(v);
  return out.size() < 2 ? "0" + out : out;
}

// "HH:MM:SS.ffffff" of `micros` since midnight, 0 <= micros < 86400e6.
std::string format_time_of_day(std::int64_t micros) {
  // 3661000005 gives 3661 seconds and the fraction 5, padded to 000005: 01:01:01.000005. The
  // stated range matters, since a negative remainder would put a minus sign among the digits.
  const std::int64_t seconds = micros / 1000000;
  std::string fraction = std::to_string(micros % 1000000);
  fraction.insert(0, 6 - fraction.size(), '0');
  return two_digits(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" + two_digits(seconds % 60) +
         "." + fraction;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // Division in C++ rounds toward zero, so a quotient with a remainder and operands of unlike sign
  // is one too high: -1 over 86400000000 gives 0 and becomes -1.
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The column type of a schema element, from its physical and logical types;
// anything this reader does not know is an error.
std::string annotated_type(const ThriftValue& element, const std::string& name);

// The same, holding the converted type to the one the format pairs with it.
std::string element_type(const ThriftValue& element, const std::string& name) {
  const std::string type = annotated_type(element, name);
  // -1 marks an absent converted type, so double and boolean columns must have none, and an int64
  // column without 18 is refused.
  const std::int64_t converted = element.has(kElementConverted) ? element.at(kElementConverted).integer : -1;
  const std::int64_t expected = type == "text"        ? 0
                                : type == "int64"     ? 18
                                : type == "date"      ? 6
                                : type == "timestamp" ? 10
                                : type == "time"      ? 8
                                                      : -1;
  if (converted != expected) fail("column " + name + ": converted type " + std::to_string(converted));
  return type;
}

std::string annotated_type(const ThriftValue& element, const std::string& name) {
  const std::int64_t physical = integer(element, fid::kElementType, "column type");
  // A null pointer means that the element has no annotation, as double and boolean require;
  // logical_is tests for it before following the pointer.
  const ThriftValue* logical = element.has(kElementLogical) ? &element.at(kElementLogical) : nullptr;
  const auto logical_is = [&](std::int16_t id) { return logical != nullptr && logical->has(id); };
  const auto local_micros = [&](std::int16_t id) {
    const ThriftValue& t = logical->at(id);
    // Field 1 has to be present and false, and the unit in field 2 is a union in which member 2 is
    // MICROS.
    if (!t.has(1) || t.at(1).boolean) fail("column " + name + ": adjusted to UTC");
    if (!t.has(2) || !t.at(2).has(2)) fail("column " + name + ": a unit other than MICROS");
  };
  if (physical == kByteArray && logical_is(kLogicalString)) return "text";
  if (physical == kDouble && logical == nullptr) return "double";
  if (physical == kBoolean && logical == nullptr) return "boolean";
  if (physical == kInt32 && logical_is(kLogicalDate)) return "date";
  if (physical == kInt64 && logical_is(kLogicalInteger)) {
    const ThriftValue& i = logical->at(kLogicalInteger);
    if (!i.has(1) || i.at(1).integer != 64 || !i.has(2) || !i.at(2).boolean) fail("column " + name + ": not INT(64, signed)");
    return "int64";
  }
  if (physical == kInt64 && logical_is(kLogicalTimestamp)) {
    local_micros(kLogicalTimestamp);
    return "timestamp";
  }
  if (physical == kInt64 && logical_is(kLogicalTime)) {
    local_micros(kLogicalTime);
    return "time";
  }
  fail("column " + name + ": physical type " + std::to_string(physical) + " with an unknown annotation");
}

// Bytes per value in a PLAIN body. Text must not come here: it would get the 8 of the remaining
// types.
int physical_width(const std::string& type) {
  if (type == "date") return 4;
  if (type == "boolean") return 0;  // Bit-packed.
  return 8;
}

std::int64_t physical_code(const std::string& type) {
  if (type == "text") return kByteArray;
  if (type == "double") return kDouble;
  if (type == "boolean") return kBoolean;
  if (type == "date") return kInt32;
  return kInt64;
}

// The text of a fixed-width value of `type` whose bits are `bits`.
std::string format_value(const std::string& type, std::uint64_t bits) {
  if (type == "int64") return std::to_string(static_cast<std::int64_t>(bits));
  if (type == "boolean") return bits != 0 ? "true" : "false";
  // The bits arrive zero-extended from four bytes, so they are narrowed to 32 bits before they are
  // read as signed: 0xffffffff is day -1, 1969-12-31, not day 4294967295.
  if (type == "date") return format_date(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
  if (type == "double") {
    const double v = std::bit_cast<double>(bits);
    // NaNs print as one word whatever their sign and payload. Other values take the shortest text
    // that reads back as the same double, which fits well within 64 characters.
    if (std::isnan(v)) return "nan";
    char text[64];
    const auto done = std::to_chars(text, text + sizeof text, v);
    return std::string(text, done.ptr);
  }
  const auto micros = static_cast<std::int64_t>(bits);
  if (type == "time") {
    if (micros < 0 || micros >= 86400LL * 1000000) fail("a time outside the day");
    return format_time_of_day(micros);
  }
  // What remains is a timestamp. Flooring keeps the time part non-negative before 1970: -1 gives
  // day -1 and 86399999999 micros, so 1969-12-31 23:59:59.999999.
  const std::int64_t days = floor_div(micros, 86400LL * 1000000);
  return format_date(days) + " " + format_time_of_day(micros - days * 86400LL * 1000000);
}

// `count` PLAIN values of fixed-width `type` filling `body` exactly.
std::vector<std::string> plain_fixed(std::string_view body, std::size_t count, const std::string& type,
                                     const std::string& where) {
  std::vector<std::string> values;
  values.reserve(count);
  if (type == "boolean") {
    // Booleans take one bit each, lowest bit first, rounded up to whole bytes: 10 values need 2
    // bytes, and value 9 is bit 1 of the second.
    if (body.size() != (count + 7) / 8) fail(where + ": PLAIN booleans of another size than their count");
    for (std::size_t i = 0; i < count; ++i) {
      values.push_back(format_value(type, (static_cast<unsigned char>(body[i / 8]) >> (i % 8)) & 1u));
    }
    return values;
  }
  const auto width = static_cast<std::size_t>(physical_width(type));
  if (body.size() != count * width) fail(where + ": PLAIN values of another size than their count");
  for (std::size_t i = 0; i < count; ++i) values.push_back(format_value(type, le_bytes(body, i * width, static_cast<int>(width))));
  return values;
}

std::string page_body(std::string_view stored, std::int64_t codec, std::int64_t uncompressed_size,
                      const std::string& where) {
  if (uncompressed_size < 0) fail(where + ": negative page size");
  if (codec == kUncompressed) {
    if (static_cast<std::int64_t>(stored.size()) != uncompressed_size) {
      fail(where + ": an uncompressed page whose two sizes differ");
    }
    return std::string(stored);
  }
  std::string body(static_cast<std::size_t>(uncompressed_size), '\0');
  // The buffer has exactly the stated size, so ZSTD reports an error when the content is longer,
  // and the comparison after it catches content that is shorter.
  const std::size_t n = ZSTD_decompress(body.data(), body.size(), stored.data(), stored.size());
  if (ZSTD_isError(n) != 0) fail(where + ": ZSTD: " + ZSTD_getErrorName(n));
  if (n != body.size()) fail(where + ": the page inflates to other than its stated size");
  return body;
}

// Reads one column chunk's pages, appending its cells to column `c` of
// `rows` from row `first_row` on. Returns the number of values read.
std::size_t read_column_chunk(std::string_view file, const ThriftValue& meta, const std::string& name,
                              std::size_t first_row, std::size_t c, Table& table) {
  const std::string where = "column " + name;
  const std::string& column_type = table.types[c];
  const bool text = column_type == "text";
  if (integer(meta, fid::kMetaType, "column type") != physical_code(column_type)) fail(where + ": another physical type than its schema's");
  const ThriftValue& path = field(meta, fid::kMetaPath, "path_in_schema");
  if (path.list.size() != 1 || path.list[0].binary != name) fail(where + ": path_in_schema is not the column name");
  const std::int64_t codec = integer(meta, fid::kMetaCodec, "codec");
  if (codec != kZstd && codec != kUncompressed) fail(where + ": codec " + std::to_string(codec));
  const std::int64_t num_values = integer(meta, fid::kMetaNumValues, "num_values");
  const std::int64_t size = integer(meta, fid::kMetaCompressedSize, "total_compressed_size");
  std::int64_t start = integer(meta, fid::kMetaDataPageOffset, "data_page_offset");
  // The dictionary page, when there is one, comes before the data pages, so the chunk starts
  // there.
  if (meta.has(fid::kMetaDictionaryOffset)) start = meta.at(fid::kMetaDictionaryOffset).integer;
  if (start < 4 || size < 0 || static_cast<std::uint64_t>(start + size) > file.size()) {
    fail(where + ": column chunk outside the file");
  }

  std::optional<std::vector<std::string>> dictionary;
  std::size_t row = first_row;
  std::size_t at = static_cast<std::size_t>(start);
  const std::size_t end = at + static_cast<std::size_t>(size);
  while (at < end) {
    const std::string page_where = where + " page at " + std::to_string(at);
    std::size_t header_size = 0;
    // The page header does not state its own length; decode_struct reports it in header_size, and
    // the page's bytes begin right after.
    const ThriftValue header = decode_struct(file.substr(at, end - at), header_size);
    at += header_size;
    const std::int64_t stored_size = integer(header, fid::kPageCompressedSize, "compressed_page_size");
    if (stored_size < 0 || static_cast<std::uint64_t>(stored_size) > end - at) {
      fail(page_where + ": page runs past its column chunk");
    }
    const std::string body = page_body(file.substr(at, static_cast<std::size_t>(stored_size)), codec,
                                       integer(header, fid::kPageUncompressedSize, "uncompressed_page_size"),
                                       page_where);
    at += static_cast<std::size_t>(stored_size);

    const std::int64_t type = integer(header, fid::kPageType, "page type");
    if (type == kDictionaryPage) {
      if (dictionary || row != first_row) fail(page_where + ": a dictionary page that is not the chunk's first");
      const ThriftValue& dh = field(header, fid::kPageDictionaryHeader, "dictionary_page_header");
      const std::int64_t encoding = integer(dh, fid::kDictionaryEncoding, "dictionary encoding");
      if (encoding != kPlain && encoding != kPlainDictionary) fail(page_where + ": dictionary encoding " + std::to_string(encoding));
      const std::int64_t count = integer(dh, fid::kDictionaryNumValues, "dictionary num_values");
      if (count < 0) fail(page_where + ": negative dictionary size");
      dictionary = text ? plain_byte_arrays(body, static_cast<std::size_t>(count), page_where)
                        : plain_fixed(body, static_cast<std::size_t>(count), column_type, page_where);
      continue;
    }
    if (type != kDataPage) fail(page_where + ": page type " + std::to_string(type));
    const ThriftValue& dh = field(header, fid::kPageDataHeader, "data_page_header");
    if (integer(dh, fid::kDataDefinitionEncoding, "definition_level_encoding") != kRle) {
      fail(page_where + ": definition levels not RLE");
    }
    const std::int64_t count = integer(dh, fid::kDataNumValues, "num_values");
    if (count < 0 || body.size() < 4) fail(page_where + ": a data page too short for its levels");
    // A data page body is laid out as a 4-byte length, definition levels of that length, then the
    // values. The size check above keeps body.size() - 4 from wrapping.
    const std::uint32_t levels_size = le32(body, 0);
    if (levels_size > body.size() - 4) fail(page_where + ": definition levels overrun the page");
    // The columns are OPTIONAL and flat, so a level is 0 or 1 and takes one bit. Nulls have a
    // level but no value, which makes the sum of the levels the number of values to read: levels
    // 1, 0, 1 mean two values for three rows.
    const std::vector<std::uint32_t> levels =
        decode_rle_hybrid(std::string_view(body).substr(4, levels_size), 1, static_cast<std::size_t>(count));
    std::size_t present = 0;
    for (const std::uint32_t level : levels) present += level;
    const std::string_view values_part = std::string_view(body).substr(4 + levels_size);

    std::vector<std::string> values;
    const std::int64_t encoding = integer(dh, fid::kDataEncoding, "data page encoding");
    // The encoding is looked up page by page, so a chunk can start with dictionary indices and go
    // on with PLAIN pages.
    if (encoding == kPlain) {
      values = text ? plain_byte_arrays(values_part, present, page_where)
                    : plain_fixed(values_part, present, column_type, page_where);
    } else if (encoding == kPlainDictionary || encoding == kRleDictionary) {
      if (!dictionary) fail(page_where + ": dictionary indices without a dictionary page");
      if (values_part.empty()) fail(page_where + ": dictionary indices without their bit width");
      // Indices start with one byte for their bit width and, unlike the levels, have no length in
      // front. A width above 32 is refused by decode_rle_hybrid.
      const int width = static_cast<unsigned char>(values_part[0]);
      for (const std::uint32_t index : decode_rle_hybrid(values_part.substr(1), width, present)) {
        if (index >= dictionary->size()) fail(page_where + ": dictionary index past the dictionary");
        // Copied, not moved, because several indices can name the same entry.
        values.push_back((*dictionary)[index]);
      }
    } else {
      fail(page_where + ": data page encoding " + std::to_string(encoding));
    }

    std::size_t next_value = 0;
    for (const std::uint32_t level : levels) {
      // The first column to reach a row creates it with all cells null, so a level of 0 needs no
      // write and later columns find the row in place.
      if (table.rows.size() <= row) table.rows.resize(row + 1, std::vector<std::optional<std::string>>(table.columns.size()));
      if (level == 1) {
        if (text && !valid_utf8(values[next_value])) fail(page_where + ": a value that is not UTF-8");
        // next_value advances on present cells alone, so it stays in step with values; a value is
        // used once and can be moved out.
        table.rows[row][c] = std::move(values[next_value++]);
      }
      ++row;
    }
  }
  if (at != end) fail(where + ": pages overrun total_compressed_size");
  // num_values counts nulls too, so it is held to the rows and not to the values read.
  if (static_cast<std::int64_t>(row - first_row) != num_values) {
    fail(where + ": its pages hold " + std::to_string(row - first_row) + " values, its metadata says " +
         std::to_string(num_values));
  }
  return row - first_row;
}

void append_json_string(std::string_view text, std::string& out) {
  out += '"';
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The comparison uses the unsigned byte, so UTF-8 bytes from 0x80 up are copied as they
        // are and not taken for control characters. An escape takes six characters and a
        // terminator, within the eight.
        if (byte < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out += escape;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string format_plain_value(const std::string& type, std::string_view bytes) {
  // A boolean bound fills a whole byte, unlike the packed booleans of a page, so it needs its own
  // width. The type has to be a fixed-width one; text has no case here.
  const int width = type == "boolean" ? 1 : physical_width(type);
  if (bytes.size() != static_cast<std::size_t>(width)) fail("a " + type + " bound of " + std::to_string(bytes.size()) + " bytes");
  return format_value(type, le_bytes(bytes, 0, width));
}

std::string format_date(std::int64_t days) {
  // Days to the proleptic Gregorian civil date, by 400-year eras counted
  // from 0000-03-01.
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Years here start in March, which puts the leap day last and lets one formula give the month:
  // mp 0 is March, while 10 and 11 are January and February of the next calendar year, hence the 1
  // added to the year below.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // Padding the absolute value and adding the sign afterwards gives -0044 for year -44; years past
  // 9999 keep their extra digits.
  std::string y = std::to_string(year < 0 ? -year : year);
  if (y.size() < 4) y.insert(0, 4 - y.size(), '0');
  return (year < 0 ? "-" : "") + y + "-" + two_digits(month) + "-" + two_digits(day);
}

std::vector<std::uint32_t> decode_rle_hybrid(std::string_view bytes, int bit_width, std::size_t count) {
  if (bit_width < 0 || bit_width > 32) fail("RLE: bit width " + std::to_string(bit_width));
  std::vector<std::uint32_t> out;
  out.reserve(count);
  std::size_t at = 0;
  auto byte = [&]() -> unsigned char {
    if (at >= bytes.size()) fail("RLE: runs end before their " + std::to_string(count) + " values");
    return static_cast<unsigned char>(bytes[at++]);
  };
  // A count of 0 returns without reading a byte, and bytes after the last needed run are left
  // unread.
  while (out.size() < count) {
    std::uint64_t header = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 35) fail("RLE: run header too long");
      const unsigned char b = byte();
      header |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) break;
    }
    const std::size_t left = count - out.size();
    if ((header & 1) != 0) {
      const std::uint64_t values = (header >> 1) * 8;
      // A bit-packed run comes in groups of 8, so its last group may be padded by at most 7
      // values: with 3 left, 8 are accepted and 16 refused.
      if (values == 0 || values - 1 >= left + 7) fail("RLE: a bit-packed run past the values' end");
      std::uint64_t bits = 0;
      int held = 0;
      for (std::uint64_t i = 0; i < values; ++i) {
        // held stays below 40 even at width 32, well within the 64 bits of the buffer. Width 0
        // reads no bytes and yields zeros.
        while (held < bit_width) {
          bits |= static_cast<std::uint64_t>(byte()) << held;
          held += 8;
        }
        const std::uint32_t v = bit_width == 0 ? 0 : static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << bit_width) - 1));
        bits >>= bit_width;
        held -= bit_width;
        // Padding is decoded but not kept, so at ends up at the next run's header. Bytes 03 05 at
        // width 1 with a count of 3 give 1, 0, 1, and five zeros are dropped.
        if (out.size() < count) out.push_back(v);
      }
    } else {
      const std::uint64_t run = header >> 1;
      // A repeated run has no padding, so unlike a packed one it may not go past the values left.
      if (run == 0 || run > left) fail("RLE: a repeated run of " + std::to_string(run) + " with " +
                                       std::to_string(left) + " values left");
      std::uint32_t v = 0;
      // The value takes whole bytes, lowest first: two at width 9, none at width 0.
      for (int b = 0; b < (bit_width + 7) / 8; ++b) v |= static_cast<std::uint32_t>(byte()) << (8 * b);
      if (bit_width < 32 && (v >> bit_width) != 0) fail("RLE: a repeated value wider than its bit width");
      out.insert(out.end(), run, v);
    }
  }
  return out;
}

Table read_table(std::string_view file) {
  const ThriftValue footer = read_footer(std::string(file));
  Table table;

  const ThriftValue& schema = field(footer, fid::kSchema, "schema");
  if (schema.list.empty()) fail("an empty schema");
  const ThriftValue& root = schema.list[0];
  // The root comes first and its child count must cover all other elements, so a nested group
  // shows up as a count that is too small.
  if (integer(root, fid::kElementChildren, "root num_children") != static_cast<std::int64_t>(schema.list.size() - 1)) {
    fail("the schema is not one flat group");
  }
  for (std::size_t i = 1; i < schema.list.size(); ++i) {
    const ThriftValue& element = schema.list[i];
    const std::string& name = field(element, fid::kElementName, "column name").binary;
    if (element.has(fid::kElementChildren)) fail("column " + name + " is a group");
    table.types.push_back(element_type(element, name));
    // read_column_chunk decodes one-bit definition levels, which fit a column that is OPTIONAL and
    // not nested.
    if (integer(element, fid::kElementRepetition, "repetition") != kOptional) fail("column " + name + " is not OPTIONAL");
    if (!valid_utf8(name)) fail("a column name that is not UTF-8");
    table.columns.push_back(name);
  }

  std::size_t first_row = 0;
  // A footer without row groups gives a table with columns and no rows, and its num_rows must then
  // be 0.
  if (footer.has(fid::kRowGroups)) {
    for (const ThriftValue& group : footer.at(fid::kRowGroups).list) {
      const std::int64_t rows = integer(group, fid::kGroupRows, "row group num_rows");
      const ThriftValue& chunks = field(group, fid::kGroupColumns, "row group columns");
      if (chunks.list.size() != table.columns.size()) fail("a row group whose columns are not the schema's");
      for (std::size_t c = 0; c < chunks.list.size(); ++c) {
        const std::size_t read = read_column_chunk(file, field(chunks.list[c], fid::kChunkMeta, "meta_data"),
                                                   table.columns[c], first_row, c, table);
        if (static_cast<std::int64_t>(read) != rows) fail("column " + table.columns[c] + " has other than its row group's rows");
      }
      first_row += static_cast<std::size_t>(rows);
      // A row group whose every column is null past the last value read.
      if (table.rows.size() < first_row) table.rows.resize(first_row, std::vector<std::optional<std::string>>(table.columns.size()));
    }
  }
  if (static_cast<std::int64_t>(first_row) != integer(footer, fid::kNumRows, "num_rows")) {
    fail("num_rows is not the row groups' sum");
  }

  if (footer.has(fid::kKeyValue)) {
    for (const ThriftValue& entry : footer.at(fid::kKeyValue).list) {
      table.footer_entries.emplace_back(field(entry, fid::kKey, "key").binary,
                                        field(entry, fid::kValue, "value").binary);
    }
  }
  return table;
}

// Cells are written as strings whatever their column type, and a null stays bare, so a text
// reading null remains distinct. One int64 column a holding 1 and a null gives
// {"columns":["a"],"rows":[["1"],[null]]}.
std::string table_json(const Table& table) {
  std::string out = "{\"columns\":[";
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    if (c != 0) out += ',';
    append_json_string(table.columns[c], out);
  }
  out += "],\"rows\":[";
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    if (r != 0) out += ',';
    out += '[';
    for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
      if (c != 0) out += ',';
      if (table.rows[r][c]) {
        append_json_string(*table.rows[r][c], out);
      } else {
        out += "null";
      }
    }
    out += ']';
  }
  out += "]}";
  return out;
}

}  // namespace gridpack::test_support
