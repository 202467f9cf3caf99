#include "platform/thread.hpp"

#include <string>
#include <system_error>
#include <utility>

namespace gridpack {

Result<std::jthread> spawn_thread(std::move_only_function<void()> body) {
  try {
    return std::jthread(std::move(body));
  } catch (const std::system_error& e) {
    return unexpected<Error>(Error::fatal(std::string("failed to spawn thread: ") + e.what()));
  }
}

}  // namespace gridpack
