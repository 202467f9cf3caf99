/*
 * Chooses the Windows or POSIX descriptor calls at compile time.
 */
#include "platform/terminal.hpp"

#include <csignal>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace gridpack {

bool is_terminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

void ignore_broken_pipe() {
#ifdef SIGPIPE
  // Where SIGPIPE is not defined, the function does nothing.
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace gridpack
