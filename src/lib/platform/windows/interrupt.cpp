// Interrupts on Windows: a console control handler, which the system runs
// on a thread of its own, for Ctrl-C, Ctrl-Break and closing the console.
#include "platform/interrupt.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/interrupt_state.hpp"
#include "platform/windows/wtf8.hpp"

namespace gridpack {
namespace {

using namespace interrupt_state;  // The mode and the texts the handler reads.

// The file to remove, as the wide path the system takes; published by the
// mode.
wchar_t path[32768];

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
    ::WriteFile(error, preamble, static_cast<DWORD>(preamble_size.load(std::memory_order_acquire)), &written,
                nullptr);
    ::WriteFile(error, message, static_cast<DWORD>(message_size), &written, nullptr);
  }
  ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
  return TRUE;
}

}  // namespace

void end_on_interrupt(std::string_view text) {
  interrupt_state::set_message(text);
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

}  // namespace gridpack
