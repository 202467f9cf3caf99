#include "xlsx/sheet_cell_scanner.hpp"


#include "xml/xml_chars.hpp"

namespace gridpack {
namespace {

// A double-quoted attribute value of printable ASCII other than '<' and
// '&': exactly what a parser reports unchanged. Returns the closing quote,
// or nullptr.
const char* plain_ascii_value(const char* p, const char* end) {
  while (p < end) {
    const char c = *p;
    if (c == '"') return p;
    if (c < 0x20 || c > 0x7E || c == '<' || c == '&') return nullptr;
    ++p;
  }
  return nullptr;
}

bool is_ascii_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The rest of an f element after "<f": attributes with ASCII letter-and-
// digit names and plain values, no name twice, then "/>" or ">" plain
// text "</f>". Returns the byte after the element, or nullptr.
const char* skip_formula(const char* p, const char* end) {
  constexpr int kMaxAttributes = 8;
  std::string_view names[kMaxAttributes];
  int count = 0;
  for (;;) {
    if (p == end) return nullptr;
    if (*p == '/') return starts_with_bytes(p, end, "/>") ? p + 2 : nullptr;
    if (*p == '>') {
      const char* text_end = plain_text_end(p + 1, end);
      return starts_with_bytes(text_end, end, "</f>") ? text_end + 4 : nullptr;
    }
    if (*p != ' ') return nullptr;
    ++p;
    const char* name = p;
    while (p < end && is_ascii_name_char(*p)) ++p;
    // A name starts with a letter.
    if (p == name || !((*name >= 'a' && *name <= 'z') || (*name >= 'A' && *name <= 'Z'))) return nullptr;
    const std::string_view attribute(name, static_cast<std::size_t>(p - name));
    if (count == kMaxAttributes) return nullptr;
    for (int i = 0; i < count; ++i) {
      if (names[i] == attribute) return nullptr;
    }
    names[count++] = attribute;
    if (!starts_with_bytes(p, end, "=\"")) return nullptr;
    const char* close = plain_ascii_value(p + 2, end);
    if (close == nullptr) return nullptr;
    p = close + 1;
  }
}

}  // namespace

// Every check is of the form "the next bytes are exactly ...", so a window
// cut anywhere simply fails to match.
std::size_t scan_simple_cell(std::string_view window, ScannedCell& cell) {
  const char* const begin = window.data();
  const char* const end = begin + window.size();
  const char* p = skip_plain_spaces(begin, end);
  if (!starts_with_bytes(p, end, "<c")) return 0;
  p += 2;

  cell = ScannedCell{};
  for (;;) {
    if (p == end) return 0;
    if (*p == '/') {
      if (!starts_with_bytes(p, end, "/>")) return 0;
      return static_cast<std::size_t>(p + 2 - begin);
    }
    if (*p == '>') {
      ++p;
      break;
    }
    if (*p != ' ') return 0;
    while (p < end && *p == ' ') ++p;
    if (end - p < 3 || p[1] != '=' || p[2] != '"') return 0;
    std::string_view* value = nullptr;
    bool* seen = nullptr;
    switch (p[0]) {
      case 'r': value = &cell.reference; seen = &cell.has_reference; break;
      case 's': value = &cell.style; seen = &cell.has_style; break;
      case 't': value = &cell.type; seen = &cell.has_type; break;
      default: return 0;
    }
    if (*seen) return 0;  // A repeated attribute is an error, reported by the general path.
    const char* close = plain_ascii_value(p + 3, end);
    if (close == nullptr) return 0;
    *value = std::string_view(p + 3, static_cast<std::size_t>(close - (p + 3)));
    *seen = true;
    p = close + 1;
  }

  bool formula_seen = false;
  for (;;) {
    if (starts_with_bytes(p, end, "</c>")) return static_cast<std::size_t>(p + 4 - begin);
    if (!cell.has_value && starts_with_bytes(p, end, "<v>")) {
      const char* text_end = plain_text_end(p + 3, end);
      if (!starts_with_bytes(text_end, end, "</v>")) return 0;
      cell.value = std::string_view(p + 3, static_cast<std::size_t>(text_end - (p + 3)));
      cell.has_value = true;
      p = text_end + 4;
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

}  // namespace gridpack
