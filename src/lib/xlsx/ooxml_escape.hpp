// The _xHHHH_ escapes with which Office Open XML writers store characters
// that XML cannot carry (control characters, a literal "_x" as "_x005F_x").
#pragma once

#include <string>

namespace gridpack::xlsx {

// Replaces every _xHHHH_ (four hex digits, either case) in `text` by the
// UTF-8 of that UTF-16 code unit; two escapes forming a surrogate pair give
// one character, an unpaired surrogate gives U+FFFD. Anything not of that
// exact form stays as it is.
void decode_ooxml_escapes(std::string& text);

// The same over text[begin, end) of a larger buffer, in place; returns the
// new end (the decoded text is never longer).
std::size_t decode_ooxml_escapes(char* text, std::size_t begin, std::size_t end);

}  // namespace gridpack::xlsx
