// Console output. Each call writes one whole message with a single write and
// flushes it, so lines printed by different threads never interleave and
// nothing printed is lost when the process ends early.
#pragma once

#include <string_view>

namespace gridpack {

void print_stdout(std::string_view text);
void print_stderr(std::string_view text);

}  // namespace gridpack
