// Conversions between Windows' UTF-16 and the 8-bit text the rest of the
// program carries. Windows names may hold unpaired surrogates, which UTF-8
// cannot express; WTF-8 encodes them as UTF-8 would any other code point,
// so every name survives the round trip and well-formed UTF-16 becomes
// plain UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace gridpack::windows {

// `text` as WTF-8: surrogate pairs become 4-byte sequences, unpaired
// surrogates 3-byte ones.
std::string wtf8_from_utf16(std::wstring_view text);

// `text` (WTF-8, UTF-8 included) as UTF-16. Each byte that does not start
// a whole sequence becomes U+FFFD, so the result is always defined.
std::wstring utf16_from_wtf8(std::string_view text);

}  // namespace gridpack::windows
