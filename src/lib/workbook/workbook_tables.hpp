// What every sheet stream of one workbook reads from: the shared-string
// table, the cell formats and the date system. A workbook reader loads them
// when it opens and keeps them while its streams live.
#pragma once

#include <cstdint>

#include "core/error.hpp"
#include "workbook/cell_formats.hpp"
#include "workbook/cell_value.hpp"
#include "workbook/shared_string_table.hpp"

namespace gridpack {

struct WorkbookTables {
  SharedStringTable strings;
  CellFormats formats;
  bool date1904 = false;  // Serials count from 1904, not 1900.

  // Sets `value` to `number`: a date-time serial when cell format `style`
  // shows a date, a time or a duration (saying whether it is a duration and
  // whether it shows a time of day only), a float otherwise. A style past
  // the table never marks a date. Leaves value.number_text alone.
  void set_number(CellValue& value, double number, std::uint64_t style) const {
    value.number = number;
    set_number_kind(value, style);
  }

  // set_number for a number whose value is not read here (one kept as its
  // stored text, value.number_text): sets only its kind and flags.
  void set_number_kind(CellValue& value, std::uint64_t style) const {
    const DateFormat format = formats.date_format(style);
    if (format.kind == DateFormatKind::none) {
      value.kind = CellKind::floating;
      return;
    }
    value.kind = CellKind::date_time;
    value.is_duration = format.kind == DateFormatKind::duration;
    value.time_only = format.time_only;
    value.date1904 = date1904;
  }

  // Sets `value` to shared string `index`: its text and its index. Fails
  // when the index is past the table.
  Status set_shared_text(CellValue& value, std::uint64_t index) const {
    GRIDPACK_ASSIGN_OR_RETURN(value.shared, strings.entry(index));
    value.shared_index = static_cast<std::uint32_t>(index);  // Below size(), which fits.
    value.kind = CellKind::shared_text;
    return {};
  }

  // set_shared_text for a cell that has another way to report an index
  // past the table: returns false, leaving `value` alone, instead of
  // failing.
  bool try_set_shared_text(CellValue& value, std::uint64_t index) const {
    if (index >= strings.size()) [[unlikely]] return false;
    value.shared = strings[static_cast<std::size_t>(index)];
    value.shared_index = static_cast<std::uint32_t>(index);  // Below size(), which fits.
    value.kind = CellKind::shared_text;
    return true;
  }
};

}  // namespace gridpack
