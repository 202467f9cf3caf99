/*
 * Picks a workbook format from a path's text in two steps: cut out and lower-case the extension,
 * then match it against the known lists, with nullopt passed along from either step.
 */
#include "naming/workbook_format.hpp"

#include "naming/path_name.hpp"
#include "naming/unicode_lower.hpp"
#include "core/utf8.hpp"

namespace gridpack {

std::optional<std::string> input_extension(std::string_view input_path) {
  const auto name = windows_file_name(input_path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  // The last "." decides, so "a.b.xlsx" gives "xlsx"; ".xlsx" is all name and has no extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const auto extension = decode_utf8(name->substr(dot + 1));
  if (!extension) return std::nullopt;
  return unicode_lower(*extension);
}

std::optional<WorkbookFormat> workbook_format(const std::optional<std::string>& extension) {
  if (!extension) return std::nullopt;
  if (*extension == kXlsbExtension) return WorkbookFormat::xlsb;
  for (const std::string_view name : kXlsxExtensions) {
    if (*extension == name) return WorkbookFormat::xlsx;
  }
  return std::nullopt;
}

std::optional<WorkbookFormat> workbook_format_of(std::string_view input_path) {
  return workbook_format(input_extension(input_path));
}

}  // namespace gridpack
