// The conversion's progress sink connected to the console: progress lines
// to standard output, warnings to standard error, each line written whole
// with its line ending, so that lines of different threads never interleave.
// With a status line showing, lines go through it, which clears it before
// each line and draws it again after.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "cli/status_line.hpp"
#include "convert/progress_sink.hpp"

namespace gridpack::cli {

class ConsoleSink final : public ProgressSink {
 public:
  // Lines go straight to the console, or around `status` when given, which
  // must outlive the sink.
  explicit ConsoleSink(StatusLine* status = nullptr) : status_(status) {}

  void progress(std::string_view line) override;
  void warning(std::string_view line) override;

 private:
  StatusLine* status_;
};

// The process's own console streams, as a status line writes to them.
class SystemConsole final : public ConsoleOutput {
 public:
  void write_stdout(std::string_view text) override;
  void write_stderr(std::string_view text) override;
  std::optional<std::size_t> stderr_width() override;
};

}  // namespace gridpack::cli
