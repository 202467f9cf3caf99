#include "cli/status_drawer.hpp"

#include <exception>
#include <utility>

#include "platform/thread.hpp"

namespace gridpack::cli {

Result<std::unique_ptr<StatusDrawer>> StatusDrawer::start(StatusLine& line,
                                                          const ConversionProgress& progress) {
  std::unique_ptr<StatusDrawer> drawer(new StatusDrawer(line, progress));
  GRIDPACK_ASSIGN_OR_RETURN(drawer->thread_,
                            spawn_thread("gp-status", [raw = drawer.get()] { raw->draw_until_stopped(); }));
  return drawer;
}

StatusDrawer::~StatusDrawer() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_requested_.notify_one();
  if (thread_.joinable()) thread_.join();
  line_->close();
}

void StatusDrawer::draw_until_stopped() {
  name_this_thread("gp-status");
  try {
    std::unique_lock lock(mutex_);
    while (!stop_requested_.wait_for(lock, StatusLine::kRedrawInterval, [this] { return stopping_; })) {
      lock.unlock();
      line_->update(progress_->snapshot());
      lock.lock();
    }
  } catch (const std::exception&) {
    // Memory for the text ran out: the display stops, the conversion goes
    // on, and the line is erased when the drawer is destroyed.
  }
}

}  // namespace gridpack::cli
