#include "parquet/statistics.hpp"

#include <cstdint>

#include "parquet/plain_encoder.hpp"

namespace gridpack::parquet {
namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The longest prefix length <= limit that does not split a UTF-8 character.
// Bytes that are not UTF-8 are cut where the limit falls.
std::size_t char_boundary(std::string_view value, std::size_t limit) {
  std::size_t cut = limit;
  for (int back = 0; back < 4; ++back) {
    if (!is_continuation(value[cut])) return cut;
    if (cut == 0) break;
    --cut;
  }
  return limit;
}

// Decodes the code point at the start of `s`; returns its byte length, or 0
// when `s` does not start with a well-formed UTF-8 character that fills it.
std::size_t decode(std::string_view s, std::uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len;
  if (b0 < 0x80) {
    cp = b0;
    len = 1;
  } else if (b0 >= 0xc2 && b0 < 0xe0) {
    cp = b0 & 0x1fu;
    len = 2;
  } else if (b0 >= 0xe0 && b0 < 0xf0) {
    cp = b0 & 0x0fu;
    len = 3;
  } else if (b0 >= 0xf0 && b0 < 0xf5) {
    cp = b0 & 0x07u;
    len = 4;
  } else {
    return 0;
  }
  if (s.size() != len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if (!is_continuation(s[i])) return 0;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3fu);
  }
  static constexpr std::uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinForLength[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return len;
}

void encode(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

std::size_t encoded_length(std::uint32_t cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Raises the last byte that is below 0xff, dropping the 0xff bytes after it:
// the bound for text that is not UTF-8. Returns false when every byte is 0xff.
bool increment_bytes(std::string& prefix) {
  while (!prefix.empty()) {
    auto& last = reinterpret_cast<unsigned char&>(prefix.back());
    if (last != 0xff) {
      ++last;
      return true;
    }
    prefix.pop_back();
  }
  return false;
}

}  // namespace

Bound truncate_min(std::string_view value, std::size_t limit) {
  if (value.size() <= limit) return Bound{std::string(value), true};
  return Bound{std::string(value.substr(0, char_boundary(value, limit))), false};
}

Bound truncate_max(std::string_view value, std::size_t limit) {
  if (value.size() <= limit) return Bound{std::string(value), true};
  std::string_view prefix = value.substr(0, char_boundary(value, limit));
  while (!prefix.empty()) {
    std::size_t start = prefix.size() - 1;
    while (start > 0 && prefix.size() - start < 4 && is_continuation(prefix[start])) --start;
    std::uint32_t cp = 0;
    if (decode(prefix.substr(start), cp) == 0) {
      std::string bytes(prefix);
      if (increment_bytes(bytes)) return Bound{std::move(bytes), false};
      break;
    }
    if (cp < 0x10ffff) {
      // Surrogates are not characters; the next code point after them is U+E000.
      const std::uint32_t next = cp + 1 == 0xd800 ? 0xe000 : cp + 1;
      if (start + encoded_length(next) <= limit) {
        std::string out(prefix.substr(0, start));
        encode(next, out);
        return Bound{std::move(out), false};
      }
    }
    // This character cannot be raised within the limit: raise an earlier one.
    prefix = prefix.substr(0, start);
  }
  return Bound{std::string(value), true};
}

namespace {

std::string encode_bound(ColumnType type, std::int64_t int_value, double double_value) {
  std::string out;
  switch (type) {
    case ColumnType::float64: append_plain(double_value, out); break;
    case ColumnType::date32: append_plain(static_cast<std::int32_t>(int_value), out); break;
    case ColumnType::boolean: out.push_back(static_cast<char>(int_value != 0 ? 1 : 0)); break;
    default: append_plain(int_value, out); break;
  }
  return out;
}

}  // namespace

std::string encode_min(ColumnType type, const ValueBounds& bounds) {
  GRIDPACK_DCHECK(!bounds.empty() && type != ColumnType::text);
  const double min = bounds.min_double();
  return encode_bound(type, bounds.min_int(), min == 0 ? -0.0 : min);
}

std::string encode_max(ColumnType type, const ValueBounds& bounds) {
  GRIDPACK_DCHECK(!bounds.empty() && type != ColumnType::text);
  const double max = bounds.max_double();
  return encode_bound(type, bounds.max_int(), max == 0 ? 0.0 : max);
}

bool bounds_not_below(const ValueBounds& a, const ValueBounds& b) {
  return b.min_int() >= a.min_int() && b.max_int() >= a.max_int() &&
         b.min_double() >= a.min_double() && b.max_double() >= a.max_double();
}

bool bounds_not_above(const ValueBounds& a, const ValueBounds& b) {
  return b.min_int() <= a.min_int() && b.max_int() <= a.max_int() &&
         b.min_double() <= a.min_double() && b.max_double() <= a.max_double();
}

}  // namespace gridpack::parquet
