#include "platform/thread.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "platform/console.hpp"

namespace gridpack {

std::thread spawn_thread(std::move_only_function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& e) {
    fatal_exit(std::string("failed to spawn thread: ") + e.what());
  }
}

}  // namespace gridpack
