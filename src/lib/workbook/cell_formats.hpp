// For each cell format of a workbook (the index a cell's style names),
// whether its number format shows numbers as dates, times or durations, and
// whether a point in time shows a time of day only.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workbook/number_format.hpp"

namespace gridpack {

class CellFormats {
 public:
  class Builder;

  // The date kind of cell format `index`; `none` past the table.
  DateFormatKind date_kind(std::uint64_t index) const { return date_format(index).kind; }

  // The date kind of cell format `index` and whether it shows a time of day
  // only; `none` past the table.
  DateFormat date_format(std::uint64_t index) const {
    return index < formats_.size() ? formats_[static_cast<std::size_t>(index)] : DateFormat{};
  }

  std::size_t size() const { return formats_.size(); }

 private:
  std::vector<DateFormat> formats_;
};

// Collects a styles part's custom number formats and cell formats in any
// order, and resolves them once all are known.
class CellFormats::Builder {
 public:
  // Defines custom number format `id` by its format code; a later
  // definition of an id replaces an earlier one, and a custom format
  // replaces the built-in format of the same id.
  void add_number_format(std::uint32_t id, std::string_view code) {
    custom_[id] = describe_format_code(code);
  }

  // Appends the next cell format, which shows numbers in format `format_id`.
  void add_cell_format(std::uint32_t format_id) { format_ids_.push_back(format_id); }

  CellFormats finish() const;

 private:
  std::unordered_map<std::uint32_t, DateFormat> custom_;
  std::vector<std::uint32_t> format_ids_;  // One per cell format, in order.
};

}  // namespace gridpack
