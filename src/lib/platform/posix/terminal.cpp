#include "platform/terminal.hpp"

#include <unistd.h>

#include <csignal>

namespace gridpack {

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace gridpack
