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

using namespace interrupt_state;  // The slots and the texts the handler reads.

// The slots' files, as the wide paths the system takes; each published by
// its slot's state.
wchar_t paths[kInterruptRemovals][32768];

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: break;
    default: return FALSE;
  }
  // The handler runs on a thread of its own: a rename under way is waited
  // for, and then either put its output in place or failed.
  bool removed = false;
  for (int slot = 0; slot < kInterruptRemovals; ++slot) {
    Slot now = slots[slot].load(std::memory_order_acquire);
    while (now == Slot::renaming) {
      ::Sleep(1);
      now = slots[slot].load(std::memory_order_acquire);
    }
    // The file is open with delete sharing: it goes once the process, and
    // with it the last handle, is gone.
    if (now == Slot::remove) {
      ::DeleteFileW(paths[slot]);
      removed = true;
    }
  }
  if (!removed && finished.load(std::memory_order_acquire)) {
    ignored_signal.store(1, std::memory_order_release);
    // Closing the console ends the process once this returns: the run is
    // given the time the system allows to end by itself.
    if (event == CTRL_CLOSE_EVENT) ::Sleep(INFINITE);
    return TRUE;
  }
  end_process(1);
}

}  // namespace

namespace interrupt_state {

bool store_path(int slot, const std::string& path) {
  const std::wstring wide = windows::utf16_from_wtf8(path);
  if (wide.size() >= std::size(paths[slot])) return false;
  std::copy(wide.begin(), wide.end(), paths[slot]);
  paths[slot][wide.size()] = L'\0';
  return true;
}

void end_process(int) {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    ::WriteFile(error, preamble, static_cast<DWORD>(preamble_size.load(std::memory_order_acquire)), &written,
                nullptr);
    ::WriteFile(error, message, static_cast<DWORD>(message_size), &written, nullptr);
  }
  ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
  // TerminateProcess ends the calling thread too, but is not declared so.
  for (;;) ::Sleep(INFINITE);
}

}  // namespace interrupt_state

void end_on_interrupt(std::string_view text) {
  interrupt_state::set_message(text);
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace gridpack
