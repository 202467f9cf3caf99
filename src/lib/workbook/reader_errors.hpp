// The errors that both workbook readers report, worded once.
//
// They travel as causes under the conversion's own context ("Failed to open
// Excel file", "Failed to get worksheet cells reader", "Failed to read
// cell"), and the executable prints them after it, so each says what is
// wrong and where. Each is cold: readers call them only on failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/compiler.hpp"
#include "core/error.hpp"

namespace gridpack {

// Opening a workbook.
GRIDPACK_COLD gridpack::unexpected<Error> no_office_document();
// The file is an OpenDocument package: a spreadsheet (.ods) when
// `spreadsheet`, else the document of `media_type`.
GRIDPACK_COLD gridpack::unexpected<Error> open_document_package(bool spreadsheet,
                                                                std::string_view media_type);
// The context under which a part's own error travels.
std::string damaged_part(std::string_view part_name);

// Choosing a sheet by name: `names` are the workbook's sheets, listed in
// the error so that a misspelt name can be corrected.
GRIDPACK_COLD gridpack::unexpected<Error> no_sheet_named(std::string_view name,
                                                         const std::vector<std::string>& names);
GRIDPACK_COLD gridpack::unexpected<Error> sheet_without_part(std::string_view name);
GRIDPACK_COLD gridpack::unexpected<Error> sheet_is_chart_sheet(std::string_view name);
GRIDPACK_COLD gridpack::unexpected<Error> sheet_is_not_worksheet(std::string_view name);

// Opening a sheet's stream: the part is not a worksheet, or lacks its
// sheet data. `what` says what was found.
GRIDPACK_COLD gridpack::unexpected<Error> part_is_not_worksheet(std::string_view what);
GRIDPACK_COLD gridpack::unexpected<Error> worksheet_without_sheet_data();

// Streaming cells.
// Where a sheet stream stood when it failed, the context of its error:
// "part xl/worksheets/sheet1.xml, row 7, cell B7". `row` and `col` are
// 0-based; a row or cell left out is not named.
std::string stream_position(std::string_view part_name, std::optional<std::uint32_t> row,
                            std::optional<std::uint32_t> col);
GRIDPACK_COLD gridpack::unexpected<Error> worksheet_ends_inside_sheet_data();
GRIDPACK_COLD gridpack::unexpected<Error> damaged_worksheet(Error cause);
GRIDPACK_COLD gridpack::unexpected<Error> unknown_cell_error(std::string_view shown);
GRIDPACK_COLD gridpack::unexpected<Error> shared_string_index_past_table(std::uint64_t index,
                                                                         std::uint64_t size);

}  // namespace gridpack
