// Unicode lower-casing, one code point at a time (no context rules such as
// the final sigma), as used to compare file extensions without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace gridpack {

// The lower-case form of `code_point`; U+0130 is the one code point whose
// lower case is two code points ("i" and U+0307).
std::u32string lower_code_point(char32_t code_point);

// `text` lower-cased, as UTF-8.
std::string unicode_lower(std::u32string_view text);

}  // namespace gridpack
