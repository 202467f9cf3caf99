// The text stored in the output for one cell value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/cell_value.hpp"

namespace gridpack {

// The cell's text: integers and floats as their shortest exact decimal,
// written positionally (a number the workbook stores as text, as
// stored_number_text gives it); date-time serials as their number; booleans as
// "true"/"false"; errors by kind name ("Div0", "NA", ...); texts unchanged;
// the empty value as "". Never fails.
std::string cell_to_text(const CellValue& value);

// The same text, as a view: of the value itself for texts, of a constant
// for booleans and errors, and of `scratch` (overwritten) for numbers. Valid
// while the value and `scratch` are unchanged.
std::string_view cell_text_view(const CellValue& value, std::string& scratch);

// The text of a number stored as decimal text `stored` (one that
// is_decimal_number_text accepts): the stored text itself when it is
// already its cell text, else the text of its number, written to `scratch`
// (overwritten). Valid while `stored` and `scratch` are unchanged.
std::string_view stored_number_text(std::string_view stored, std::string& scratch);

// The texts of booleans ("true"/"false") and of errors ("Div0", "NA", ...).
std::string_view boolean_text(bool value);
std::string_view error_text(CellErrorKind kind);

// Appends the decimal of `value`.
void append_integer_text(std::int64_t value, std::string& out);

// Appends the shortest round-trip decimal of `value`, written without an
// exponent ("NaN", "inf", "-inf", "0" and "-0" for the special values).
void append_float_text(double value, std::string& out);

// The general way append_float_text writes a finite, non-zero number, from
// its shortest digits in scientific form; it gives the same text as
// append_float_text for every such number, only slower for the common ones.
void append_float_text_from_digits(double value, std::string& out);

}  // namespace gridpack
