/*
 * Queries a stream's descriptor for terminal facts and sets the process-wide SIGPIPE disposition.
 */
#include "platform/terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

namespace gridpack {

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

std::optional<std::size_t> terminal_width(std::FILE* stream) {
  struct winsize size {};
  // A terminal whose size was never set reports zero columns, which counts as unknown.
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace gridpack
