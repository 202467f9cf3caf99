// Where a conversion's progress lines and warnings go.
//
// The conversion library prints nothing itself: every line it has for the
// user goes to a sink. The program connects one to the console (progress
// to standard output, warnings to standard error); tests keep the lines.
#pragma once

#include <string_view>

namespace gridpack {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;

  // Takes one whole line of progress, without its line ending. May be
  // called from any thread; lines from different threads never interleave.
  virtual void progress(std::string_view line) = 0;

  // Takes one whole warning line, without its line ending; same guarantees.
  virtual void warning(std::string_view line) = 0;
};

}  // namespace gridpack
