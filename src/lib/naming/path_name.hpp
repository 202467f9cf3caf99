// The file-name component of a path, found in the text alone (no file system
// access). Trailing separators and "." components are ignored; a last
// component of ".." and a path with nothing after its root or prefix have no
// file name.
#pragma once

#include <optional>
#include <string_view>

namespace gridpack {

// Windows rules: "\" and "/" both separate components, and a drive ("C:"),
// share ("\\server\share"), device ("\\.\name") or verbatim ("\\?\...")
// prefix is never a file name. Verbatim paths separate with "\" only.
std::optional<std::string_view> windows_file_name(std::string_view path);

// POSIX rules: only "/" separates components.
std::optional<std::string_view> posix_file_name(std::string_view path);

// The rules of the platform the program was built for.
std::optional<std::string_view> native_file_name(std::string_view path);

}  // namespace gridpack
