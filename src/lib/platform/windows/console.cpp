// Console output on Windows. A console is written in UTF-16 (WriteConsoleW),
// so that it shows every character whatever its code page; a redirected
// stream gets the UTF-8 bytes unchanged, with no newline translation.
#include "platform/console.hpp"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/windows/wtf8.hpp"

namespace gridpack {
namespace {

std::mutex& console_mutex() {
  static std::mutex mutex;
  return mutex;
}

// REQUIRES: the console mutex is held.
void write_locked(DWORD which, std::string_view text) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = windows::utf16_from_wtf8(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      DWORD written = 0;
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 15));
      if (!::WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0) return;
      rest.remove_prefix(written);
    }
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 30));
    if (!::WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

void write_whole(DWORD which, std::string_view text) {
  std::lock_guard lock(console_mutex());
  write_locked(which, text);
}

}  // namespace

void print_stdout(std::string_view text) { write_whole(STD_OUTPUT_HANDLE, text); }

void print_stderr(std::string_view text) { write_whole(STD_ERROR_HANDLE, text); }

}  // namespace gridpack
