// Starting threads.
#pragma once

#include <functional>
#include <thread>

#include "core/error.hpp"

namespace gridpack {

// Starts `body` on a new thread, owned by the returned handle (which joins
// it when destroyed). Fails with a fatal error whose message begins "failed
// to spawn thread" when the system refuses; the program's entry point turns
// that into its stop with status 101.
Result<std::jthread> spawn_thread(std::move_only_function<void()> body);

}  // namespace gridpack
