// Facts about the console streams that the command line needs: whether a
// stream is an interactive terminal (colour and the status line are only
// written to one), how wide it is, and the process setting that keeps a
// closed pipe from killing the program.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>

namespace gridpack {

// True when `stream` is attached to an interactive terminal.
bool is_terminal(std::FILE* stream);

// The number of columns of the terminal or console window `stream` shows
// in, as it is now; nullopt when it is none or does not say.
std::optional<std::size_t> terminal_width(std::FILE* stream);

// Makes writes to a closed pipe fail with an error instead of ending the
// process by signal, so that the exit status is always the program's own.
void ignore_broken_pipe();

}  // namespace gridpack
