// Whether two paths name one file, so that a conversion can refuse to write
// its output over its own input before either is opened.
#pragma once

#include <string>

namespace gridpack {

// True when `a` and `b` name the same file: where both exist, the same file
// on the same device (so a symbolic link or a hard link to the file counts);
// otherwise, where either cannot be examined, when both resolve to the same
// absolute path. Never fails: what cannot be examined at all is compared as
// written.
bool is_same_file(const std::string& a, const std::string& b);

}  // namespace gridpack
