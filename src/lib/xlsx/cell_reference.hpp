// A1-style cell references of a worksheet part ("B7"), as written in cell
// positions and in the sheet's declared dimension.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/sheet_extent.hpp"

namespace gridpack::xlsx {

struct CellPosition {
  std::uint32_t row = 0;  // 0-based.
  std::uint32_t col = 0;  // 0-based: A is 0.
};

// Column letters (ASCII, in either case: writers store "a1" as well as
// "A1") then a row number from 1, nothing else (no '$', no row 0). The
// 1-based row and column numbers must fit in 32 bits. nullopt when the text
// is not of that form.
std::optional<CellPosition> parse_cell_reference(std::string_view text);

// Reads the longest run of column letters then row digits at p (before
// `end`) in the form above and returns the byte after it, or nullptr when
// that run is not a whole reference (no letters, no digits, a row starting
// with 0, a number past 32 bits). The text from p is a reference exactly
// when the returned byte is the end of that text: callers that find the
// reference inside larger input check the byte it stops at. These run for
// every cell.
inline const char* scan_cell_reference(const char* p, const char* end, CellPosition& position);

// The two halves of scan_cell_reference, under the same rules: the column
// letters (into the 1-based `col`) and the row digits (into the 0-based
// `row`).
inline const char* scan_column_letters(const char* p, const char* end, std::uint64_t& col) {
  col = 0;
  // Setting bit 5 folds 'A'..'Z' onto 'a'..'z' and moves no other byte
  // into that range, so one compare takes either case.
  while (p < end && static_cast<unsigned>((*p | 0x20) - 'a') < 26) {
    col = col * 26 + static_cast<std::uint64_t>((*p | 0x20) - 'a' + 1);
    if (col > 0xFFFFFFFFu) return nullptr;
    ++p;
  }
  return col == 0 ? nullptr : p;
}

inline const char* scan_row_digits(const char* p, const char* end, std::uint32_t& row) {
  if (p == end || *p == '0') return nullptr;
  std::uint64_t number = 0;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    if (digit > 9) break;
    number = number * 10 + digit;
    if (number > 0xFFFFFFFFu) return nullptr;
  }
  if (number == 0) return nullptr;
  row = static_cast<std::uint32_t>(number - 1);
  return p;
}

inline const char* scan_cell_reference(const char* p, const char* end, CellPosition& position) {
  std::uint64_t col = 0;
  std::uint32_t row = 0;
  p = scan_column_letters(p, end, col);
  if (p == nullptr) return nullptr;
  p = scan_row_digits(p, end, row);
  if (p == nullptr) return nullptr;
  position = CellPosition{row, static_cast<std::uint32_t>(col - 1)};
  return p;
}

// A row element's 1-based number ("7" gives 6), under the same rules.
std::optional<std::uint32_t> parse_row_number(std::string_view text);

// "A1:C10" or a single reference "B2". nullopt for more than two parts,
// a part that is not a reference, or a last row or column before the first.
std::optional<SheetExtent> parse_dimension(std::string_view text);

}  // namespace gridpack::xlsx
