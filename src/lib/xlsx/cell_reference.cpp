/*
 * Parses whole texts with the header's scanners: a scan that stops before the end has found
 * something after the number or reference, and the result is nullopt.
 */
#include "xlsx/cell_reference.hpp"

namespace gridpack::xlsx {

std::optional<std::uint32_t> parse_row_number(std::string_view text) {
  const char* const end = text.data() + text.size();
  std::uint32_t row = 0;
  const char* const stop = scan_row_digits(text.data(), end, row);
  if (stop == nullptr || stop != end) return std::nullopt;
  return row;
}

std::optional<CellPosition> parse_cell_reference(std::string_view text) {
  const char* const end = text.data() + text.size();
  CellPosition position;
  const char* const stop = scan_cell_reference(text.data(), end, position);
  if (stop == nullptr || stop != end) return std::nullopt;
  return position;
}

std::optional<SheetExtent> parse_dimension(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::string_view first_text = text.substr(0, colon);
  // Without a colon one cell serves as both corners: "B2" gives row 1 and column 1, 0-based, as
  // first and last.
  const std::string_view last_text = colon == std::string_view::npos ? first_text : text.substr(colon + 1);
  const std::optional<CellPosition> first = parse_cell_reference(first_text);
  const std::optional<CellPosition> last = parse_cell_reference(last_text);
  // A third part leaves a ':' in the last text, which no reference holds.
  if (!first || !last) return std::nullopt;
  // Rows and columns are checked separately: "A5:C2" fails on its rows though its columns are in
  // order.
  if (last->row < first->row || last->col < first->col) return std::nullopt;
  return SheetExtent{first->row, first->col, last->row, last->col};
}

}  // namespace gridpack::xlsx
