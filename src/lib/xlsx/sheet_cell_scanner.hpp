// Recognises the form in which writers store nearly every worksheet cell,
// straight on the XML tokenizer's raw window, so that the sheet stream does
// not have to take such a cell apart event by event:
//
//   <c r="B2" s="3" t="s"><f>SUM(A1)</f><v>42</v></c>     or     <c r="B2"/>
//
// with any of the attributes r, s and t (each at most once), an optional
// formula child (plain text, simple attributes) and an optional value child
// of plain text. Anything else (other attributes, inline strings,
// references, white space between children, a cell cut by the end of the
// window) is left to the general path, which also reports every error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xlsx/cell_reference.hpp"

namespace gridpack {

struct ScannedCell {
  std::string_view reference;  // r, when has_reference.
  std::string_view style;      // s, when has_style.
  std::string_view type;       // t, when has_type.
  std::string_view value;      // The v child's text, when has_value.
  // Read while scanning, so that nothing looks at these bytes again:
  CellPosition position;        // r read as a reference, when has_position.
  std::uint64_t style_index = 0;  // s read as digits, when has_style_index.
  bool has_reference = false;
  bool has_style = false;
  bool has_type = false;
  bool has_value = false;
  // r is a well-formed reference (exactly when parse_cell_reference takes it).
  bool has_position = false;
  // s is one to eighteen digits (the unsigned index it is, then, never
  // overflows).
  bool has_style_index = false;
  // The row digits of the last reference read, with its closing quote, as
  // the low bytes of a text word (see core/text_word.hpp), and the row they
  // name: the cells of a row repeat them, and comparing one word is cheaper
  // than reading the number again. Kept from call to call when the same
  // ScannedCell is passed again; an empty mask caches nothing.
  std::uint64_t row_word = 0;
  std::uint64_t row_word_mask = 0;
  std::uint32_t row_word_digits = 0;
  std::uint32_t row_word_row = 0;
};

// Matches one cell element in the form above at the start of `window`,
// after any XML white space other than CR. Returns the number of bytes
// matched, or 0 when the window does not start with such a cell.
std::size_t scan_simple_cell(std::string_view window, ScannedCell& cell);

}  // namespace gridpack
