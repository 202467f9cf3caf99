// The contract of a workbook reader, as the conversion procedure uses it.
//
// A SheetReader opens a workbook from a path, lists every sheet it declares
// in declaration order (by name, and with each one's kind and state),
// offers its shared-string table (unchanged and alive
// as long as the workbook, wherever the workbook is moved), and opens the
// CellStream of a sheet given its exact name. A CellStream reports the sheet's extent (a SheetExtent, or a
// Result<SheetExtent> where finding it reads the sheet, as for a sheet
// that declares no dimension it can read) and then delivers its cells in stored order,
// one at a time, into a cell the caller reuses: next() gives true for a
// cell, false at the end of the sheet data, or an error, after which the
// stream delivers no more cells; position() then says where it stood (the
// part, the row and the cell, as far as they are known), the context the
// conversion puts around that error. measured_extent() gives the first and
// last row and column over the cells the stream delivers, whatever the sheet
// declares, by a reading of the sheet of its own, one cell held at a time
// (all zeros for a sheet without cells). part_progress() says how many of
// the sheet part's compressed bytes the cells delivered so far have used,
// out of how many, for a display of progress: cheap to call, it moves a
// buffer at a time. A stream must not outlive its workbook; moving the
// workbook is fine.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/byte_source.hpp"
#include "core/error.hpp"
#include "core/sheet_extent.hpp"
#include "workbook/cell_value.hpp"
#include "workbook/shared_string_table.hpp"
#include "workbook/sheet_entry.hpp"

namespace gridpack {

template <typename Stream>
concept CellStream = std::movable<Stream> &&
    requires(Stream& stream, const Stream& seen, StreamedCell& cell) {
      { stream.extent() } -> std::convertible_to<Result<SheetExtent>>;
      { stream.measured_extent() } -> std::same_as<Result<SheetExtent>>;
      { stream.next(cell) } -> std::same_as<Result<bool>>;
      { seen.position() } -> std::convertible_to<std::string>;
      { seen.part_progress() } -> std::same_as<PartProgress>;
    };

template <typename Workbook>
concept SheetReader = std::movable<Workbook> &&
    requires(const Workbook& workbook, const std::string& path, std::string_view name) {
      { Workbook::open(path) } -> std::same_as<Result<Workbook>>;
      { workbook.sheet_names() } -> std::same_as<const std::vector<std::string>&>;
      { workbook.sheets() } -> std::same_as<const std::vector<SheetEntry>&>;
      { workbook.shared_strings() } -> std::same_as<const SharedStringTable&>;
      { workbook.date1904() } -> std::same_as<bool>;
      { workbook.open_sheet(name) } -> std::same_as<Result<typename Workbook::Stream>>;
      requires CellStream<typename Workbook::Stream>;
    };

}  // namespace gridpack
