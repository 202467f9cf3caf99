// What the start tag of a c element says about its cell: the r, s and t
// attributes as found, and r and s already read when they were read on the
// way. The sheet cell scanner fills one from the raw bytes, the sheet
// stream's general path from the tokenizer's attributes, and the stream
// decides the cell's place, type and format from either alike.
#pragma once

#include <cstdint>
#include <string_view>

#include "xlsx/cell_reference.hpp"

namespace gridpack::xlsx {

struct CellTag {
  std::string_view reference;  // r, when has_reference.
  std::string_view style;      // s, when has_style.
  std::string_view type;       // t, when has_type.
  // Read on the way, so that nothing looks at these bytes again:
  CellPosition position;          // r read as a reference, when has_position.
  std::uint64_t style_index = 0;  // s read as digits, when has_style_index.
  bool has_reference = false;
  bool has_style = false;
  bool has_type = false;
  // r is a well-formed reference (exactly when parse_cell_reference takes
  // it). False says nothing when r was not read on the way.
  bool has_position = false;
  // s is one to eighteen digits (the unsigned index it is, then, never
  // overflows). False says nothing when s was not read on the way.
  bool has_style_index = false;
};

}  // namespace gridpack::xlsx
