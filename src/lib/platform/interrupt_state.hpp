// What an interrupt handler reads, shared by the POSIX and the Windows
// handler (posix/interrupt.cpp, windows/interrupt.cpp), and the transitions
// of interrupt.hpp that are the same on both systems.
//
// Everything here is written by the one thread that handles the output file
// (and, for the texts, before the handlers are installed or by the thread
// that draws the status line) and read by a handler that may run at any
// moment: each text is published by a lock-free atomic stored after it, and
// the handler reads nothing a mode or size has not published.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

namespace gridpack::interrupt_state {

enum class Mode : int {
  end,       // Ends the process.
  remove,    // Removes the system's stored path, then ends the process.
  renaming,  // The file is being renamed into place: the rename's outcome decides
             // (POSIX: removed if it still can be, else ignored; Windows: waited for).
  finished,  // Ignored: the output is in place.
};
extern std::atomic<Mode> mode;
static_assert(std::atomic<Mode>::is_always_lock_free);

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

}  // namespace gridpack::interrupt_state
