/*
 * Starts threads, turning a std::system_error or std::bad_alloc from the start into an error
 * result.
 */
#include "platform/thread.hpp"

#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace gridpack {

Result<std::jthread> spawn_thread(std::string_view name, std::move_only_function<void()> body) {
  const auto refused = [name](std::string reason) {
    return unexpected<Error>(
        Error::out_of_memory("starting thread " + std::string(name), Error(std::move(reason))));
  };
  try {
    // Only the start is covered here: an exception escaping `body` on the new thread calls
    // std::terminate.
    return std::jthread(std::move(body));
  } catch (const std::system_error& e) {
    return refused(e.code().message());
  } catch (const std::bad_alloc&) {
    return refused("its start-up state could not be allocated");
  }
}

}  // namespace gridpack
