// Facts about the console streams that the command line needs: whether a
// stream is an interactive terminal (colour is only written to one), and the
// process setting that keeps a closed pipe from killing the program.
#pragma once

#include <cstdio>

namespace gridpack {

// True when `stream` is attached to an interactive terminal.
bool is_terminal(std::FILE* stream);

// Makes writes to a closed pipe fail with an error instead of ending the
// process by signal, so that the exit status is always the program's own.
void ignore_broken_pipe();

}  // namespace gridpack
