// What an interrupt handler reads, shared by the POSIX and the Windows
// handler (posix/interrupt.cpp, windows/interrupt.cpp), and the registry's
// transitions that are the same on both systems.
//
// Each slot of the registry is written by the one thread that handles its
// file, and read by a handler that may run at any moment: a slot's path is
// published by the state stored after it, and the handler reads no path
// its state has not published. The texts are written before the handlers
// are installed, or by the thread that draws the status line, each
// published by a lock-free atomic stored after it.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/interrupt.hpp"

namespace gridpack::interrupt_state {

enum class Slot : int {
  free,      // Holds no file.
  claimed,   // Taken by a thread that is storing its path: not yet a file to remove.
  remove,    // The file at the slot's path is removed by an interrupt, which then ends the process.
  renaming,  // The file is being renamed into place: the rename's outcome decides
             // (POSIX: removed if it still can be, else ignored; Windows: waited for).
};
extern std::atomic<Slot> slots[kInterruptRemovals];
static_assert(std::atomic<Slot>::is_always_lock_free);

// An output was placed and no file has been registered since: an interrupt
// that has nothing to remove is ignored.
extern std::atomic<bool> finished;
// The signal of an interrupt so ignored (1 on Windows), 0 for none: what
// resume_interrupts() ends the process for.
extern std::atomic<int> ignored_signal;

inline constexpr std::size_t kTextCapacity = 256;

// The line the process writes to standard error as it ends.
extern char message[kTextCapacity];
extern std::size_t message_size;

// Written before the message (what erases a status line); published by its size.
extern char preamble[kTextCapacity];
extern std::atomic<std::size_t> preamble_size;
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// Keeps at most kTextCapacity bytes of `text` as the message. Called once,
// before the handler is installed.
void set_message(std::string_view text);

// Stores `path` as slot `slot`'s path, in the form the system's remove
// takes; false when it is too long to hold. One implementation per system.
bool store_path(int slot, const std::string& path);

// Writes the preamble and the message to standard error and ends the
// process with the status of `signal_number`. One implementation per system.
[[noreturn]] void end_process(int signal_number);

}  // namespace gridpack::interrupt_state
