// The conversion's progress sink connected to the console: progress lines
// to standard output, warnings to standard error, each line written whole
// with its line ending, so that lines of different threads never interleave.
#pragma once

#include <string_view>

#include "convert/progress_sink.hpp"

namespace gridpack::cli {

class ConsoleSink final : public ProgressSink {
 public:
  void progress(std::string_view line) override;
  void warning(std::string_view line) override;
};

}  // namespace gridpack::cli
