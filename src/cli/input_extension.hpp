// The input file's extension, which alone picks the workbook format.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gridpack::cli {

// The lower-cased extension of the file name in `input_path`, read with
// Windows path rules (either separator; drive and share prefixes are not
// file names). No extension when there is no file name, the name has no
// ".", its only "." is its first character, or the extension is not
// well-formed UTF-8. "book." has the empty extension.
std::optional<std::string> input_extension(std::string_view input_path);

}  // namespace gridpack::cli
