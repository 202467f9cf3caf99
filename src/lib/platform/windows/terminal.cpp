#include "platform/terminal.hpp"

#include <io.h>
#include <windows.h>

namespace gridpack {

// A stream counts as a terminal when it is a console that interprets the
// colour escapes: virtual-terminal processing is switched on here where the
// console supports it. A console that cannot (older Windows) is treated as
// no terminal, so it never shows raw escapes. The NUL device, which the C
// runtime's isatty reports as a character device, is no console.
bool is_terminal(std::FILE* stream) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (!::GetConsoleMode(handle, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// The console window's visible columns, which is where a line would wrap
// (the screen buffer may be wider).
std::optional<std::size_t> terminal_width(std::FILE* stream) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::nullopt;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(handle, &info)) return std::nullopt;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (columns <= 0) return std::nullopt;
  return static_cast<std::size_t>(columns);
}

// Windows has no SIGPIPE: a write to a closed pipe already fails with an error.
void ignore_broken_pipe() {}

}  // namespace gridpack
