/*
 * Builds the messages for failures while opening a workbook, choosing a sheet or streaming its
 * cells. Most functions wrap their text with fail, so a caller can return the result directly as
 * its own failure. The two that return plain strings supply context to put over another error.
 * Nothing here keeps state, so calls need no order.
 */
#include "workbook/reader_errors.hpp"

#include <fmt/format.h>

#include "workbook/cell_name.hpp"

namespace gridpack {

gridpack::unexpected<Error> no_office_document() {
  return fail("the package has no office document relationship");
}

gridpack::unexpected<Error> open_document_package(bool spreadsheet, std::string_view media_type) {
  if (spreadsheet) {
    return fail(
        "the file is an OpenDocument spreadsheet (.ods), which is not read: save it as an .xlsx workbook to "
        "convert it");
  }
  return fail(fmt::format("the file is an OpenDocument document ({}), not a workbook", media_type));
}

std::string damaged_part(std::string_view part_name) { return fmt::format("damaged part {}", part_name); }

gridpack::unexpected<Error> no_sheet_named(std::string_view name, const std::vector<std::string>& names) {
  // With no names to list, the general wording would break off after "are".
  if (names.empty()) return fail(fmt::format("no sheet named '{}': the workbook has no sheets", name));
  std::string listed;
  for (const std::string& sheet : names) {
    // Testing the text built so far is enough to place separators, because even an empty sheet
    // name adds its two quotes.
    if (!listed.empty()) listed += ", ";
    listed += fmt::format("'{}'", sheet);
  }
  return fail(fmt::format("no sheet named '{}'; the workbook's sheets are {}", name, listed));
}

std::string stream_position(std::string_view part_name, std::optional<std::uint32_t> row,
                            std::optional<std::uint32_t> col) {
  std::string text = fmt::format("part {}", part_name);
  // A column given without a row is dropped, since a cell name needs both.
  if (!row) return text;
  // Widening before adding one keeps row 4294967295 from wrapping to 0; it prints as 4294967296.
  text += fmt::format(", row {}", std::uint64_t{*row} + 1);
  if (!col) return text;
  return text + fmt::format(", cell {}", cell_name(*row, *col));
}

gridpack::unexpected<Error> sheet_without_part(std::string_view name) {
  return fail(fmt::format("sheet '{}' has no part", name));
}

gridpack::unexpected<Error> sheet_is_chart_sheet(std::string_view name) {
  return fail(fmt::format("sheet '{}' is a chart sheet", name));
}

gridpack::unexpected<Error> sheet_is_not_worksheet(std::string_view name) {
  return fail(fmt::format("sheet '{}' is not a worksheet", name));
}

gridpack::unexpected<Error> part_is_not_worksheet(std::string_view what) {
  return fail(fmt::format("the sheet's part is not a worksheet: {}", what));
}

gridpack::unexpected<Error> worksheet_without_sheet_data() { return fail("the worksheet has no sheet data"); }

gridpack::unexpected<Error> worksheet_ends_inside_sheet_data() {
  return fail("the worksheet ends inside its sheet data");
}

gridpack::unexpected<Error> damaged_worksheet(Error cause) {
  return fail("damaged worksheet", std::move(cause));
}

gridpack::unexpected<Error> unknown_cell_error(std::string_view shown) {
  return fail(fmt::format("unknown cell error {}", shown));
}

gridpack::unexpected<Error> shared_string_index_past_table(std::uint64_t index, std::uint64_t size) {
  // Indexes start at 0, so in a table of 3 entries index 3 is already past the end.
  return fail(fmt::format("shared string index {} past the table of {}", index, size));
}

}  // namespace gridpack
