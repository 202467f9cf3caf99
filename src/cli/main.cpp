// gridpack: converts one worksheet of an .xlsx or .xlsb workbook to Parquet.
#include <cstdio>
#include <cstdlib>

#include "cli/entry.hpp"
#include "platform/standard_streams.hpp"
#include "platform/terminal.hpp"

int main(int argc, char** argv) {
  // Before anything is opened: a file opened on a missing descriptor 1 would
  // receive the progress lines.
  gridpack::open_missing_standard_streams();
  // Progress lines must be out as soon as they end, so that nothing printed
  // is lost when the process ends early.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  gridpack::ignore_broken_pipe();
  const int status = gridpack::cli::run_entry(argc, argv);
  std::fflush(stdout);
  std::fflush(stderr);
  // The conversion has joined its threads by now; ending without running
  // static destructors keeps the end of the process immediate.
  std::_Exit(status);
}
