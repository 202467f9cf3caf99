#include "xlsx/sheet_cell_scanner.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/compiler.hpp"
#include "core/swar_digits.hpp"
#include "core/text_word.hpp"
#include "xml/xml_chars.hpp"

#if defined(GRIDPACK_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace gridpack::xlsx {
namespace {

// A double-quoted attribute value of printable ASCII other than '<' and
// '&': exactly what a parser reports unchanged. Returns the closing quote,
// or nullptr.
const char* plain_ascii_value(const char* p, const char* end) {
#if defined(GRIDPACK_HAVE_SSE2)
  // Values are short: one look at sixteen bytes settles most of them.
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compares: bytes from 0x80 up count as below 0x20.
    const __m128i bad = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                                  _mm_cmpgt_epi8(v, _mm_set1_epi8(0x7E))),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))));
    const auto bad_mask = static_cast<unsigned>(_mm_movemask_epi8(bad));
    const auto quote_mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
    if (quote_mask != 0) {
      const int quote = std::countr_zero(quote_mask);
      // Every byte before the quote must be plain.
      return (bad_mask & ((1u << quote) - 1)) == 0 ? p + quote : nullptr;
    }
    if (bad_mask != 0) return nullptr;
    p += 16;
  }
#endif
  while (p < end) {
    const char c = *p;
    if (c == '"') return p;
    if (c < 0x20 || c > 0x7E || c == '<' || c == '&') return nullptr;
    ++p;
  }
  return nullptr;
}

// The closing quote of an r value starting at p, reading the reference
// into cell.position on the way when the value is one.
const char* reference_value(const char* p, const char* end, ScannedCell& cell) {
  std::uint64_t col = 0;
  const char* const digits = scan_column_letters(p, end, col);
  if (digits == nullptr) return plain_ascii_value(p, end);
  const bool whole_word = end - digits >= 8;
  // The row digits of the last reference and its closing quote: the same row.
  if (whole_word && cell.row_cache.matches(load_text_word(digits))) {
    cell.position = CellPosition{cell.row_cache.row(), static_cast<std::uint32_t>(col - 1)};
    cell.has_position = true;
    return digits + cell.row_cache.digits();
  }
  std::uint32_t row = 0;
  const char* const stop = scan_row_digits(digits, end, row);
  if (stop == nullptr) return plain_ascii_value(p, end);
  if (stop == end || *stop != '"') {
    // Letters and digits so far: the rest decides whether the value is plain.
    return plain_ascii_value(stop, end);
  }
  cell.position = CellPosition{row, static_cast<std::uint32_t>(col - 1)};
  cell.has_position = true;
  const auto count = static_cast<std::uint32_t>(stop - digits);
  // The digits and the quote, when the word holds them whole.
  if (whole_word && count < 8) cell.row_cache.fill(load_text_word(digits), count, row);
  return stop;
}

// The closing quote of an s value starting at p, reading the value into
// cell.style_index on the way when it is up to eighteen digits.
const char* style_value(const char* p, const char* end, ScannedCell& cell) {
  const char* q = p;
  std::uint64_t index = 0;
  while (q < end && q - p < 18 && static_cast<unsigned>(*q - '0') < 10) {
    index = index * 10 + static_cast<unsigned>(*q - '0');
    ++q;
  }
  if (q != p && q < end && *q == '"') {
    cell.style_index = index;
    cell.has_style_index = true;
    return q;
  }
  return plain_ascii_value(q, end);
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ascii_name_char(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

// The attributes of a start tag from p, just after its name: each one
// space, a name that starts with a character `is_name_start` allows and
// goes on with ones `is_name_char` allows, then a double-quoted plain value
// (plain_ascii_value); at most eight, no name twice. Calls found(name,
// value) for each. Returns where they end, at a '>' or '/', or nullptr when
// anything else comes first.
template <typename NameStart, typename NameChar, typename Found>
const char* scan_plain_attributes(const char* p, const char* end, NameStart&& is_name_start,
                                  NameChar&& is_name_char, Found&& found) {
  constexpr int kMaxAttributes = 8;
  std::string_view names[kMaxAttributes];
  int count = 0;
  for (;;) {
    if (p == end) return nullptr;
    if (*p == '>' || *p == '/') return p;
    if (*p != ' ' || count == kMaxAttributes) return nullptr;
    const char* const name = ++p;
    if (p == end || !is_name_start(*p)) return nullptr;
    while (p < end && is_name_char(*p)) ++p;
    const std::string_view attribute(name, static_cast<std::size_t>(p - name));
    for (int i = 0; i < count; ++i) {
      if (names[i] == attribute) return nullptr;  // A repeated attribute is an error, for the general path.
    }
    names[count++] = attribute;
    if (!starts_with_bytes(p, end, "=\"")) return nullptr;
    const char* const value = p + 2;
    const char* const close = plain_ascii_value(value, end);
    if (close == nullptr) return nullptr;
    found(attribute, std::string_view(value, static_cast<std::size_t>(close - value)));
    p = close + 1;
  }
}

// The rest of an f element after "<f": attributes with ASCII letter-and-
// digit names and plain values, no name twice, then "/>" or ">" plain
// text "</f>". Returns the byte after the element, or nullptr. Kept out of
// line: its table of names would otherwise weigh on every cell's call.
GRIDPACK_NOINLINE const char* skip_formula(const char* p, const char* end) {
  p = scan_plain_attributes(p, end, is_ascii_letter, is_ascii_name_char,
                            [](std::string_view, std::string_view) {});
  if (p == nullptr) return nullptr;
  if (*p == '/') return starts_with_bytes(p, end, "/>") ? p + 2 : nullptr;
  const char* text_end = plain_text_end(p + 1, end);
  return starts_with_bytes(text_end, end, "</f>") ? text_end + 4 : nullptr;
}

// The end of the plain text of a v element starting at p (see
// plain_text_end), reading it into cell.value_index on the way when
// `shared_type` and it is one to eighteen digits.
GRIDPACK_ALWAYS_INLINE const char* value_text_end(const char* const p, const char* end, bool shared_type,
                                                  ScannedCell& cell) {
  const char* q = p;
  if (shared_type) {
    // A shared string's index: a few digits.
    const char* const limit = q + std::min<std::ptrdiff_t>(end - q, 18);
    std::uint64_t index = 0;
    while (q < limit && static_cast<unsigned>(*q - '0') < 10) {
      index = index * 10 + static_cast<unsigned>(*q - '0');
      ++q;
    }
    if (q < end && *q == '<') {
      if (q != p) {
        cell.value_index = index;
        cell.has_value_index = true;
      }
      return q;
    }
  }
  // Digits are plain text: the scan goes on from the first other byte.
  return plain_text_end(q, end);
}

// A one-byte attribute value and its closing quote at p: true when the byte
// is one plain_ascii_value takes (other than a space, which it also takes).
bool one_plain_byte_value(const char* p) {
  return p[1] == '"' && p[0] > 0x20 && p[0] <= 0x7E && p[0] != '<' && p[0] != '&' && p[0] != '"';
}

// The low `n` bytes of the text word of `text`, for comparing with a masked
// load_text_word. REQUIRES: n <= 8.
constexpr std::uint64_t word_of(std::string_view text) {
  std::uint64_t word = 0;
  for (std::size_t i = text.size(); i-- > 0;) word = word << 8 | static_cast<unsigned char>(text[i]);
  return word;
}

// The form nearly every writer uses, in one pass with no choices to make:
//
//   <c r="B2"[ s="3"][ t="s"]><v>42</v></c>     or     <c r="B2"[ s="3"][ t="s"]/>
//
// with r of one to three capital letters and one to nine digits and s of
// one to nine digits. Takes exactly what the general loop of
// scan_simple_cell would and reads it alike; returns 0 for anything else,
// which that loop then looks at afresh. `p` is at "<c"; the window holds at
// least kUsualRoom bytes from there.
constexpr std::ptrdiff_t kUsualRoom = 64;
GRIDPACK_ALWAYS_INLINE std::size_t scan_usual_cell(const char* const begin, const char* const p,
                                                   const char* const end, ScannedCell& cell) {
  // Every fixed-place load below lies within the first 56 bytes: the start
  // tag up to "<v>" is at most 6 + 3 + 9 + 1 + 4 + 9 + 1 + 6 + 1 + 3 bytes.
  if ((load_text_word(p) & text_prefix_mask(6)) != word_of("<c r=\"")) return 0;
  const char* q = p + 6;
  std::uint32_t col = static_cast<unsigned>(q[0] - 'A');
  if (col >= 26) return 0;
  ++q;
  for (int i = 0; i < 2 && static_cast<unsigned>(*q - 'A') < 26; ++i, ++q) {
    col = col * 26 + 26 + static_cast<unsigned>(*q - 'A');  // (col + 1) * 26 + letter, 0-based.
  }
  const char* const digits = q;
  const std::uint64_t digits_word = load_text_word(digits);
  std::uint32_t row;
  if (cell.row_cache.matches(digits_word)) {
    row = cell.row_cache.row();
    q += cell.row_cache.digits();
  } else {
    if (static_cast<unsigned>(*q - '1') >= 9) return 0;  // Also no leading zero.
    std::uint32_t number = 0;
    while (static_cast<unsigned>(*q - '0') < 10 && q - digits < 9) {
      number = number * 10 + static_cast<unsigned>(*q - '0');
      ++q;
    }
    if (*q != '"') return 0;
    row = number - 1;
    const auto count = static_cast<std::uint32_t>(q - digits);
    if (count < 8) cell.row_cache.fill(digits_word, count, row);
  }
  cell.reference = std::string_view(p + 6, static_cast<std::size_t>(q - (p + 6)));
  cell.position = CellPosition{row, col};
  ++q;

  bool has_style = false;
  bool has_type = false;
  bool shared_type = false;
  if (*q == ' ') {
    if ((load_text_word(q) & text_prefix_mask(4)) == word_of(" s=\"")) {
      const char* const text = q + 4;
      q = text;
      std::uint64_t index = 0;
      while (static_cast<unsigned>(*q - '0') < 10 && q - text < 9) {
        index = index * 10 + static_cast<unsigned>(*q - '0');
        ++q;
      }
      if (q == text || *q != '"') return 0;
      cell.style = std::string_view(text, static_cast<std::size_t>(q - text));
      cell.style_index = index;
      has_style = true;
      ++q;
    }
    const std::uint64_t type_word = load_text_word(q);
    if ((type_word & text_prefix_mask(6)) == word_of(" t=\"s\"")) {
      cell.type = std::string_view(q + 4, 1);
      has_type = shared_type = true;
      q += 6;
    } else if ((type_word & text_prefix_mask(4)) == word_of(" t=\"")) {
      const char* const text = q + 4;
      if (one_plain_byte_value(text)) {
        q = text + 1;  // "n", "b", "e" and the like.
      } else {
        q = plain_ascii_value(text, end);  // "str", "inlineStr" and the like.
        if (q == nullptr || end - q < 9) return 0;
      }
      cell.type = std::string_view(text, static_cast<std::size_t>(q - text));
      has_type = true;
      ++q;
    }
  }

  std::size_t length;
  if (*q == '/') {
    if (q[1] != '>') return 0;
    length = static_cast<std::size_t>(q + 2 - begin);
  } else {
    if ((load_text_word(q) & text_prefix_mask(4)) != word_of("><v>")) return 0;
    const char* const text = q + 4;
    const char* text_end = nullptr;
    // A shared string's index of one to seven digits, read a word at a time.
    if (shared_type && end - text >= 8) {
      const std::uint64_t word = load_text_word(text);
      const int digits = leading_digits(word);
      if (digits != 0 && digits != 8 && ((word >> (8 * digits)) & 0xFF) == '<') {
        cell.value_index = digits_value(word, digits);
        cell.has_value_index = true;
        text_end = text + digits;
      }
    }
    if (text_end == nullptr) text_end = value_text_end(text, end, shared_type, cell);
    if (end - text_end < 8 || load_text_word(text_end) != word_of("</v></c>")) {
      cell.has_value_index = false;
      return 0;
    }
    cell.value = std::string_view(text, static_cast<std::size_t>(text_end - text));
    cell.has_value = true;
    length = static_cast<std::size_t>(text_end + 8 - begin);
  }
  cell.has_reference = cell.has_position = true;
  cell.has_style = cell.has_style_index = has_style;
  cell.has_type = has_type;
  return length;
}

}  // namespace

// Every check is of the form "the next bytes are exactly ...", so a window
// cut anywhere simply fails to match.
std::size_t scan_simple_cell(std::string_view window, ScannedCell& cell) {
  const char* const begin = window.data();
  const char* const end = begin + window.size();
  const char* p = skip_plain_spaces(begin, end);
  if (!starts_with_bytes(p, end, "<c")) return 0;

  // Only the flags: a field is read only when its flag is set.
  cell.has_reference = cell.has_style = cell.has_type = cell.has_value = cell.has_inline = false;
  cell.has_position = cell.has_style_index = cell.has_value_index = false;
  if (end - p >= kUsualRoom) {
    if (const std::size_t length = scan_usual_cell(begin, p, end, cell)) return length;
  }
  p += 2;
  bool shared_type = false;  // t is exactly "s".
  for (;;) {
    if (p == end) return 0;
    if (*p == '>') {
      ++p;
      break;
    }
    if (*p == '/') {
      if (!starts_with_bytes(p, end, "/>")) return 0;
      return static_cast<std::size_t>(p + 2 - begin);
    }
    if (*p != ' ') return 0;
    while (p < end && *p == ' ') ++p;
    if (end - p < 3 || p[1] != '=' || p[2] != '"') return 0;
    const char* const text = p + 3;
    const char* close = nullptr;
    std::string_view* value = nullptr;
    // A repeated attribute is an error, reported by the general path.
    switch (p[0]) {
      case 'r':
        if (cell.has_reference) return 0;
        close = reference_value(text, end, cell);
        value = &cell.reference;
        cell.has_reference = true;
        break;
      case 's':
        if (cell.has_style) return 0;
        close = style_value(text, end, cell);
        value = &cell.style;
        cell.has_style = true;
        break;
      case 't':
        if (cell.has_type) return 0;
        // Nearly every type is one letter: "s", "b", "e", "n".
        if (end - text >= 2 && one_plain_byte_value(text)) {
          close = text + 1;
          shared_type = text[0] == 's';
        } else {
          close = plain_ascii_value(text, end);
        }
        value = &cell.type;
        cell.has_type = true;
        break;
      default: return 0;
    }
    if (close == nullptr) return 0;
    *value = std::string_view(text, static_cast<std::size_t>(close - text));
    p = close + 1;
  }

  bool formula_seen = false;
  for (;;) {
    if (starts_with_bytes(p, end, "</c>")) return static_cast<std::size_t>(p + 4 - begin);
    if (!cell.has_value && !cell.has_inline && starts_with_bytes(p, end, "<v>")) {
      const char* text_end = value_text_end(p + 3, end, shared_type, cell);
      if (!starts_with_bytes(text_end, end, "</v>")) return 0;
      cell.value = std::string_view(p + 3, static_cast<std::size_t>(text_end - (p + 3)));
      cell.has_value = true;
      p = text_end + 4;
    } else if (!cell.has_value && !cell.has_inline && starts_with_bytes(p, end, "<is><t")) {
      const char* text = p + 6;
      if (starts_with_bytes(text, end, ">")) {
        text += 1;
      } else if (starts_with_bytes(text, end, " xml:space=\"preserve\">")) {
        text += 22;
      } else {
        return 0;
      }
      const char* text_end = plain_text_end(text, end);
      if (!starts_with_bytes(text_end, end, "</t></is>")) return 0;
      cell.inline_text = std::string_view(text, static_cast<std::size_t>(text_end - text));
      cell.has_inline = true;
      p = text_end + 9;
    } else if (!formula_seen && starts_with_bytes(p, end, "<f") && end - p > 2 &&
               (p[2] == ' ' || p[2] == '>' || p[2] == '/')) {
      p = skip_formula(p + 2, end);
      if (p == nullptr) return 0;
      formula_seen = true;
    } else {
      return 0;
    }
  }
}

std::size_t scan_row_start(std::string_view window, ScannedRowStart& row) {
  const char* const begin = window.data();
  const char* const end = begin + window.size();
  const char* p = skip_plain_spaces(begin, end);
  if (!starts_with_bytes(p, end, "<row")) return 0;
  row.has_reference = false;
  row.self_closing = false;
  p = scan_plain_attributes(
      p + 4, end, [](char c) { return is_ascii_letter(c) || c == '_'; },
      [](char c) { return is_ascii_name_char(c) || c == '_' || c == '-' || c == '.' || c == ':'; },
      [&](std::string_view name, std::string_view value) {
        if (name == "r") {
          row.reference = value;
          row.has_reference = true;
        }
      });
  if (p == nullptr) return 0;
  if (*p == '>') return static_cast<std::size_t>(p + 1 - begin);
  if (!starts_with_bytes(p, end, "/>")) return 0;
  row.self_closing = true;
  return static_cast<std::size_t>(p + 2 - begin);
}

std::size_t scan_row_end(std::string_view window) {
  const char* const begin = window.data();
  const char* const end = begin + window.size();
  const char* const p = skip_plain_spaces(begin, end);
  return starts_with_bytes(p, end, "</row>") ? static_cast<std::size_t>(p + 6 - begin) : 0;
}

}  // namespace gridpack::xlsx
