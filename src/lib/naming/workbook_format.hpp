// The input file's extension, which alone picks the workbook format: the
// choice a caller of the conversion makes from the input path.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace gridpack {

enum class WorkbookFormat { xlsx, xlsb };

// The extensions each format is read under, lower-case. The .xlsx format
// goes by five: a workbook, a macro-enabled one, a template of either and an
// add-in share one package layout, whose workbook part the package's
// relationships name.
inline constexpr std::array<std::string_view, 5> kXlsxExtensions{"xlsx", "xlsm", "xltx", "xltm", "xlam"};
inline constexpr std::string_view kXlsbExtension = "xlsb";

// The lower-cased extension of the file name in `input_path`, read with
// Windows path rules (either separator; drive and share prefixes are not
// file names). No extension when there is no file name, the name has no
// ".", its only "." is its first character, or the extension is not
// well-formed UTF-8. "book." has the empty extension.
std::optional<std::string> input_extension(std::string_view input_path);

// The format a lower-cased extension stands for, compared exactly with the
// lists above; nullopt for any other extension and for none.
std::optional<WorkbookFormat> workbook_format(const std::optional<std::string>& extension);

// The format of the workbook at `input_path`, by its extension as above;
// nullopt when it names neither format.
std::optional<WorkbookFormat> workbook_format_of(std::string_view input_path);

}  // namespace gridpack
