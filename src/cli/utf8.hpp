// Strict UTF-8 reading and writing for command-line words. Words arrive as
// raw bytes; texts that the program interprets (sheet names, numbers,
// extensions, unknown option names) must be well-formed UTF-8: no overlong
// forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gridpack::cli {

// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The code points of `bytes`, or nullopt when it is not well-formed UTF-8.
std::optional<std::u32string> decode_utf8(std::string_view bytes);

// Appends the UTF-8 form of `code_point` (a Unicode scalar value) to `out`.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace gridpack::cli
