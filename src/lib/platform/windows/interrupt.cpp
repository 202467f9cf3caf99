// Interrupts on Windows: a console control handler, which the system runs
// on a thread of its own, for Ctrl-C, Ctrl-Break and closing the console.
#include "platform/interrupt.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/windows/wtf8.hpp"

namespace gridpack {
namespace {

// The file to remove, as the wide path the system takes; published once
// whole (see the POSIX handler).
wchar_t path[32768];
std::atomic<bool> path_published{false};

char message[256];
DWORD message_size = 0;

// Written before the message; published like the path, by its size.
char preamble[256];
std::atomic<DWORD> preamble_size{0};

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: break;
    default: return FALSE;
  }
  // The file is open with delete sharing: it goes once the process, and
  // with it the last handle, is gone.
  if (path_published.load(std::memory_order_acquire)) ::DeleteFileW(path);
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    ::WriteFile(error, preamble, preamble_size.load(std::memory_order_acquire), &written, nullptr);
    ::WriteFile(error, message, message_size, &written, nullptr);
  }
  ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
  return TRUE;
}

}  // namespace

void end_on_interrupt(std::string_view text) {
  message_size = static_cast<DWORD>(std::min(text.size(), sizeof message));
  std::memcpy(message, text.data(), message_size);
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

void remove_on_interrupt(const std::string& file) {
  path_published.store(false, std::memory_order_release);
  const std::wstring wide = windows::utf16_from_wtf8(file);
  if (wide.size() >= std::size(path)) return;
  std::copy(wide.begin(), wide.end(), path);
  path[wide.size()] = L'\0';
  path_published.store(true, std::memory_order_release);
}

void keep_on_interrupt() { path_published.store(false, std::memory_order_release); }

void write_first_on_interrupt(std::string_view text) {
  preamble_size.store(0, std::memory_order_release);
  const auto size = static_cast<DWORD>(std::min(text.size(), sizeof preamble));
  std::copy_n(text.data(), size, preamble);  // An empty view may have no data pointer.
  preamble_size.store(size, std::memory_order_release);
}

}  // namespace gridpack
