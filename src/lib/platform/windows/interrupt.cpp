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

// What an interrupt does, set by the one thread that handles the output
// file and read by the handler (see the POSIX handler).
enum class Mode : int {
  end,       // Ends the process.
  remove,    // Removes `path`, then ends the process.
  renaming,  // Waits for the rename to end, then acts as its outcome says.
  finished,  // Ignored: the output is in place.
};
std::atomic<Mode> mode{Mode::end};

// The file to remove, as the wide path the system takes; published by the
// mode.
wchar_t path[32768];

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
  // The handler runs on a thread of its own: a rename under way is waited
  // for, and then either put the output in place or failed.
  Mode now = mode.load(std::memory_order_acquire);
  while (now == Mode::renaming) {
    ::Sleep(1);
    now = mode.load(std::memory_order_acquire);
  }
  if (now == Mode::finished) {
    // Closing the console ends the process once this returns: the run is
    // given the time the system allows to end by itself.
    if (event == CTRL_CLOSE_EVENT) ::Sleep(INFINITE);
    return TRUE;
  }
  // The file is open with delete sharing: it goes once the process, and
  // with it the last handle, is gone.
  if (now == Mode::remove) ::DeleteFileW(path);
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
  mode.store(Mode::end, std::memory_order_release);
  const std::wstring wide = windows::utf16_from_wtf8(file);
  if (wide.size() >= std::size(path)) return;
  std::copy(wide.begin(), wide.end(), path);
  path[wide.size()] = L'\0';
  mode.store(Mode::remove, std::memory_order_release);
}

void keep_on_interrupt() {
  if (mode.load(std::memory_order_relaxed) != Mode::finished) {
    mode.store(Mode::end, std::memory_order_release);
  }
}

void renaming_on_interrupt() {
  if (mode.load(std::memory_order_relaxed) == Mode::remove) {
    mode.store(Mode::renaming, std::memory_order_release);
  }
}

void finish_on_interrupt() { mode.store(Mode::finished, std::memory_order_release); }

void write_first_on_interrupt(std::string_view text) {
  preamble_size.store(0, std::memory_order_release);
  const auto size = static_cast<DWORD>(std::min(text.size(), sizeof preamble));
  std::copy_n(text.data(), size, preamble);  // An empty view may have no data pointer.
  preamble_size.store(size, std::memory_order_release);
}

}  // namespace gridpack
