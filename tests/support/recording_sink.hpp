// A progress sink that keeps what a conversion reports, for tests to read
// in place of the console. Safe to write from several threads.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "convert/progress_sink.hpp"

namespace gridpack::test_support {

class RecordingSink final : public ProgressSink {
 public:
  void progress(std::string_view line) override { append(progress_, line); }
  void warning(std::string_view line) override { append(warnings_, line); }

  // The progress lines so far, each ended by '\n' as on the console.
  std::string progress_text() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }

  // The warning lines so far, each ended by '\n'.
  std::string warning_text() const {
    std::lock_guard lock(mutex_);
    return warnings_;
  }

 private:
  void append(std::string& text, std::string_view line) {
    std::lock_guard lock(mutex_);
    text.append(line);
    text += '\n';
  }

  mutable std::mutex mutex_;
  std::string progress_;
  std::string warnings_;
};

}  // namespace gridpack::test_support
