// What the process does when it is interrupted: SIGINT, SIGTERM and SIGHUP
// on POSIX systems; Ctrl-C, Ctrl-Break and closing the console on Windows.
// The program's own, process-wide: the conversion library knows nothing of
// it, and the program hands interrupt_removals() to the output files it
// makes.
//
// Every temporary file registered (interrupt_removals()) and not yet gone
// or in place is removed, the message given at installation goes to
// standard error, and the process ends at once with 128 + the signal's
// number (130, 143, 129), or 130 for every event on Windows. Nothing the
// interrupted conversion started is waited for: the file at an output path
// is only ever replaced whole, so ending in the middle leaves it as it was.
//
// Once an output is in place (renamed over its output path) and while no
// temporary file is registered, there is nothing left to undo: an
// interrupt is ignored, and the run ends as the success it is, with its
// success line and status 0; a program that goes on to write another
// output calls resume_interrupts() first. While a rename is under way, the
// removal decides: an interrupt that removes the file first has stopped the
// rename, and ends the process as above; one that finds the file already
// gone came after the rename, and is ignored as above.
//
// The handler only reads what was stored before it ran (paths, states, a
// message and the text that goes before it, in static buffers) and calls
// the system's async-signal-safe remove, write and exit; it takes no lock
// and allocates nothing.
#pragma once

#include <string_view>

#include "platform/temporary_file_watch.hpp"

namespace gridpack {

// Installs the handlers; `message` (a whole line) is copied. Called once,
// before any output file exists.
void end_on_interrupt(std::string_view message);

// The registry of the temporary files an interrupt removes, as the watch
// an OutputFile reports to. It holds up to kInterruptRemovals files at once;
// a file beyond those, or whose path is too long to hold, is not removed by
// an interrupt.
TemporaryFileWatch& interrupt_removals();
inline constexpr int kInterruptRemovals = 16;

// An output is in place and the program goes on to another: interrupts end
// the process again from now on, and one ignored since the last output was
// placed ends it now, as it would have then.
void resume_interrupts();

// Text an interrupt writes to standard error before its message, in place
// of any earlier one: what erases a status line that may be showing there.
// Empty for none; at most 256 bytes are kept.
void write_first_on_interrupt(std::string_view text);

// The status an interrupt by the platform's first kind (SIGINT, Ctrl-C)
// ends the process with: 130 on every system.
inline constexpr int kInterruptedStatus = 130;

}  // namespace gridpack
