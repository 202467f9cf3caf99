// The thread that keeps a status line up to date while a conversion runs.
//
// It wakes every redraw interval, takes a snapshot of the conversion's
// progress and updates the line with it. Destroying the drawer stops the
// thread promptly (it waits on a condition, not a sleep), joins it and
// closes the line, so the line is erased before anything printed after.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/status_line.hpp"
#include "convert/conversion_progress.hpp"
#include "core/error.hpp"

namespace gridpack::cli {

class StatusDrawer {
 public:
  // Starts the thread, named "gp-status". Fails when it cannot be started.
  // REQUIRES: `line` and `progress` outlive the drawer.
  static Result<std::unique_ptr<StatusDrawer>> start(StatusLine& line, const ConversionProgress& progress);

  StatusDrawer(const StatusDrawer&) = delete;
  StatusDrawer& operator=(const StatusDrawer&) = delete;
  ~StatusDrawer();

 private:
  StatusDrawer(StatusLine& line, const ConversionProgress& progress) : line_(&line), progress_(&progress) {}
  void draw_until_stopped();

  StatusLine* line_;
  const ConversionProgress* progress_;
  std::mutex mutex_;
  std::condition_variable stop_requested_;
  bool stopping_ = false;
  std::jthread thread_;  // Last: joined before the members above go.
};

}  // namespace gridpack::cli
