// What the process does when it is interrupted: SIGINT, SIGTERM and SIGHUP
// on POSIX systems; Ctrl-C, Ctrl-Break and closing the console on Windows.
//
// The output file being written under its temporary name is removed, the
// message given at installation goes to standard error, and the process
// ends at once with 128 + the signal's number (130, 143, 129), or 130 for
// every event on Windows. Nothing the interrupted conversion started is
// waited for: the file at the output path is only ever replaced whole, so
// ending in the middle leaves it as it was.
//
// Once the output is in place (renamed over the output path) there is
// nothing left to undo: an interrupt from then on is ignored, and the run
// ends as the success it is, with its success line and status 0. While the
// rename itself is under way, the removal decides: an interrupt that
// removes the file first has stopped the rename, and ends the process as
// above; one that finds the file already gone came after the rename, and
// is ignored.
//
// The handler only reads what was stored before it ran (a path, a state, a
// message and the text that goes before it, in static buffers) and calls
// the system's async-signal-safe remove, write and exit; it takes no lock
// and allocates nothing.
#pragma once

#include <string>
#include <string_view>

namespace gridpack {

// Installs the handlers; `message` (a whole line) is copied. Called once,
// before any output file exists.
void end_on_interrupt(std::string_view message);

// The file an interrupt removes from now on, in place of any earlier one;
// nothing when `path` is too long to hold. Paths are UTF-8 (WTF-8 on
// Windows). Set before the file is created, so that no moment exists where
// the file is there and an interrupt would leave it.
void remove_on_interrupt(const std::string& path);

// No file is removed on an interrupt any more.
void keep_on_interrupt();

// The file given to remove_on_interrupt is complete and about to be renamed
// into place: an interrupt removes it if it still can, and otherwise finds
// the output in place and is ignored.
void renaming_on_interrupt();

// The output is in place: interrupts are ignored from now on, so that the
// run finishes and reports its success. Until the next remove_on_interrupt.
void finish_on_interrupt();

// Text an interrupt writes to standard error before its message, in place
// of any earlier one: what erases a status line that may be showing there.
// Empty for none; at most 256 bytes are kept.
void write_first_on_interrupt(std::string_view text);

// The status an interrupt by the platform's first kind (SIGINT, Ctrl-C)
// ends the process with: 130 on every system.
inline constexpr int kInterruptedStatus = 130;

}  // namespace gridpack
