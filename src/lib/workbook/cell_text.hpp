// The text stored in the output for one cell value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workbook/cell_value.hpp"

namespace gridpack {

// The cell's text: integers and floats as their shortest exact decimal,
// written positionally; date-time serials as their number; booleans as
// "true"/"false"; errors by kind name ("Div0", "NA", ...); texts unchanged;
// the empty value as "". Never fails.
std::string cell_to_text(const CellValue& value);

// The same text, as a view: of the value itself for texts, of a constant
// for booleans and errors, and of `scratch` (overwritten) for numbers. Valid
// while the value and `scratch` are unchanged.
std::string_view cell_text_view(const CellValue& value, std::string& scratch);

// The error whose cell text `text` is ("Div0" for div0, ...), or nullopt
// when no error's is.
std::optional<CellErrorKind> cell_error_of_text(std::string_view text);

// Appends the shortest round-trip decimal of `value`, written without an
// exponent ("NaN", "inf", "-inf", "0" and "-0" for the special values).
void append_float_text(double value, std::string& out);

// The general way append_float_text writes a finite, non-zero number, from
// its shortest digits in scientific form; it gives the same text as
// append_float_text for every such number, only slower for the common ones.
void append_float_text_from_digits(double value, std::string& out);

}  // namespace gridpack
