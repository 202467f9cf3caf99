// Process start-up for the three standard streams.
#pragma once

namespace gridpack {

// Opens the null device on each of standard input, output and error that
// the process was started without, so that no file the program opens later
// takes one of their places (and receives its console lines). Call first
// thing in main.
void open_missing_standard_streams();

}  // namespace gridpack
